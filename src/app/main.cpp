// brindlewick: the main window. Paths given after the program name are listed as input files.
#include "app/Form1.h"
#include "app/QtDialogs.h"
#include "core/SettingsStore.h"
#include "filelist/FileListView.h"

#include <QApplication>
#include <cstdio>

namespace {
// Without a display the toolkit would only abort with a terse message; say what to do instead.
bool displayMissing() {
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
           qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

int main(int argc, char* argv[]) {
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

    // The window is destroyed only after the event loop has returned, and the store and boxes
    // after it: a handler that is still running when the window closes (a split, a folder scan)
    // finishes with everything it uses still there.
    bw::SettingsStore store;
    bw::QtDialogs dialogs;
    bw::Form1 window(dialogs, store, QCoreApplication::applicationDirPath());
    dialogs.setOwner(&window);
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        window.fileList().appendRow(arguments.at(i));
    window.show();
    return app.exec();
}
