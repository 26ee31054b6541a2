#include "cli/SplitCommand.h"
#include "cli/StopSignals.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[]) {
    bw::StopSignals::install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("brindlewick-split"));
    QCoreApplication::setApplicationVersion(QStringLiteral(BRINDLEWICK_VERSION));
    bw::SplitCommand command(stdout, stderr, QCoreApplication::applicationName());
    const int status = command.run(QCoreApplication::arguments());
    if (const int signal = command.endingSignal())
        bw::StopSignals::endBy(signal);
    return status;
}
