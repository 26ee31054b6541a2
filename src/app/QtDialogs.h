#pragma once

#include "app/Dialogs.h"

#include <QPointer>
#include <QWidget>

namespace bw {

// The real boxes and dialogs, modal over the main window. Boxes without a title of their own
// carry the application title (the application name, which start-up sets; no display name is
// set, so Qt appends nothing to any title).
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* owner = nullptr);
    void setOwner(QWidget* owner) { m_owner = owner; }

    void message(const QString& text) override;
    bool question(const QString& text) override;
    QStringList openFiles(const QString& title, const QString& filter) override;
    QString browseForFolder(const QString& title, const QString& startFolder) override;
    void openFolder(const QString& path) override;
    bool recordOptions(RecordOptionsForm& form) override;
    void showErrorReport(const QString& message, const QString& title) override;

private:
    QPointer<QWidget> m_owner;
};

} // namespace bw
