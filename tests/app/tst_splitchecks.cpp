/*
 * Data-driven Qt tests for two checks behind the split window. FirstFailedCheck returns the
 * message of the first check that fails, or nothing. ParseFrequency turns the x text into a
 * positive count, or nothing. Each _data slot builds a table of rows, and its partner slot fetches
 * the columns and compares one call's result with the expected optional. The rows of the first
 * table fix the order of the checks: files, then folder, then tag, then x.
 */
#include "app/WindowTexts.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
using OptInt = std::optional<std::int64_t>;
using OptText = std::optional<QString>;
// Registering the optional types lets QTest keep them in data columns. An empty optional stands
// for "no message" or "no usable x".
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(OptText)

class TestSplitChecks final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstFailedCheck_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("beside");
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<OptInt>("x");
        QTest::addColumn<OptText>("expected");
        // All rows but the last three use a valid x of 1, so in those rows only the other inputs
        // decide which check fails.
        const OptInt one = 1;
        QTest::newRow("no files, no tag")
            << 0 << false << false << QString() << one << OptText(bw::kNoFilesMessage);
        // Three files but no folder and no tag: the folder check comes before the tag check, so
        // its message wins.
        QTest::newRow("no folder before no tag")
            << 3 << false << false << QString() << one << OptText(bw::kNoFolderMessage);
        QTest::newRow("beside input ignores folder")
            << 1 << true << false << u"firstName"_s << one << OptText();
        QTest::newRow("existing folder")
            << 1 << false << true << u"firstName"_s << one << OptText();
        QTest::newRow("no tag") << 1 << true << false << QString() << one
                                << OptText(bw::kNoTagMessage);
        // Only an empty tag fails; a tag of two spaces passes the check.
        QTest::newRow("tag of spaces passes") << 1 << true << false << u"  "_s << one << OptText();
        QTest::newRow("bad x last")
            << 1 << true << false << u"t"_s << OptInt() << OptText(bw::kBadFrequencyMessage);
        QTest::newRow("no tag before bad x")
            << 1 << true << false << QString() << OptInt() << OptText(bw::kNoTagMessage);
        // A parsed x of zero fails with the same message as an x that could not be parsed.
        QTest::newRow("x zero") << 1 << true << false << u"t"_s << OptInt(0)
                                << OptText(bw::kBadFrequencyMessage);
    }
    void firstFailedCheck() {
        QFETCH(int, files);
        QFETCH(bool, beside);
        QFETCH(bool, folderExists);
        QFETCH(QString, tag);
        QFETCH(OptInt, x);
        QFETCH(OptText, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // With the pieces beside the input the folder box may hold anything at all.
        const QString folder = folderExists ? dir.path() : u"no such folder *?"_s;
        QCOMPARE(bw::FirstFailedCheck(files, beside, folder, tag, x), expected);
    }

    void parseFrequency_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptInt>("expected");
        QTest::newRow("one") << u"1"_s << OptInt(1);
        // These rows show rounding half to even: 2.5 gives 2, 3.5 gives 4, and 1.5 gives 2.
        QTest::newRow("half to even down") << u"2.5"_s << OptInt(2);
        QTest::newRow("half to even up") << u"3.5"_s << OptInt(4);
        QTest::newRow("rounds") << u"6.7"_s << OptInt(7);
        QTest::newRow("spaces around") << u" 12 "_s << OptInt(12);
        QTest::newRow("beyond 16 bits") << u"40000"_s << OptInt(40000);
        // The accepted range ends at 2147483647. Both 2147483648 and a value that rounds up past
        // the limit give no result.
        QTest::newRow("largest") << u"2147483647"_s << OptInt(2147483647);
        QTest::newRow("too large") << u"2147483648"_s << OptInt();
        QTest::newRow("rounds up past largest") << u"2147483647.5"_s << OptInt();
        QTest::newRow("exponent") << u"1e3"_s << OptInt(1000);
        // Anything that rounds below one is refused, so 0 and 0.5 both give no result. Negatives,
        // non-numbers, empty text and infinity give no result too.
        QTest::newRow("zero") << u"0"_s << OptInt();
        QTest::newRow("half rounds to zero") << u"0.5"_s << OptInt();
        QTest::newRow("one and a half") << u"1.5"_s << OptInt(2);
        QTest::newRow("negative") << u"-3"_s << OptInt();
        QTest::newRow("not a number") << u"abc"_s << OptInt();
        QTest::newRow("empty") << QString() << OptInt();
        QTest::newRow("infinite") << u"inf"_s << OptInt();
    }
    void parseFrequency() {
        QFETCH(QString, text);
        QFETCH(OptInt, expected);
        QCOMPARE(bw::ParseFrequency(text), expected);
    }
};

// No GUI application is needed, since both functions are plain calls.
QTEST_GUILESS_MAIN(TestSplitChecks)
#include "tst_splitchecks.moc"
