// The record options without the window: how their texts are read, the one conversion into
// the engine's way of cutting, and the dialog's fields over its form.
#include "TestSupport.h"
#include "app/RecordOptionsDialog.h"
#include "app/WindowRecordChoices.h"
#include "core/ErrorReport.h"
#include "engine/records/JsonPointer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

// Each _data slot fills named columns, and the slot of the same name without _data reads them
// through QFETCH, once per row.
class TestRecordChoices final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin how PieceSizeLimit reads a size. K, M and G alone are powers of 1024, while a
    // trailing B makes them powers of 1000. Case is ignored and blanks around the text are
    // trimmed. A result past the 64-bit range is clamped to the largest qint64 rather than
    // refused.
    void byteSizes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("bytes"); // -1: refused
        QTest::newRow("bytes") << "1500" << qint64(1500);
        QTest::newRow("binary units") << "10K" << qint64(10240);
        QTest::newRow("mebibytes with blanks around") << " 2M " << qint64(2 * 1024 * 1024);
        QTest::newRow("a blank inside") << "2 M" << qint64(-1);
        QTest::newRow("lower case") << "2kb" << qint64(2000);
        QTest::newRow("gibibytes") << "3G" << qint64(3) * 1024 * 1024 * 1024;
        QTest::newRow("decimal units") << "5MB" << qint64(5000000);
        QTest::newRow("largest") << "9223372036854775807" << std::numeric_limits<qint64>::max();
        QTest::newRow("one more, no limit in effect")
            << "9223372036854775808" << std::numeric_limits<qint64>::max();
        // 9000000000 × 2^30 is far beyond 2^63 − 1, so the product is clamped to the maximum
        // instead of wrapping.
        QTest::newRow("beyond 64 bits through the unit")
            << "9000000000G" << std::numeric_limits<qint64>::max();
        // Zero is refused, as a negative, fractional or empty text is.
        QTest::newRow("zero") << "0" << qint64(-1);
        QTest::newRow("fraction") << "1.5M" << qint64(-1);
        QTest::newRow("unknown unit") << "4T" << qint64(-1);
        QTest::newRow("negative") << "-4" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void byteSizes() {
        QFETCH(QString, text);
        QFETCH(qint64, bytes);
        // value_or(-1) turns the empty optional of a refused text into the -1 that the table uses.
        QCOMPARE(bw::PieceSizeLimit(text).value_or(-1), bytes);
    }

    // The rows follow the JSON Pointer syntax of RFC 6901. The empty text is the whole document,
    // each token begins with a slash, and ~ must be followed by 0 (a tilde) or 1 (a slash).
    void jsonPointers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("the whole document") << "" << true;
        QTest::newRow("member") << "/results" << true;
        QTest::newRow("nested, a member named 0") << "/data/items/0" << true;
        QTest::newRow("escaped slash and tilde") << "/a~1b/~0" << true;
        // A lone slash is one token with an empty name, not the whole document.
        QTest::newRow("empty member name") << "/" << true;
        QTest::newRow("no leading slash") << "results" << false;
        QTest::newRow("unknown escape") << "/a~2" << false;
        QTest::newRow("tilde at the end") << "/a~" << false;
    }
    void jsonPointers() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(bw::ParseJsonPointer(text).has_value(), valid);
    }

    // Stored texts in any case read back as the choice; anything else is the default.
    void storedTexts() {
        // Leading and trailing blanks and letter case are ignored when a stored way is read.
        QCOMPARE(bw::CutWayFromText(QStringLiteral(" records ")), bw::CutWay::Records);
        QCOMPARE(bw::CutWayFromText(bw::CutWayText(bw::CutWay::Tags)), bw::CutWay::Tags);
        // "2" is no known text, so it falls back to Tags, the default.
        QCOMPARE(bw::CutWayFromText(QStringLiteral("2")), bw::CutWay::Tags);
        // Each format's name must read back as the same format, which keeps names and parsing in
        // step.
        for (const auto format :
             {bw::RecordFormat::AsInput, bw::RecordFormat::Lines, bw::RecordFormat::Array})
            QCOMPARE(bw::RecordFormatFromText(bw::RecordFormatName(format)), format);
        QCOMPARE(bw::RecordFormatFromText(QStringLiteral("LINES")), bw::RecordFormat::Lines);
        // An unknown format name reads as AsInput.
        QCOMPARE(bw::RecordFormatFromText(QStringLiteral("csv")), bw::RecordFormat::AsInput);
    }

    // WindowSplitWay turns the window's way, its x count and the text choices into the engine's
    // SplitWay. The count passes through unchanged in both modes.
    void splitWayOfTheWindow() {
        const bw::WindowRecordChoices options{QStringLiteral("10M"), QStringLiteral("/results"),
                                              bw::RecordFormat::Array, QStringLiteral("/id")};
        const bw::SplitWay tags = bw::WindowSplitWay(bw::CutWay::Tags, 3, options);
        QCOMPARE(tags.mode, bw::SplitWay::Mode::Tags);
        QCOMPARE(tags.count, 3);
        const bw::SplitWay records = bw::WindowSplitWay(bw::CutWay::Records, 7, options);
        QCOMPARE(records.mode, bw::SplitWay::Mode::Records);
        QCOMPARE(records.count, 7);
        // A .jsonl or .ndjson input is JSON Lines, as on the command line.
        QVERIFY(records.linesByName);
        // 10M is 10 × 2^20 = 10485760 bytes, written here as 10 << 20.
        QCOMPARE(records.records.maxBytes, 10 << 20);
        QCOMPARE(records.records.format, bw::RecordFormat::Array);
        QVERIFY(records.records.path);
        QCOMPARE(records.records.path->text(), QStringLiteral("/results"));
        // A non-empty group-by text becomes a parsed pointer whose text() gives back the typed
        // text.
        QVERIFY(records.records.groupBy);
        QCOMPARE(records.records.groupBy->text(), QStringLiteral("/id"));
        // A text edited into the settings file that is no size counts as no limit.
        bw::WindowRecordChoices lots;
        lots.maxBytes = QStringLiteral("lots");
        const bw::SplitWay unlimited = bw::WindowSplitWay(bw::CutWay::Records, 1, lots);
        QCOMPARE(unlimited.records.maxBytes, 0);
        // A default WindowRecordChoices has an empty path text. WindowSplitWay leaves the path
        // unset for it, even though ParseJsonPointer accepts the empty text.
        QVERIFY(!unlimited.records.path);
    }

    // "Arrays in First File..." lists what the engine finds, and says why when it cannot.
    void arraysOfAFile() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("answer.json"));
        QVERIFY(bw::test::writeFile(file, R"({"a": [1, 2], "b": {"c": [[3]]}, "n": 4})"));
        const bw::RecordOptionsForm form(bw::WindowRecordChoices{}, file);
        QVERIFY(form.canListArrays());
        // Only arrays reached through members are listed, each with its element count: /a has 2,
        // and the outer array at /b/c has 1. The array nested inside /b/c and the number at /n are
        // not listed.
        const std::vector<bw::FoundArray> expected{{QStringLiteral("/a"), 2},
                                                   {QStringLiteral("/b/c"), 1}};
        QCOMPARE(form.arrays(), expected);

        // The form is not rebuilt. arrays() reads the file again on each call, so it sees the new,
        // malformed text.
        QVERIFY(bw::test::writeFile(file, "{\"a\": [1,, 2]}"));
        try {
            form.arrays();
            QFAIL("a malformed file listed");
        } catch (const bw::Failure& failure) { // worded as a split's report words it
            // Column 10 is the second comma in {"a": [1,, 2]}, counting from 1. The file's path
            // follows the colon.
            QCOMPARE(failure.description(),
                     QStringLiteral("expected a value, found ',' (line 1, column 10): ") + file);
        }
        const bw::RecordOptionsForm missing(bw::WindowRecordChoices{},
                                            dir.filePath(QStringLiteral("gone.json")));
        // A file that does not exist throws the same Failure type.
        QVERIFY_THROWS_EXCEPTION(bw::Failure, missing.arrays());
    }

    // The dialog shows the form's choices and writes every change into it.
    void dialogFieldsOverTheForm() {
        const bw::WindowRecordChoices stored{QStringLiteral("64K"), QStringLiteral("/features"),
                                             bw::RecordFormat::Array, QString()};
        bw::RecordOptionsForm form(stored, QStringLiteral("/data/first.json"));
        bw::RecordOptionsDialog dialog(form);
        // The fields are found by objectName, so renaming one in the dialog makes its lookup here
        // return null.
        auto* maxBytes = dialog.findChild<QLineEdit*>(QStringLiteral("maxBytes"));
        auto* path = dialog.findChild<QLineEdit*>(QStringLiteral("path"));
        auto* format = dialog.findChild<QComboBox*>(QStringLiteral("format"));
        auto* groupBy = dialog.findChild<QLineEdit*>(QStringLiteral("groupBy"));
        auto* arrays = dialog.findChild<QPushButton*>(QStringLiteral("arrays"));
        QVERIFY(maxBytes && path && format && groupBy && arrays);
        QCOMPARE(maxBytes->text(), stored.maxBytes);
        QCOMPARE(path->text(), stored.path);
        // Formats are shown by display name; "JSON array" stands for RecordFormat::Array.
        QCOMPARE(format->currentText(), QStringLiteral("JSON array"));
        QCOMPARE(groupBy->text(), QString());

        for (const QWidget* field : {static_cast<QWidget*>(maxBytes), static_cast<QWidget*>(path),
                                     static_cast<QWidget*>(format), static_cast<QWidget*>(groupBy)})
            QVERIFY(field->isEnabled());
        // The arrays button is enabled exactly when the form can list arrays, and it carries a
        // tooltip either way.
        QCOMPARE(arrays->isEnabled(), form.canListArrays());
        QVERIFY(!arrays->toolTip().isEmpty());

        // Each edit reaches the form at once. form.choices() already matches before any button is
        // pressed.
        maxBytes->setText(QStringLiteral("2MB"));
        path->setText(QStringLiteral("/results"));
        format->setCurrentIndex(format->findText(QStringLiteral("JSON Lines")));
        groupBy->setText(QStringLiteral("/userId"));
        const bw::WindowRecordChoices edited{QStringLiteral("2MB"), QStringLiteral("/results"),
                                             bw::RecordFormat::Lines, QStringLiteral("/userId")};
        QCOMPARE(form.choices(), edited);
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        // With these valid values the Ok button stays enabled.
        QVERIFY(buttons->button(QDialogButtonBox::Ok)->isEnabled());
    }
};

// QTEST_MAIN runs the cases under a GUI application, which the dialog's widgets need.
QTEST_MAIN(TestRecordChoices)
#include "tst_recordchoices.moc"
