// Record mode in the window: chosen from the Split menu, cutting into valid JSON pieces,
// reporting malformed input where it is, and kept in the settings with its options.
#include "WindowFixture.h"
#include "app/HelpTexts.h"
#include "app/MainWindow.h"
#include "app/WindowTexts.h"
#include "filelist/FileListView.h"

#include <QAction>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {
const QString kDone = QStringLiteral("Done");

// A MainWindow over the fixture with an output folder out/ chosen and no tag typed.
struct RecordFixture : WindowFixture {
    std::unique_ptr<bw::MainWindow> main;

    RecordFixture() { restart(); }
    void restart() {
        main.reset();
        main = std::make_unique<bw::MainWindow>(dialogs, *store, programFolder());
        QDir().mkpath(path(QStringLiteral("out")));
        form()
            .findChild<QLineEdit*>(QStringLiteral("Text1"))
            ->setText(path(QStringLiteral("out")) + u'/');
    }
    bw::Form1& form() const { return main->form(); }
    QAction* action(const char* name) const {
        auto* found = main->findChild<QAction*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no action %s", name);
        return found;
    }
    template <typename Widget = QWidget> Widget* widget(const char* name) const {
        auto* found = form().findChild<Widget*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no control %s", name);
        return found;
    }
    void list(const QString& relative, const QByteArray& bytes) {
        writeFile(relative, bytes);
        form().fileList().appendRow(path(relative));
    }
    void everyX(const QString& x) const {
        widget<QRadioButton>("Option2")->click();
        widget<QLineEdit>("Text3")->setText(x);
    }
    void startSplitting() const { widget<QPushButton>("PushButton10")->click(); }
    QStringList pieces() const {
        return QDir(path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name);
    }
};

// What the window shows of every captioned control: text, enabled, font and place.
QStringList captionsSnapshot(const QWidget& form) {
    QStringList shown;
    for (const QWidget* widget : form.findChildren<QWidget*>()) {
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            text = button->text();
        else if (const auto* frame = qobject_cast<const QGroupBox*>(widget))
            text = frame->title();
        else
            continue;
        const QRect place = widget->geometry();
        shown.append(QStringLiteral("%1 '%2' %3 %4 %5,%6 %7x%8")
                         .arg(widget->objectName(), text, widget->font().toString())
                         .arg(widget->isEnabled())
                         .arg(place.x())
                         .arg(place.y())
                         .arg(place.width())
                         .arg(place.height()));
    }
    return shown;
}

// The records of pieces as a parser reads them: the elements of each array piece, or each line
// of a JSON Lines piece. A piece that does not parse fails the test.
QJsonArray parsedRecords(const RecordFixture& f, const QStringList& pieces) {
    QJsonArray records;
    for (const QString& piece : pieces) {
        const QByteArray bytes = f.readFile(QStringLiteral("out/") + piece);
        const bool lines = piece.endsWith(QStringLiteral(".jsonl"));
        for (const QByteArray& part : lines ? bytes.split('\n') : QList<QByteArray>{bytes}) {
            if (lines && part.trimmed().isEmpty())
                continue;
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson("[" + part + "]", &error);
            if (error.error != QJsonParseError::NoError)
                qWarning("%s does not parse: %s", qPrintable(piece),
                         qPrintable(error.errorString()));
            const QJsonArray parsed = document.array();
            for (const QJsonValue& record : lines ? parsed : parsed.first().toArray())
                records.append(record);
        }
    }
    return records;
}
} // namespace

