/*
 * Turns the window program's command line into a request and its files into full paths, and gives
 * the texts printed for --help and --version. Parsing stops at the first help or version flag, and
 * every other argument is listed as a file.
 */
#include "app/StartArguments.h"

#include <QDir>

namespace bw {

StartRequest ParseStartArguments(const QStringList& arguments) {
    StartRequest request;
    bool optionsEnded = false;
    // Only "--" changes how later arguments are read: after it even "-h" is a file, so ["a.json",
    // "--", "-h"] gives OpenWindow with files a.json and -h.
    for (const QString& argument : arguments) {
        if (optionsEnded) {
            request.files.append(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"-h" || argument == u"--help") {
            // Returns at once and drops the files gathered so far, so the first of help or version
            // wins.
            return {StartRequest::Action::ShowHelp, {}};
        } else if (argument == u"--version") {
            return {StartRequest::Action::ShowVersion, {}};
        } else {
            request.files.append(argument);
        }
    }
    return request;
}

QStringList FullPaths(const QStringList& files, const QString& currentFolder) {
    const QDir current(currentFolder);
    QStringList paths;
    for (const QString& file : files)
        paths.append(file.isEmpty() ? file : QDir::cleanPath(current.absoluteFilePath(file)));
    return paths;
}

QString StartHelpText() {
    return QStringLiteral(
        "Usage: brindlewick [--] [FILE]...\n"
        "Opens the Brindlewick window, which cuts JSON text files into numbered pieces at a\n"
        "tag, with each FILE already in its list.\n"
        "\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "  --             list every later argument as a file, even one starting with '-'\n"
        "\n"
        "The same splitting without a window: brindlewick-split --help\n");
}

QString StartVersionText(const QString& version) {
    return QStringLiteral("brindlewick ") + version + u'\n';
}

} // namespace bw
