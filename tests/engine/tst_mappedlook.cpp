/*
 * Tests bw::LookMapped, which walks a descriptor's bytes from an offset in steps handed to a
 * callback, and bw::InputFile::lookMapped, which does the same past what the file has already
 * read. Each case shows one way a look can end: ToTheEnd, Stopped when the callback returns false,
 * Unmapped for a pipe, and CutShort when the file shrinks underneath it. Every test writes
 * input.json into a fresh temporary folder made by init() and opens it with a raw descriptor,
 * which Descriptor closes at scope exit.
 */
#include "engine/input/InputFile.h"
#include "engine/input/MappedLook.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Bytes that differ from page to page, so a step given the wrong place shows.
QByteArray Numbered(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + (i * 7 + i / 4096) % 26);
    return bytes;
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        // A failed open leaves -1, which is skipped here and caught by the tests' own fd checks.
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

class TestMappedLook final : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;

    QString written(const QByteArray& bytes) const {
        const QString path = m_dir->filePath(u"input.json"_s);
        QFile file(path);
        // An empty path comes back on failure, so openRead then yields -1.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    static int openRead(const QString& path, int flags = O_RDONLY) {
        return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup() { m_dir.reset(); }

    // The steps give the bytes from any offset, in order, each at most a step long.
    void stepsGiveTheBytesInOrder_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("step");
        QTest::newRow("one byte") << qint64(1) << qint64(0) << qint64(4096);
        QTest::newRow("from a page's start") << qint64(3 * 4096) << qint64(4096) << qint64(1000);
        QTest::newRow("from inside a page") << qint64(3 * 4096 + 5) << qint64(4099) << qint64(4096);
        QTest::newRow("a step beyond the end") << qint64(10000) << qint64(9999) << qint64(4096);
        // More than 17 MiB from offset 3, in 1 MiB steps, so the look must move on through several
        // mappings and still keep the bytes in order.
        QTest::newRow("across the windows mapped in turn")
            << qint64((17 << 20) + 5) << qint64(3) << qint64(1 << 20);
        // The offset equals the size, so the length is 0: the look must still report ToTheEnd, and
        // seen stays empty.
        QTest::newRow("nothing left") << qint64(10000) << qint64(10000) << qint64(4096);
    }
    void stepsGiveTheBytesInOrder() {
        QFETCH(qint64, size);
        QFETCH(qint64, from);
        QFETCH(qint64, step);
        const QByteArray bytes = Numbered(size);
        const Descriptor file{openRead(written(bytes))};
        QVERIFY(file.fd >= 0);
        QByteArray seen;
        bool overlong = false;
        const bw::MappedLook looked =
            bw::LookMapped(file.fd, from, size - from, step, [&](const char* at, std::int64_t n) {
                // A step of zero or negative length counts as a failure too, not only one longer
                // than step.
                overlong = overlong || n > step || n <= 0;
                seen.append(at, n);
                return true;
            });
        QCOMPARE(looked, bw::MappedLook::ToTheEnd);
        QVERIFY(!overlong);
        QCOMPARE(seen, bytes.mid(from));
    }

    void aStepEndsTheLook() {
        const Descriptor file{openRead(written(Numbered(5 * 4096)))};
        int steps = 0;
        const bw::MappedLook looked = bw::LookMapped(
            file.fd, 0, 5 * 4096, 4096, [&](const char*, std::int64_t) { return ++steps < 2; });
        QCOMPARE(looked, bw::MappedLook::Stopped);
        QCOMPARE(steps, 2);
    }

    // What cannot be mapped says so before any step: the caller reads it instead.
    void aPipeIsNotMapped() {
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        const Descriptor reading{ends[0]};
        const Descriptor writing{ends[1]};
        bool stepped = false;
        const bw::MappedLook looked =
            bw::LookMapped(reading.fd, 0, 4096, 4096, [&](const char*, std::int64_t) {
                stepped = true;
                return true;
            });
        QCOMPARE(looked, bw::MappedLook::Unmapped);
        QVERIFY(!stepped);
    }

    // A file cut short under the look ends it instead of killing the process, and a look
    // after it works as before; an exception from a step goes on to the caller.
    void aFileCutShortEndsTheLook() {
        const QString path = written(Numbered(4 * 4096));
        // Opened for writing because the first step truncates through this same descriptor.
        const Descriptor file{openRead(path, O_RDWR)};
        QVERIFY(file.fd >= 0);
        int steps = 0;
        const bw::MappedLook looked =
            bw::LookMapped(file.fd, 0, 4 * 4096, 4096, [&](const char* at, std::int64_t) {
                if (++steps == 1)
                    return ::ftruncate(file.fd, 0) == 0;
                return *at != 0; // touches a page that is gone
            });
        QCOMPARE(looked, bw::MappedLook::CutShort);
        QCOMPARE(steps, 2);

        // Rewriting the same path truncates and refills the file the descriptor still refers to,
        // giving it one page whose first byte is 'a' again.
        QVERIFY(!written(Numbered(4096)).isEmpty());
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            bw::LookMapped(file.fd, 0, 4096, 4096, [](const char*, std::int64_t) -> bool {
                throw std::runtime_error("stop");
            }));
        char first = 0;
        QCOMPARE(bw::LookMapped(file.fd, 0, 4096, 4096,
                                [&](const char* at, std::int64_t) {
                                    first = *at;
                                    return true;
                                }),
                 bw::MappedLook::ToTheEnd);
        QCOMPARE(first, 'a');
    }

    // Through an input file: the look starts past what was read and ends at the size the file
    // had when opened; cut short, it is reported as a file that changed size.
    void inputFileLooksPastWhatWasRead() {
        const QByteArray bytes = Numbered(3 * 4096);
        bw::InputFile input(written(bytes));
        char head[100];
        // 100 bytes are read first, so a start of 10 means byte 110 of the file, as the comparison
        // with bytes.mid(110) checks.
        QCOMPARE(input.read(head, sizeof head), qsizetype(sizeof head));
        QByteArray seen;
        QCOMPARE(input.lookMapped(10, 4096,
                                  [&](const char* at, std::int64_t n) {
                                      seen.append(at, n);
                                      return true;
                                  }),
                 bw::MappedLook::ToTheEnd);
        QCOMPARE(seen, bytes.mid(110));

        // The file shrinks after it was opened. The error must carry the size at opening (3 pages)
        // and the offset 4096 where the bytes ran out.
        QVERIFY(QFile::resize(m_dir->filePath(u"input.json"_s), 4096));
        try {
            input.lookMapped(0, 4096, [](const char* at, std::int64_t) { return *at != 0; });
            QFAIL("a file cut short was looked through");
        } catch (const bw::ProblemError& failure) {
            QCOMPARE(failure.problem().stage, bw::Problem::Stage::InputChangedSize);
            QCOMPARE(failure.problem().size, qint64(3 * 4096));
            QCOMPARE(failure.problem().offset, qint64(4096));
        }
    }
};

QTEST_GUILESS_MAIN(TestMappedLook)
#include "tst_mappedlook.moc"