class TestRecordMode final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The way of cutting is one exclusive choice of the Split menu, tags by default.
    void splitMenuChoosesTheWay() {
        RecordFixture f;
        QAction* tags = f.action("actionCutAtTags");
        QAction* records = f.action("actionCutIntoRecords");
        QVERIFY(tags->isCheckable() && records->isCheckable());
        QVERIFY(tags->isChecked() && !records->isChecked());
        QCOMPARE(f.form().cutWay(), bw::CutWay::Tags);
        records->trigger();
        QVERIFY(!tags->isChecked() && records->isChecked());
        QCOMPARE(f.form().cutWay(), bw::CutWay::Records);
        // JSON Lines files can be chosen then.
        f.widget<QPushButton>("PushButton7")->click();
        QVERIFY2(f.dialogs.openFilesCalls.value(0).endsWith(u"(*.json *.jsonl *.ndjson)"),
                 qPrintable(f.dialogs.openFilesCalls.value(0)));
        tags->trigger();
        QVERIFY(tags->isChecked() && !records->isChecked());
        QCOMPARE(f.form().cutWay(), bw::CutWay::Tags);
    }

    void piecesAreValidJson_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("x"); // "" for "One record per piece"
        QTest::addColumn<QStringList>("pieces");
        const QByteArray records = "{\"a\":1},{\"b\":[1,{\"c\":\"],[\"}]},\"x,y\",null,{\"d\":{}}";
        QTest::newRow("minified array, two a piece")
            << "in/export.json"
            << "[" + records + "]"
            << "2" << texts({"export_split1.json", "export_split2.json", "export_split3.json"});
        QTest::newRow("minified array, one a piece")
            << "in/export.json"
            << "[" + records + "]\r\n"
            << ""
            << texts({"export_split1.json", "export_split2.json", "export_split3.json",
                      "export_split4.json", "export_split5.json"});
        const QByteArray lines =
            "{\"a\":1}\n{\"b\":[1,{\"c\":\"],[\"}]}\n\"x,y\"\nnull\n{\"d\":{}}\n";
        QTest::newRow("JSON Lines, three a piece")
            << "in/log.jsonl" << lines << "3" << texts({"log_split1.jsonl", "log_split2.jsonl"});
    }
    // No tag is typed: records need none.
    void piecesAreValidJson() {
        QFETCH(QString, input);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, x);
        QFETCH(QStringList, pieces);
        RecordFixture f;
        f.action("actionCutIntoRecords")->trigger();
        f.list(input, bytes);
        if (!x.isEmpty())
            f.everyX(x);
        f.startSplitting();
        QCOMPARE(f.dialogs.messages, QStringList{kDone});
        QVERIFY(f.dialogs.reports.isEmpty());
        QCOMPARE(f.pieces(), pieces);
        const QJsonArray expected =
            QJsonDocument::fromJson(
                "[{\"a\":1},{\"b\":[1,{\"c\":\"],[\"}]},\"x,y\",null,{\"d\":{}}]")
                .array();
        QCOMPARE(parsedRecords(f, pieces), expected);
    }

    // Malformed input: the report names the line and column and the file; the pieces completed
    // before it stay; the run goes on to the next file and ends with "Done". While the report
    // is shown the run is in progress, and neither the way nor the options can be changed.
    void malformedInputIsReportedWhereItIs() {
        RecordFixture f;
        f.action("actionCutIntoRecords")->trigger();
        f.list(QStringLiteral("in/bad.json"), "[\n  {\"a\": 1},\n  {\"b\": 2}\n  {\"c\": 3}\n]\n");
        f.list(QStringLiteral("in/good.json"), "[1,2]");
        bool acted = false;
        f.dialogs.onBox = [&] {
            if (acted || f.dialogs.reports.isEmpty())
                return;
            acted = true;
            QVERIFY(f.form().isSplitting());
            f.action("actionCutAtTags")->trigger();
            f.action("actionRecordOptions")->trigger();
            QCOMPARE(f.form().cutWay(), bw::CutWay::Records);
            QVERIFY(f.action("actionCutIntoRecords")->isChecked());
            QVERIFY(f.dialogs.recordOptionsShown.isEmpty());
        };
        f.startSplitting();
        QVERIFY(acted);
        QCOMPARE(f.dialogs.reports.size(), 1);
        const QString report = f.dialogs.reports.first().message;
        QVERIFY2(report.startsWith(QStringLiteral("missing comma (line 4, column 3): ") +
                                   f.path(QStringLiteral("in/bad.json")) + QStringLiteral("\r\n") +
                                   bw::kSplitLocation + QStringLiteral("at line 132\r")),
                 qPrintable(report));
        QCOMPARE(f.dialogs.reports.first().title, QStringLiteral("Application Error"));
        QCOMPARE(f.pieces(), texts({"bad_split1.json", "bad_split2.json", "good_split1.json",
                                    "good_split2.json"}));
        QCOMPARE(f.dialogs.messages, QStringList{kDone});
    }

    // A record larger than the largest piece chosen is alone in a larger piece, and after the
    // run the window says which records, the first ten, and how many more, before "Done".
    void recordsOverTheLargestPiece_data() {
        QTest::addColumn<int>("over");
        QTest::addColumn<QStringList>("lines"); // {path} for the input's
        const QString head = u"These records are larger than the largest piece chosen, so each "
                             "is alone in a piece that is larger:"_s;
        const QString line = u"{path}: record %1 is 2.9 KiB (largest piece 1.0 KiB)"_s;
        QTest::newRow("one") << 1 << QStringList{head, line.arg(2)};
        QStringList twelve{head};
        for (int record = 2; record <= 20; record += 2)
            twelve.append(line.arg(record));
        twelve.append(u"and 2 more"_s);
        QTest::newRow("twelve") << 12 << twelve;
    }

    void recordsOverTheLargestPiece() {
        QFETCH(int, over);
        QFETCH(QStringList, lines);
        RecordFixture f;
        f.action("actionCutIntoRecords")->trigger();
        f.dialogs.editRecordOptions = [](bw::RecordOptionsForm& form) {
            form.setMaxBytes(u"1K"_s);
        };
        f.action("actionRecordOptions")->trigger();
        QByteArray input = "[";
        for (int i = 0; i < over; ++i)
            input += "1,\"" + QByteArray(3000, 'x') + "\",";
        input += "1]";
        f.list(u"in/big.json"_s, input);
        f.startSplitting();
        const QString path = f.path(u"in/big.json"_s);
        for (QString& line : lines)
            line.replace(u"{path}"_s, path);
        QCOMPARE(f.dialogs.messages, (QStringList{lines.join(u'\n'), kDone}));
        QVERIFY(f.dialogs.reports.isEmpty());
    }

    // Records take the frequency frame's x and no tag; the tag frame is off. Switching back
    // shows the layout's captions exactly as before.
    void captionsSayWhatXCounts() {
        RecordFixture f;
        const QStringList layout = captionsSnapshot(f.form());
        f.action("actionCutIntoRecords")->trigger();
        QCOMPARE(f.widget<QRadioButton>("Option1")->text(), QStringLiteral("One record per piece"));
        QCOMPARE(f.widget<QRadioButton>("Option2")->text(),
                 QStringLiteral("Split every x records where x is:"));
        QCOMPARE(f.widget<QGroupBox>("Frame3")->title(), QStringLiteral("Split frequency"));
        QVERIFY(!f.widget("Frame1")->isEnabled());
        QVERIFY(!f.widget("Text2")->isEnabled());
        QVERIFY(f.widget("Frame5")->isEnabled());
        QVERIFY(f.widget("ListView1")->isEnabled());
        for (const char* name : {"Option1", "Option2"}) {
            const auto* option = f.widget<QRadioButton>(name);
            QVERIFY2(option->sizeHint().width() <= option->width(), name);
        }
        f.widget<QPushButton>("PushButton4")->click(); // "?" tells what a record is
        f.action("actionCutAtTags")->trigger();
        QCOMPARE(captionsSnapshot(f.form()), layout);
        f.widget<QPushButton>("PushButton4")->click();
        QCOMPARE(f.dialogs.messages,
                 (QStringList{bw::RecordFrequencyHelpText(), bw::FrequencyHelpText()}));
    }

    // The way of cutting and the options are stored when chosen and come back at the next
    // start, the menu's check included; a cancelled dialog keeps nothing.
    void wayAndOptionsComeBackAtStart() {
        RecordFixture f;
        f.action("actionCutIntoRecords")->trigger();
        f.form().fileList().appendRow(QStringLiteral("/data/first.json"));
        const bw::WindowRecordChoices chosen{QStringLiteral("10M"), QStringLiteral("/results"),
                                             bw::RecordFormat::Lines, QStringLiteral("/userId")};
        f.dialogs.editRecordOptions = [&](bw::RecordOptionsForm& form) {
            form.setMaxBytes(chosen.maxBytes);
            form.setPath(chosen.path);
            form.setFormat(chosen.format);
            form.setGroupBy(chosen.groupBy);
        };
        f.action("actionRecordOptions")->trigger();
        QCOMPARE(f.dialogs.recordOptionsShown,
                 QList<bw::WindowRecordChoices>{bw::WindowRecordChoices{}});
        QCOMPARE(f.dialogs.recordOptionsFiles, QStringList{QStringLiteral("/data/first.json")});
        QCOMPARE(f.form().recordChoices(), chosen);

        f.dialogs.editRecordOptions = [](bw::RecordOptionsForm& form) {
            form.setPath(QStringLiteral("/other"));
        };
        f.dialogs.acceptRecordOptions = false;
        f.action("actionRecordOptions")->trigger();
        QCOMPARE(f.form().recordChoices(), chosen);

        f.restart();
        QCOMPARE(f.form().cutWay(), bw::CutWay::Records);
        QVERIFY(f.action("actionCutIntoRecords")->isChecked());
        QVERIFY(!f.action("actionCutAtTags")->isChecked());
        QVERIFY(!f.widget("Frame1")->isEnabled());
        QCOMPARE(f.widget<QRadioButton>("Option1")->text(), QStringLiteral("One record per piece"));
        QCOMPARE(f.form().recordChoices(), chosen);
        f.action("actionRecordOptions")->trigger();
        QCOMPARE(f.dialogs.recordOptionsShown.last(), chosen);
        QCOMPARE(f.dialogs.recordOptionsFiles.last(), QString()); // nothing listed now

        f.action("actionCutAtTags")->trigger();
        f.restart();
        QCOMPARE(f.form().cutWay(), bw::CutWay::Tags);
        QVERIFY(f.widget("Frame1")->isEnabled());
        QCOMPARE(f.form().recordChoices(), chosen);
    }
};

QTEST_MAIN(TestRecordMode)
#include "tst_recordmode.moc"
