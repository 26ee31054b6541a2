#include "cli/SplitCommand.h"
#include "cli/StopSignals.h"
#include "core/PathFunctions.h"

#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// A descriptor 0, 1 or 2 closed at start would be taken by the next file opened (the toolkit
// opens some), and results would be written into it: each is opened on /dev/null instead.
void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number, which is fd: those below it are open by now.
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null > fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}
} // namespace

int main(int argc, char* argv[]) {
    OpenStandardDescriptors();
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
