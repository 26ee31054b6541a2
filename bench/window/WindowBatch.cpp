// Times one "Start Splitting" of the real window over a batch of listed files, for
// bench/window.sh. The window is built as the program builds it, except that its boxes are
// recorded instead of shown (nothing may wait for a click) and its settings live in a file of
// their own, so a user's choices are neither read nor changed.
//
//   brindlewick-window-batch SETTINGS_FILE OUT_FOLDER TAG FILE_LIST
//
// FILE_LIST holds one input path a line; they are listed in that order. The pieces go to
// OUT_FOLDER. Prints the seconds from the click to the end of the run on standard output.
// Exit status 0 when the run ended with "Done" and no error report, 1 otherwise.
#include "app/Dialogs.h"
#include "app/Form1.h"
#include "core/SettingsStore.h"
#include "filelist/FileListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>

namespace {

class RecordingDialogs final : public bw::Dialogs {
public:
    void message(const QString& text) override { messages.append(text); }
    bool question(const QString&) override { return false; }
    QStringList openFiles(const QString&, const QString&) override { return {}; }
    QString browseForFolder(const QString&, const QString&) override { return {}; }
    void openFolder(const QString&) override {}
    bool recordOptions(bw::RecordOptionsForm&) override { return false; }
    void showErrorReport(const QString& message, const QString&) override {
        reports.append(message);
    }

    QStringList messages;
    QStringList reports;
};

template <typename Widget> Widget* control(const bw::Form1& window, const char* name) {
    auto* widget = window.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr)
        qFatal("the window has no control %s", name);
    return widget;
}

QStringList readList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the file list");
    QStringList paths;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            paths.append(QFile::decodeName(line));
    }
    return paths;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5) {
        std::fputs("usage: brindlewick-window-batch SETTINGS_FILE OUT_FOLDER TAG FILE_LIST\n",
                   stderr);
        return 2;
    }
    bw::SettingsStore store(arguments.at(1));
    RecordingDialogs dialogs;
    bw::Form1 window(dialogs, store, QCoreApplication::applicationDirPath());
    for (const QString& path : readList(arguments.at(4)))
        window.fileList().appendRow(path);
    control<QRadioButton>(window, "Option1")->click(); // every tag
    control<QRadioButton>(window, "Option3")->click(); // save to the folder in Text1
    control<QLineEdit>(window, "Text1")->setText(arguments.at(2));
    control<QLineEdit>(window, "Text2")->setText(arguments.at(3));
    window.show();

    double seconds = 0;
    QTimer::singleShot(0, &window, [&] {
        QElapsedTimer clock;
        clock.start();
        control<QPushButton>(window, "PushButton10")->click(); // returns when the run has ended
        seconds = double(clock.nsecsElapsed()) / 1e9;
        QCoreApplication::quit();
    });
    QApplication::exec();

    std::printf("%.3f\n", seconds);
    const bool done = dialogs.messages == QStringList{QStringLiteral("Done")};
    if (!done || !dialogs.reports.isEmpty()) {
        for (const QString& text : dialogs.messages + dialogs.reports)
            std::fprintf(stderr, "%s\n", qPrintable(text));
        return 1;
    }
    return 0;
}
