#include "engine/input/TemporaryFile.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace bw {

QByteArray TemporaryFolder() {
    const QByteArray folder = qgetenv("TMPDIR");
    return folder.isEmpty() ? QByteArrayLiteral("/tmp") : folder;
}

int UnnamedTemporaryFile() {
    const QByteArray folder = TemporaryFolder();
    int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // A file system without O_TMPFILE: a named file, unlinked at once.
    QByteArray name = folder + "/brindlewick-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.constData());
    return fd;
}

} // namespace bw
