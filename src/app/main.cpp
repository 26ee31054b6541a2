// brindlewick: the main window. Paths given after the program name are listed as input files;
// --help and --version answer on the terminal instead.
#include "app/Form1.h"
#include "app/MainWindow.h"
#include "app/QtDialogs.h"
#include "app/StartArguments.h"
#include "core/SettingsStore.h"
#include "filelist/FileListView.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {
// Without a display the toolkit would only abort with a terse message; say what to do instead.
bool displayMissing() {
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
// Answers --help and --version before the toolkit starts, so they work without a display.
// True when it answered.
bool answeredOnTheTerminal(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    switch (bw::ParseStartArguments(arguments).action) {
    case bw::StartRequest::Action::ShowHelp:
        std::fputs(bw::StartHelpText().toLocal8Bit().constData(), stdout);
        return true;
    case bw::StartRequest::Action::ShowVersion:
        std::fputs(
            bw::StartVersionText(QStringLiteral(BRINDLEWICK_VERSION)).toLocal8Bit().constData(),
            stdout);
        return true;
    case bw::StartRequest::Action::OpenWindow:
        break;
    }
    return false;
}
} // namespace

int main(int argc, char* argv[]) {
    if (answeredOnTheTerminal(argc, argv))
        return 0;
    if (displayMissing()) {
        std::fputs("There is no display here, so the Brindlewick window cannot open.\n"
                   "The splitter also runs without a window, for example:\n"
                   "    brindlewick-split --tag firstName people.json\n"
                   "(brindlewick-split --help lists its options.)\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QCoreApplication::setApplicationName(QStringLiteral("Brindlewick"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRINDLEWICK_VERSION));
    // Ties the window to brindlewick.desktop: its icon and name in docks and task switchers.
    QGuiApplication::setDesktopFileName(QStringLiteral("brindlewick"));

    // The window is destroyed only after the event loop has returned, and the store and boxes
    // after it: a handler that is still running when the window closes (a split, a folder scan)
    // finishes with everything it uses still there.
    bw::SettingsStore store;
    bw::QtDialogs dialogs;
    bw::MainWindow window(dialogs, store, QCoreApplication::applicationDirPath());
    dialogs.setOwner(&window);
    const bw::StartRequest request = bw::ParseStartArguments(QCoreApplication::arguments().mid(1));
    for (const QString& file : bw::FullPaths(request.files, QDir::currentPath()))
        window.form().fileList().appendRow(file);
    window.show();
    return app.exec();
}
