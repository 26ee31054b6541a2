#pragma once

#include "app/Dialogs.h"
#include "app/WindowRecordChoices.h"

#include <QString>
#include <QStringList>
#include <functional>

// A Dialogs that never blocks: it records every box and answers from prepared results.
// onBox runs inside each message or report, while the caller waits for the box to close, so a
// test can act "during" a box.
class RecordingDialogs final : public bw::Dialogs {
public:
    struct Report {
        QString message;
        QString title;
    };

    QStringList messages;
    QStringList questions;
    QList<Report> reports;
    QStringList openFilesCalls; // title + " | " + filter
    QStringList browseStarts;   // the start folder of each folder dialog
    QStringList openedFolders;
    QStringList filesToChoose; // the next openFiles() result
    QString folderToChoose;    // the next browseForFolder() result
    bool answerYes = false;
    // "Record Options...": what the user does in it, and whether OK ends it.
    std::function<void(bw::RecordOptionsForm&)> editRecordOptions;
    bool acceptRecordOptions = true;
    QList<bw::WindowRecordChoices> recordOptionsShown; // the choices each dialog opened with
    QStringList recordOptionsFiles;              // the first listed file each dialog offered
    std::function<void()> onBox;

    void message(const QString& text) override {
        messages.append(text);
        boxShown();
    }
    bool question(const QString& text) override {
        questions.append(text);
        boxShown();
        return answerYes;
    }
    QStringList openFiles(const QString& title, const QString& filter) override {
        openFilesCalls.append(title + QStringLiteral(" | ") + filter);
        return filesToChoose;
    }
    QString browseForFolder(const QString& title, const QString& startFolder) override {
        Q_UNUSED(title);
        browseStarts.append(startFolder);
        return folderToChoose;
    }
    void openFolder(const QString& path) override { openedFolders.append(path); }
    bool recordOptions(bw::RecordOptionsForm& form) override {
        recordOptionsShown.append(form.choices());
        recordOptionsFiles.append(form.firstListedFile());
        if (editRecordOptions)
            editRecordOptions(form);
        return acceptRecordOptions;
    }
    void showErrorReport(const QString& message, const QString& title) override {
        reports.append({message, title});
        boxShown();
    }

private:
    void boxShown() {
        if (onBox)
            onBox();
    }
};
