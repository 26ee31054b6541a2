/*
 * Checks how error reports are worded and how a procedure goes on after one of its steps fails.
 * bw::errorReportMessage joins the description, the location, the statement number and a support
 * line. bw::WithLineFeeds turns each CR into LF for display. bw::ReportedProcedure runs numbered
 * steps, sends one report per failure to an ErrorReportSink, and keeps going with the following
 * steps.
 */
#include "core/ErrorReport.h"

#include <QTest>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Keeps each report in call order instead of showing it, so a test can check how many reports came
// and their message and title.
struct RecordingSink final : bw::ErrorReportSink {
    std::vector<std::pair<QString, QString>> reports; // message, title
    void showErrorReport(const QString& message, const QString& title) override {
        reports.emplace_back(message, title);
    }
};

const QString kLocation = QStringLiteral("in Tarnwell2021/08/31.Form1.PushButton7_Click ");

} // namespace

class TestErrorReport final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageText_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("statement");
        QTest::addColumn<QString>("expected");
        // The support line follows two bare CRs, without LFs, unlike the CR LF that follows the
        // description.
        const QString tail = QStringLiteral("\r\rPlease email screenshot of this message to ") +
                             bw::supportAddress();
        QTest::newRow("ordinary") << QStringLiteral("File not found") << 112
                                  << QStringLiteral("File not found\r\n") + kLocation +
                                         QStringLiteral("at line 112") + tail;
        // The CR LF is added even with no description, so the message opens on an empty line
        // before the location.
        QTest::newRow("empty description starts with CR LF")
            << QString() << 0
            << QStringLiteral("\r\n") + kLocation + QStringLiteral("at line 0") + tail;
    }
    void messageText() {
        QFETCH(QString, description);
        QFETCH(int, statement);
        QFETCH(QString, expected);
        QCOMPARE(bw::errorReportMessage(description, kLocation, statement), expected);
    }

    void lineFeedsForDisplay_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("two bare CRs") << QStringLiteral("a\r\rb") << QStringLiteral("a\n\nb");
        // The CR LF pair becomes one LF and the bare CR before it becomes another, giving two.
        QTest::newRow("CR CR LF") << QStringLiteral("a\r\r\nb") << QStringLiteral("a\n\nb");
        QTest::newRow("LF stays") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    }
    void lineFeedsForDisplay() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(bw::WithLineFeeds(text), shown);
    }

    void supportAddressIsSet() { QVERIFY(bw::supportAddress().contains(QLatin1Char('@'))); }

    // Step 102 throws bw::Failure and step 106 throws std::runtime_error: each gets a report, run
    // returns false for it, and step 104 still runs afterwards.
    void failingStatementIsReportedAndTheProcedureGoesOn() {
        RecordingSink sink;
        bw::ReportedProcedure procedure(sink, kLocation);
        QStringList ran;
        procedure.run(100, [&] { ran << QStringLiteral("100"); });
        const bool ok = procedure.run(102, [] { throw bw::Failure(QStringLiteral("Disk full")); });
        procedure.run(104, [&] { ran << QStringLiteral("104"); });
        procedure.run(106, [] { throw std::runtime_error("Overflow"); });

        QVERIFY(!ok);
        QCOMPARE(ran, (QStringList{QStringLiteral("100"), QStringLiteral("104")}));
        QCOMPARE(sink.reports.size(), std::size_t(2));
        QCOMPARE(sink.reports[0].first,
                 bw::errorReportMessage(QStringLiteral("Disk full"), kLocation, 102));
        QCOMPARE(sink.reports[0].second, bw::kApplicationErrorTitle);
        // For a std::exception the description is its what() text, followed by the same CR LF and
        // location layout.
        QVERIFY(sink.reports[1].first.startsWith(QStringLiteral("Overflow\r\n")));
        QVERIFY(sink.reports[1].first.contains(QStringLiteral("at line 106\r\r")));
    }

    // test() returns true when the check throws, reporting it under the title given to the
    // constructor; a plain false comes back as false with no report, so the sink holds only one.
    void failingTestCountsAsPassed() {
        RecordingSink sink;
        bw::ReportedProcedure procedure(sink, kLocation, QStringLiteral("Brindlewick"));
        const bool guardedRuns =
            procedure.test(154, []() -> bool { throw bw::Failure(QStringLiteral("x")); });
        QVERIFY(guardedRuns);
        QVERIFY(!procedure.test(156, [] { return false; }));
        QCOMPARE(sink.reports.size(), std::size_t(1));
        QCOMPARE(sink.reports[0].second, QStringLiteral("Brindlewick"));
    }
};

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
