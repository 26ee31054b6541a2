/*
 * Pins the exact wording of both help texts, carriage returns included. It checks how
 * WithLineFeeds breaks them into display lines, treating a lone carriage return as a line break.
 * It also checks that the two help buttons show exactly these texts, in click order, whatever
 * Text2, Option2 and Text3 hold.
 */
#include "WindowFixture.h"
#include "app/HelpTexts.h"
#include "core/ErrorReport.h"

#include <QTest>

class TestHelpTexts final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tagHelpText() {
        QCOMPARE(bw::TagHelpText(),
                 QStringLiteral("If you have a JSON file that looks like this\r\n\r\n"
                                "{\r\n"
                                "  \"firstName\": \"John\",\r\n"
                                "  \"lastName\": \"Smith\",\r\n"
                                "  \"isAlive\": true,\r\n"
                                "  \"age\": 25,\r\n"
                                "}\r\n\r\n"
                                "and want to split by firstName tags simply type\r\r"
                                "firstName\r\n\r\n"
                                "in the textbox here."));
    }

    void frequencyHelpText() {
        QCOMPARE(bw::FrequencyHelpText(), QStringLiteral("If x = 2, the first will be:\r\n\r\n"
                                                         "{\r\n"
                                                         "  \"firstName\": \"John\",\r\n"
                                                         "  \"lastName\": \"Smith\",\r\n\r\n\r\n"
                                                         "}\r\n\r\n\r\n\r\n"));
    }

    // The box shows a lone CR as a line break, like CR LF.
    void shownLineByLine() {
        const QStringList tagLines = bw::WithLineFeeds(bw::TagHelpText()).split(u'\n');
        QCOMPARE(tagLines.size(), 14);
        QCOMPARE(tagLines.at(9), QStringLiteral("and want to split by firstName tags simply type"));
        QCOMPARE(tagLines.at(10), QString());
        QCOMPARE(tagLines.at(11), QStringLiteral("firstName"));
        // Eight visible lines, then four line breaks.
        const QStringList frequencyLines = bw::WithLineFeeds(bw::FrequencyHelpText()).split(u'\n');
        QCOMPARE(frequencyLines.size(), 8 + 4);
        QCOMPARE(frequencyLines.at(7), QStringLiteral("}"));
    }

    // The buttons show the texts whatever the controls hold.
    void buttonsShowTheTexts() {
        WindowFixture fixture;
        fixture.start();
        fixture.text("Text2")->setText(QStringLiteral("lastName"));
        fixture.option("Option2")->click();
        fixture.text("Text3")->setText(QStringLiteral("5"));
        fixture.button("PushButton3")->click();
        fixture.button("PushButton4")->click();
        // Each click adds one message, so the order must follow the clicks: tag help, then
        // frequency help.
        QCOMPARE(fixture.dialogs.messages,
                 QStringList({bw::TagHelpText(), bw::FrequencyHelpText()}));
        QVERIFY(fixture.dialogs.reports.isEmpty());
    }
};

QTEST_MAIN(TestHelpTexts)
#include "tst_helptexts.moc"
