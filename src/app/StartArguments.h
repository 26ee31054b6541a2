#pragma once

#include <QString>
#include <QStringList>

namespace bw {

// What the window program was asked for on its command line.
struct StartRequest {
    enum class Action { OpenWindow, ShowHelp, ShowVersion };
    Action action = Action::OpenWindow;
    QStringList files; // the paths to list, in the order given
};

// arguments: without the program name. "-h"/"--help" and "--version" answer on the terminal
// instead of opening the window (the first of them wins); "--" makes every later argument a
// file; every other argument is a file to list, as it always was.
StartRequest ParseStartArguments(const QStringList& arguments);

// The files as the list shows them: each relative path made full against currentFolder, as the
// other ways of adding give them.
QStringList FullPaths(const QStringList& files, const QString& currentFolder);

// The text printed for --help and for --version.
QString StartHelpText();
QString StartVersionText(const QString& version);

} // namespace bw
