/*
 * Checks how text files are recognised, read, opened and written. Each test puts bytes in a file
 * in one temporary folder and hands its path to the code under test. DetectUnicode is expected to
 * find an encoding and mark length from the first bytes. ReadFileLines is expected to decode text
 * with or without a mark and split it on LF and CR LF. WriteTextToFile is expected to replace or
 * append in UTF-8, or in UTF-16LE with a leading mark. One test builds the reading chain by hand,
 * from InputFile through ByteLineReader, each layer constructed from the one before and started
 * before it is read, to follow lines across chunk boundaries.
 */
#include "SplitTestSupport.h"
#include "TextFiles.h"
#include "core/ErrorReport.h"
#include "engine/input/InputFile.h"
#include "engine/input/TextInput.h"
#include "engine/input/TextKind.h"
#include "engine/tags/LineReader.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;
using bw::TextEncoding;
using bw::test::readFile;
using bw::test::writeFile;

namespace {

// WriteBom puts the encoding's mark first, so each encoded row begins as a marked file would; text
// that itself starts with U+FEFF then carries two marks.
QByteArray encoded(QStringConverter::Encoding encoding, const QString& text) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

} // namespace

class TestTextKind final : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Every test names its files through path(), which would point at nothing usable if the folder
    // could not be made.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The encoding is carried and compared as an int, so TextEncoding needs no meta-type
    // declaration here. A longer mark wins only when all its bytes are present: FF FE 00 00 is
    // UTF-32LE, while FF FE 00 falls back to UTF-16LE with a two-byte mark. A partial mark such as
    // EF BB or 00 00 FE leaves the file Plain with no mark, and a UTF-8 mark counts as UTF-8 text
    // but not as unicode text.
    void detectUnicode_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<int>("markLength");
        const auto row = [](const char* name, const QByteArray& bytes, TextEncoding encoding,
                            bool unicode, bool utf8, int markLength) {
            QTest::newRow(name) << bytes << int(encoding) << unicode << utf8 << markLength;
        };
        row("empty", {}, TextEncoding::Plain, false, false, 0);
        row("plain text", "[\r\n"_ba, TextEncoding::Plain, false, false, 0);
        row("FF FE 00 00 is UTF-32LE", "\xFF\xFE\x00\x00"_ba, TextEncoding::Utf32LE, true, false,
            4);
        row("00 00 FE FF is UTF-32BE", "\x00\x00\xFE\xFF"_ba, TextEncoding::Utf32BE, true, false,
            4);
        row("EF BB BF", "\xEF\xBB\xBF"_ba, TextEncoding::Utf8, false, true, 3);
        row("FF FE", "\xFF\xFE"_ba, TextEncoding::Utf16LE, true, false, 2);
        row("FF FE 00 has three bytes only", "\xFF\xFE\x00"_ba, TextEncoding::Utf16LE, true, false,
            2);
        // The bytes after FE FF do not change the mark length.
        row("FE FF is UTF-16BE", "\xFE\xFF\x00["_ba, TextEncoding::Utf16BE, true, false, 2);
        row("00 00 FE alone", "\x00\x00\xFE"_ba, TextEncoding::Plain, false, false, 0);
        row("EF BB too short", "\xEF\xBB"_ba, TextEncoding::Plain, false, false, 0);
        row("FE alone", "\xFE"_ba, TextEncoding::Plain, false, false, 0);
    }
    void detectUnicode() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        QFETCH(bool, unicode);
        QFETCH(bool, utf8);
        QFETCH(int, markLength);
        // Every row writes the same probe.json, replacing the previous row's bytes.
        const QString file = path(u"probe.json"_s);
        QVERIFY(writeFile(file, bytes));
        const bw::TextKind kind = bw::DetectUnicode(file);
        QCOMPARE(int(kind.encoding), encoding);
        QCOMPARE(kind.isUnicodeText(), unicode);
        QCOMPARE(kind.isUtf8Text(), utf8);
        QCOMPARE(kind.markLength(), markLength);
    }

    void unreadableInputFails_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << u"missing.json"_s;
        QTest::newRow("folder") << u"folder.json"_s;
    }
    void unreadableInputFails() {
        QFETCH(QString, name);
        // The folder is made on every row, so the folder row finds it and the missing row names a
        // file never written; both readers must throw Failure for either one.
        QVERIFY(QDir(m_dir.path()).mkpath(u"folder.json"_s));
        QVERIFY_THROWS_EXCEPTION(bw::Failure, bw::DetectUnicode(path(name)));
        QVERIFY_THROWS_EXCEPTION(bw::Failure, bw::ReadFileLines(path(name)));
    }

    // A file holding only FF FE or only a UTF-32 mark reads as one empty line in readLines, but a
    // file holding only the UTF-8 mark is refused.
    void utf8MarkAloneFails() {
        const QString file = path(u"markonly.json"_s);
        QVERIFY(writeFile(file, "\xEF\xBB\xBF"_ba));
        QVERIFY_THROWS_EXCEPTION(bw::Failure, bw::ReadFileLines(file));
    }

    void readLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        const QByteArray utf8Mark = "\xEF\xBB\xBF"_ba;
        // An empty file still yields one empty line, as does a single break. A final break ends
        // the last line without starting another, and a CR is dropped only directly before an LF.
        QTest::newRow("empty file") << QByteArray() << QStringList{QString()};
        QTest::newRow("FF FE only") << "\xFF\xFE"_ba << QStringList{QString()};
        QTest::newRow("UTF-32 mark only") << "\x00\x00\xFE\xFF"_ba << QStringList{QString()};
        QTest::newRow("CR LF, final break adds no line")
            << "a\r\nb\r\n"_ba << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("LF, no final break") << "a\nb"_ba << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("mixed breaks") << "a\r\nb\nc"_ba << QStringList{u"a"_s, u"b"_s, u"c"_s};
        QTest::newRow("lone CR stays") << "a\rb\n"_ba << QStringList{u"a\rb"_s};
        QTest::newRow("CR at the end stays") << "a\r"_ba << QStringList{u"a\r"_s};
        QTest::newRow("one break") << "\n"_ba << QStringList{QString()};
        QTest::newRow("empty lines") << "\n\n"_ba << QStringList{QString(), QString()};
        QTest::newRow("UTF-8 without mark") << "pr\xC3\xA9nom\n"_ba << QStringList{u"prénom"_s};
        // The UTF-8 mark changes nothing in where lines end.
        QTest::newRow("UTF-8 mark, LF ends")
            << utf8Mark + "a\nb\n"_ba << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("UTF-8 mark, CR LF, final break adds no line")
            << utf8Mark + "a\r\nb\r\n"_ba << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("UTF-8 mark, lone CR stays")
            << utf8Mark + "a\rb\r\nc\nd"_ba << QStringList{u"a\rb"_s, u"c"_s, u"d"_s};
        QTest::newRow("UTF-8 mark and one break") << utf8Mark + "\r\n"_ba << QStringList{QString()};
        // Longer than the reader holds in memory, its two-byte characters across the parts.
        const QString longLine = u"a"_s + QString(5 << 20, QChar(0xE9));
        QTest::newRow("long line") << longLine.toUtf8() + "\nb"_ba << QStringList{longLine, u"b"_s};
        // The same text in all four forms must give the same three lines: the lone CR is kept and
        // the final CR LF adds no line, just as with plain bytes.
        const QString text = u"é[\r\n\"x\":1\nb\rc\r\n"_s;
        const QStringList decoded{u"é["_s, u"\"x\":1"_s, u"b\rc"_s};
        QTest::newRow("UTF-16LE") << encoded(QStringConverter::Utf16LE, text) << decoded;
        QTest::newRow("UTF-16BE") << encoded(QStringConverter::Utf16BE, text) << decoded;
        QTest::newRow("UTF-32LE") << encoded(QStringConverter::Utf32LE, text) << decoded;
        QTest::newRow("UTF-32BE") << encoded(QStringConverter::Utf32BE, text) << decoded;
        // The writer's mark is taken as the mark, and the second U+FEFF stays at the start of the
        // line.
        QTest::newRow("second mark is text")
            << encoded(QStringConverter::Utf16LE, u"\uFEFFa"_s) << QStringList{u"\uFEFFa"_s};
        // One UTF-32 code above U+FFFF comes out as a surrogate pair in the QString.
        QTest::newRow("beyond the BMP") << encoded(QStringConverter::Utf32LE, u"\U0001F600\n"_s)
                                        << QStringList{u"\U0001F600"_s};
    }
    void readLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const QString file = path(u"lines.json"_s);
        QVERIFY(writeFile(file, bytes));
        QCOMPARE(bw::ReadFileLines(file), lines);
    }

    // Lines that straddle the reader's chunks, one longer than a chunk and one longer than the
    // reader keeps in memory, which reaches it in parts.
    void linesAcrossChunks_data() {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<QByteArray>("breakBytes");
        QTest::newRow("plain LF") << QByteArray() << "\n"_ba;
        QTest::newRow("plain CR LF") << QByteArray() << "\r\n"_ba;
        QTest::newRow("UTF-8 mark CR LF") << "\xEF\xBB\xBF"_ba
                                          << "\r\n"_ba;
        QTest::newRow("UTF-8 mark LF") << "\xEF\xBB\xBF"_ba
                                       << "\n"_ba;
    }
    void linesAcrossChunks() {
        QFETCH(QByteArray, mark);
        QFETCH(QByteArray, breakBytes);
        // chunk is 1,048,576 bytes. Without a mark and with CR LF, the first line is chunk − 1
        // bytes, so CR is the last byte of the first megabyte and LF the first byte of the next;
        // with LF, the line fills the whole chunk and LF starts the next. The b line is 3,145,728
        // bytes, c is 9,437,191 and d is 8,388,608.
        constexpr qsizetype chunk = qsizetype(1) << 20;
        QByteArray bytes = mark;
        QList<QByteArray> expected;
        // A break split over the first chunk boundary, then a line three chunks long.
        expected << QByteArray(chunk - breakBytes.size() + 1, 'a') << QByteArray(3 * chunk, 'b')
                 << QByteArray(9 * chunk + 7, 'c') << QByteArray(8 * chunk, 'd');
        // Each short line carries its own number, so a line read out of order or twice fails the
        // comparison.
        for (int i = 0; i < 50000; ++i)
            expected << "\"k\": " + QByteArray::number(i) + ",";
        for (const QByteArray& line : expected)
            bytes += line + breakBytes;
        // Dropping the last break leaves the file ending in the final short line, which must still
        // be reported, and as the last line.
        bytes.chop(breakBytes.size());
        const QString file = path(u"chunks.json"_s);
        QVERIFY(writeFile(file, bytes));

        bw::InputFile opened(file);
        bw::InputSource source(opened);
        bw::TextInput input(source);
        input.start();
        bw::ByteLineReader reader(input);
        reader.start();
        qsizetype index = 0;
        // advance and ++index run only after a line that was not last, so index ends on the last
        // line's position; the QVERIFY stops the loop if the reader yields more lines than
        // expected.
        for (;; reader.advance(), ++index) {
            QVERIFY(index < expected.size());
            QByteArray line;
            // A line may arrive in several parts, so they are joined before the comparison.
            reader.forEachPart([&line](QByteArrayView part) { line += part; });
            QCOMPARE(line.size(), expected[index].size());
            QVERIFY(line == expected[index]);
            // isLong must be true exactly for lines above 4,194,304 bytes: the c and d lines, but
            // not the 3,145,728-byte b line or the short lines.
            QCOMPARE(reader.isLong(), line.size() > 4 * chunk);
            if (reader.isLast())
                break;
        }
        QCOMPARE(index, expected.size() - 1);
        // Once the last line is reached, bytesConsumed must equal fileSize, with or without the
        // UTF-8 mark.
        QCOMPARE(reader.bytesConsumed(), reader.fileSize());
    }

    // An input is opened once, with or without a stop check (which opens it without waiting
    // for a FIFO's writer): a file reads whole and is what its path names; a folder or a missing
    // file is refused, and no descriptor stays open for it.
    void openInput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withStop");
        QTest::addColumn<int>("error");
        QTest::newRow("file") << u"input.json"_s << false << 0;
        QTest::newRow("file, with a stop check") << u"input.json"_s << true << 0;
        QTest::newRow("folder") << u"folder.json"_s << false << EISDIR;
        QTest::newRow("folder, with a stop check") << u"folder.json"_s << true << EISDIR;
        QTest::newRow("missing, with a stop check") << u"missing.json"_s << true << ENOENT;
    }
    void openInput() {
        QFETCH(QString, name);
        QFETCH(bool, withStop);
        QFETCH(int, error);
        QVERIFY(writeFile(path(u"input.json"_s), "[1,\n2]\n"_ba));
        QVERIFY(QDir(m_dir.path()).mkpath(u"folder.json"_s));
        // Counts the entries under /proc/self/fd, the process's open descriptors on Linux; equal
        // counts before and after a refused open show that the attempt left none open.
        const auto openDescriptors = [] {
            return QDir(u"/proc/self/fd"_s)
                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                .size();
        };
        const qsizetype before = openDescriptors();
        // A default StopCheck means no stop check. The lambda never asks to stop, so both kinds
        // must open and refuse the same files.
        bw::StopCheck stop;
        if (withStop)
            stop = [] { return false; };
        const bw::OpenedInput opened = bw::OpenInput(path(name), -1, stop);
        // A refused open carries no file, and a problem whose error is the row's errno value:
        // EISDIR for the folder, ENOENT for the missing file.
        if (error != 0) {
            QVERIFY(!opened.file);
            QVERIFY(opened.problem);
            QCOMPARE(opened.problem->error, error);
            QCOMPARE(openDescriptors(), before);
            return;
        }
        QVERIFY(opened.file);
        // The same inode and device from stat on the path show that the opened file is the one the
        // path names.
        struct stat byPath {};
        QCOMPARE(::stat(QFile::encodeName(path(name)).constData(), &byPath), 0);
        QCOMPARE(opened.file->status().st_ino, byPath.st_ino);
        QCOMPARE(opened.file->status().st_dev, byPath.st_dev);
        char bytes[64];
        // A 64-byte read returns all seven bytes, and the next read returns 0, the end of the
        // file.
        QCOMPARE(opened.file->read(bytes, sizeof bytes), qsizetype(7));
        QCOMPARE(QByteArray(bytes, 7), "[1,\n2]\n"_ba);
        QCOMPARE(opened.file->read(bytes, sizeof bytes), qsizetype(0));
    }

    // Modes 0 and 1 replace, mode 2 appends, and modes 1 and 2 create a missing file. Plain text
    // is written as UTF-8 with no mark. Unicode text is written as UTF-16LE starting with FF FE
    // when the file is created or replaced, and with no mark when appending to an existing file.
    void writeText_data() {
        QTest::addColumn<QByteArray>("before"); // "<none>": no file yet
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("unicode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("after");
        const QByteArray none = "<none>"_ba;
        QTest::newRow("mode 1 replaces")
            << "old content"_ba << 1 << false << u"[\r\n"_s << "[\r\n"_ba;
        QTest::newRow("mode 0 replaces") << "old"_ba << 0 << false << u"x"_s << "x"_ba;
        QTest::newRow("mode 2 appends")
            << "[\r\n"_ba << 2 << false << u"{\r\n"_s << "[\r\n{\r\n"_ba;
        QTest::newRow("mode 2 creates") << none << 2 << false << u"]"_s << "]"_ba;
        QTest::newRow("mode 1 creates") << none << 1 << false << u"]"_s << "]"_ba;
        QTest::newRow("plain is UTF-8 without mark")
            << none << 1 << false << u"é"_s << "\xC3\xA9"_ba;
        QTest::newRow("unicode mode 1 writes the mark")
            << "old"_ba << 1 << true << u"[é"_s << "\xFF\xFE[\x00\xE9\x00"_ba;
        QTest::newRow("unicode mode 2 appends without mark")
            << "\xFF\xFE[\x00"_ba << 2 << true << u"\r\n"_s << "\xFF\xFE[\x00\r\x00\n\x00"_ba;
        QTest::newRow("unicode mode 2 creating writes the mark")
            << none << 2 << true << u"]"_s << "\xFF\xFE]\x00"_ba;
    }
    void writeText() {
        QFETCH(QByteArray, before);
        QFETCH(int, mode);
        QFETCH(bool, unicode);
        QFETCH(QString, text);
        QFETCH(QByteArray, after);
        const QString file = path(u"written.json"_s);
        QFile::remove(file);
        if (before != "<none>")
            QVERIFY(writeFile(file, before));
        bw::WriteTextToFile(text, file, mode, unicode);
        QCOMPARE(readFile(file), after);
    }

    void writeIntoMissingFolderFails() {
        // WriteTextToFile does not create missing folders; it throws Failure instead.
        QVERIFY_THROWS_EXCEPTION(
            bw::Failure, bw::WriteTextToFile(u"x"_s, path(u"no/such/file.json"_s), 1, false));
    }
};

QTEST_GUILESS_MAIN(TestTextKind)
#include "tst_textkind.moc"
