#include "cli/SplitCommand.h"
#include "cli/StopSignals.h"
#include "core/PathFunctions.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

int main(int argc, char* argv[]) {
    bw::StopSignals::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brindlewick-split"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRINDLEWICK_VERSION));
    bw::SplitCommand command(stdout, stderr, QCoreApplication::applicationName());
    // The arguments as the system gave them: a file name that is not valid UTF-8 must still
    // reach open() byte for byte, which QCoreApplication::arguments() does not promise.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << bw::PathFromBytes(argv[i]);
    const int status = command.run(arguments);
    if (const int signal = command.endingSignal())
        bw::StopSignals::endBy(signal);
    return status;
}
