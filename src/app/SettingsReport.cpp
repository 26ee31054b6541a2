/*
 * Composes the start-up message for a settings file that cannot hold the window's choices. whyText
 * picks one sentence for the problem's kind: broken links and unexaminable paths get their own
 * sentence, and other kinds are named by kindText, with or without a symbolic link in between.
 * UnkeptChoicesText places the path and that sentence into a fixed explanation.
 */
#include "app/SettingsReport.h"

#include "core/PathFunctions.h"

namespace bw {

namespace {

QString kindText(SettingsFileProblem::Kind kind) {
    using Kind = SettingsFileProblem::Kind;
    switch (kind) {
    case Kind::Folder:
        return QStringLiteral("a folder");
    case Kind::Fifo:
        return QStringLiteral("a FIFO (named pipe)");
    case Kind::Device:
        return QStringLiteral("a device");
    case Kind::Socket:
        return QStringLiteral("a socket");
    // Every other Kind gets the general wording.
    default:
        return QStringLiteral("not a regular file");
    }
}

QString whyText(const SettingsFileProblem& problem) {
    using Kind = SettingsFileProblem::Kind;
    // These two cases say nothing about what the file is, so they are answered before kindText is
    // consulted.
    if (problem.kind == Kind::BrokenLink)
        return QStringLiteral("It is a symbolic link to nothing.");
    if (problem.kind == Kind::Unexaminable)
        return QStringLiteral("It cannot be examined: %1.").arg(SystemErrorText(problem.error));
    const QString what = kindText(problem.kind);
    // throughLink means the path is a link whose target is of the named kind.
    if (problem.throughLink)
        return QStringLiteral("It is a symbolic link to %1, not to a regular file.").arg(what);
    return QStringLiteral("It is %1, not a regular file.").arg(what);
}

} // namespace

QString UnkeptChoicesText(const SettingsFileProblem& problem) {
    // The path goes on the second line and the reason on the third, followed by a blank line. The
    // two-argument arg fills %1 and %2 in one pass, so a '%' inside the path is not substituted
    // again.
    return QStringLiteral("Your choices cannot be kept in the settings file\n%1\n%2\n\n"
                          "The window starts with its defaults and leaves that file as it is; "
                          "choices made now last until the window is closed.")
        .arg(problem.path, whyText(problem));
}

} // namespace bw
