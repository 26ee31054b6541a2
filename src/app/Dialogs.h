#pragma once

#include "core/ErrorReport.h"

#include <QString>
#include <QStringList>

namespace bw {

class RecordOptionsForm;

// Every modal thing the window does goes through here, so tests substitute a recorder and
// never block. Boxes without a title of their own carry the application title.
class Dialogs : public ErrorReportSink {
public:
    // A plain message: OK button, no icon.
    virtual void message(const QString& text) = 0;
    // A Yes/No question, no icon. True for Yes.
    virtual bool question(const QString& text) = 0;
    // The multi-select open dialog. The chosen paths in the dialog's order; empty on cancel.
    virtual QStringList openFiles(const QString& title, const QString& filter) = 0;
    // The folder dialog, opening on startFolder when it exists. "" on cancel.
    virtual QString browseForFolder(const QString& title, const QString& startFolder) = 0;
    // Shows a folder in the desktop's file manager. Its failure is not reported.
    virtual void openFolder(const QString& path) = 0;
    // "Record Options...": the user edits form's choices. True when they are to be kept.
    virtual bool recordOptions(RecordOptionsForm& form) = 0;
};

} // namespace bw
