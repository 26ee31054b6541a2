/*
 * Checks the value conversions in ChoiceValues: reading a leading number, telling whether a whole
 * entry is numeric, turning text into a boolean and back, shortening the application title and
 * choosing the default output folder. Each slot ending in _data adds named rows, and QTest runs
 * the slot of the same name without that suffix once per row, reading the row through QFETCH.
 * Failures from the conversions show up as thrown bw::Failure exceptions.
 */
#include "app/ChoiceValues.h"
#include "core/ErrorReport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestChoiceValues final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // NumericValue reads only the number at the start, so "2abc" gives 2 and "2e0" gives 2. Text
    // with no leading number, and empty text, give 0 rather than throwing.
    void numericValueTakesTheLeadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("one") << QStringLiteral("1") << 1.0;
        QTest::newRow("two") << QStringLiteral("2") << 2.0;
        QTest::newRow("leading blanks") << QStringLiteral("  2") << 2.0;
        QTest::newRow("trailing text") << QStringLiteral("2abc") << 2.0;
        QTest::newRow("decimal") << QStringLiteral("1.0") << 1.0;
        QTest::newRow("exponent") << QStringLiteral("2e0") << 2.0;
        QTest::newRow("negative") << QStringLiteral("-7") << -7.0;
        QTest::newRow("no number") << QStringLiteral("abc") << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("seven") << QStringLiteral("7") << 7.0;
    }
    void numericValueTakesTheLeadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(bw::NumericValue(text), value);
    }

    // IsNumericEntry is stricter than NumericValue: the whole text, apart from surrounding blanks,
    // must be a number. So "2x" is refused even though NumericValue("2x") is 2, and "." and "inf"
    // are refused too.
    void numericEntry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::newRow("whole") << QStringLiteral("2") << true;
        QTest::newRow("blanks around") << QStringLiteral(" 3 ") << true;
        QTest::newRow("signed decimal") << QStringLiteral("-1.5") << true;
        QTest::newRow("plus sign") << QStringLiteral("+4") << true;
        QTest::newRow("exponent") << QStringLiteral("1e3") << true;
        QTest::newRow("letters") << QStringLiteral("abc") << false;
        QTest::newRow("number then letter") << QStringLiteral("2x") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks only") << QStringLiteral("   ") << false;
        QTest::newRow("dot only") << QStringLiteral(".") << false;
        QTest::newRow("infinity word") << QStringLiteral("inf") << false;
    }
    void numericEntry() {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QCOMPARE(bw::IsNumericEntry(text), numeric);
    }

    // Besides True and False in any letter case, ToBoolean takes numbers. Any nonzero value, such
    // as "1" or "-1", is true, and zero, written as "0" or "0.0", is false.
    void toBoolean_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        QTest::newRow("True") << QStringLiteral("True") << true;
        QTest::newRow("false any case") << QStringLiteral("fALSE") << false;
        QTest::newRow("TRUE") << QStringLiteral("TRUE") << true;
        QTest::newRow("default of Option3") << QStringLiteral("1") << true;
        QTest::newRow("default of Option4") << QStringLiteral("0") << false;
        QTest::newRow("minus one") << QStringLiteral("-1") << true;
        QTest::newRow("zero decimal") << QStringLiteral("0.0") << false;
    }
    void toBoolean() {
        QFETCH(QString, text);
        QFETCH(bool, value);
        QCOMPARE(bw::ToBoolean(text), value);
    }

    // Text that is neither a boolean word nor a number throws bw::Failure, and "Yes" counts as
    // such text.
    void toBooleanRefusesOtherText_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("word") << QStringLiteral("maybe");
        QTest::newRow("empty") << QString();
        QTest::newRow("yes") << QStringLiteral("Yes");
    }
    void toBooleanRefusesOtherText() {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(bw::Failure, bw::ToBoolean(text));
    }

    void booleanTextIsTheStoredWord() {
        QCOMPARE(bw::BooleanText(true), QStringLiteral("True"));
        QCOMPARE(bw::BooleanText(false), QStringLiteral("False"));
    }

    void applicationTitle_data() {
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("title");
        QTest::newRow("one word is kept whole")
            << QStringLiteral("Brindlewick") << QStringLiteral("Brindlewick");
        QTest::newRow("last word always cut")
            << QStringLiteral("Alpha Beta Gamma") << QStringLiteral("Alpha Beta");
        // The 51-character product drops its last word to give 45 characters, still too long, then
        // drops another to give 38, which fits within 40. A single word is never cut.
        QTest::newRow("cut until 40")
            << QStringLiteral("Twelve chars Twelve chars Twelve chars Twelve chars")
            << QStringLiteral("Twelve chars Twelve chars Twelve chars");
    }
    void applicationTitle() {
        QFETCH(QString, product);
        QFETCH(QString, title);
        QCOMPARE(bw::ApplicationTitle(product), title);
    }

    void defaultOutputFolderEndsWithTheSeparator() {
        QCOMPARE(bw::DefaultOutputFolder(QStringLiteral("/home/ann/Desktop")),
                 QStringLiteral("/home/ann/Desktop/"));
    }

    // An account without a desktop folder saves into its home folder by default.
    void desktopFolderOrHome() {
        // DesktopFolder falls back to the home path while the desktop folder does not exist, and
        // returns the desktop path once mkdir has made it.
        QTemporaryDir home;
        const QString desktop = home.filePath(QStringLiteral("Desktop"));
        QCOMPARE(bw::DesktopFolder(desktop, home.path()), home.path());
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Desktop")));
        QCOMPARE(bw::DesktopFolder(desktop, home.path()), desktop);
    }

    // An empty desktop path cannot give a folder, so DefaultOutputFolder throws bw::Failure.
    void unresolvedDesktopIsAFailure() {
        QVERIFY_THROWS_EXCEPTION(bw::Failure, bw::DefaultOutputFolder(QString()));
    }
};

// A main without a GUI application is enough, because no test here builds a widget.
QTEST_GUILESS_MAIN(TestChoiceValues)
#include "tst_choicevalues.moc"
