// brindlewick-split --group-by: the files a run writes for each value, through a file and a
// pipe, and the arguments it refuses.
#include "CliTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace clitest;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each refused run ends its error text with this line; refused() expects it after the reason.
const QByteArray kTry = "Try 'brindlewick-split --help' for more information.\n";

// An order export: the country of the customer, a few of them odd.
const QByteArray kOrders = "[\n"
                           "  {\"id\": 1, \"customer\": {\"country\": \"DE\"}},\n"
                           "  {\"id\": 2, \"customer\": {\"country\": \"FR\"}},\n"
                           "  {\"id\": 3, \"customer\": {}},\n"
                           "  {\"id\": 4, \"customer\": {\"country\": \"DE\"}},\n"
                           "  {\"id\": 5, \"customer\": {\"country\": \"../x\"}},\n"
                           "  {\"id\": 6, \"customer\": {\"country\": 276}},\n"
                           "  {\"id\": 7, \"customer\": {\"country\": \"DE\"}}\n"
                           "]\n";

// Reads a piece as a JSON array and gives each record's "id" in file order; a piece that does not
// parse gives an empty list, and a record without an id gives 0.
QList<int> idsOf(const QByteArray& piece) {
    QList<int> ids;
    for (const QJsonValue& record : QJsonDocument::fromJson(piece).array())
        ids.append(record.toObject().value(u"id"_s).toInt());
    return ids;
}

} // namespace

class TestGroupCommand final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A fresh folder for every test; the "tmp" folder made here is where longRecordLeavesNothing
    // points TMPDIR, so the other tests drop it from their listings and refused() expects only it.
    void init() {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir(m_dir->path()).mkdir(u"tmp"_s));
    }

    // Each value's records in input order, in files named by value; -r 2 numbers a value's
    // later pieces.
    void groups_data() {
        QTest::addColumn<bool>("piped");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QMap<QString, QList<int>>>("pieces");
        // Records 1, 4 and 7 share DE and land in one file in input order; record 3 has no country
        // and goes to "none"; "../x" gets a file name with no slash in it; the number 276 is named
        // by its digits.
        const QMap<QString, QList<int>> whole{{u"orders_DE.json"_s, {1, 4, 7}},
                                              {u"orders_FR.json"_s, {2}},
                                              {u"orders_none.json"_s, {3}},
                                              {u"orders_%2E.%2Fx.json"_s, {5}},
                                              {u"orders_276.json"_s, {6}}};
        QTest::newRow("file") << false << QStringList{} << whole;
        QTest::newRow("pipe") << true << QStringList{} << whole;
        // With -r 2 only DE has more than two records: 1 and 4 stay in orders_DE.json and 7 moves
        // to orders_DE_split2.json, while the other files are unchanged.
        QMap<QString, QList<int>> pairs = whole;
        pairs[u"orders_DE.json"_s] = {1, 4};
        pairs[u"orders_DE_split2.json"_s] = {7};
        QTest::newRow("two records a piece") << false << QStringList{u"-r"_s, u"2"_s} << pairs;
    }
    void groups() {
        QFETCH(bool, piped);
        QFETCH(QStringList, extra);
        using Pieces = QMap<QString, QList<int>>;
        QFETCH(Pieces, pieces);
        // --name gives both the file and the pipe run the same base "orders", so both rows expect
        // the same file names.
        const QStringList arguments =
            args({"-q", "-g", "/customer/country", "--name", "orders"}) + extra;
        QProcess process;
        if (piped) {
            start(process, arguments + QStringList{u"-"_s}, m_dir->path());
            process.write(kOrders);
            // Closing the write side is what lets the program see the end of the piped input.
            process.closeWriteChannel();
        } else {
            QVERIFY(writeFile(m_dir->filePath(u"in.json"_s), kOrders));
            start(process, arguments + QStringList{u"in.json"_s}, m_dir->path());
        }
        // finish() waits up to 60 seconds; a run that hangs gives a default Run, whose exitCode of
        // -1 fails the check below.
        const Run run = finish(process);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
        // After in.json and tmp are removed, only the written pieces are left, and their names and
        // count must match the expected map's keys.
        QStringList written = entries(m_dir->path());
        written.removeAll(u"in.json"_s);
        written.removeAll(u"tmp"_s);
        QCOMPARE(written, QStringList(pieces.keys()));
        for (auto piece = pieces.cbegin(); piece != pieces.cend(); ++piece)
            QCOMPARE(idsOf(readFile(m_dir->filePath(piece.key()))), piece.value());
    }

    // A record held beyond memory while its value is looked for leaves nothing in the
    // temporary folder.
    void longRecordLeavesNothing() {
        // 3 << 20 is 3,145,728 bytes, a field big enough that the record is held outside memory.
        const QByteArray text(3 << 20, 'x');
        // The key "k" comes after the long field, so the first record's value is only known once
        // the whole text has been read.
        const QByteArray input = "[{\"t\": \"" + text + "\", \"k\": \"a\"}, {\"k\": \"b\"}]";
        QVERIFY(writeFile(m_dir->filePath(u"in.json"_s), input));
        const Setup setup = [this](QProcess& process) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(u"TMPDIR"_s, m_dir->filePath(u"tmp"_s));
            process.setProcessEnvironment(environment);
        };
        // Without --name, the pieces are named after the input's base, which is why the "a" piece
        // is in_a.json.
        const Run run = runSplit(args({"-q", "-g", "/k", "in.json"}), m_dir->path(), setup);
        QCOMPARE(run.exitCode, 0);
        const QJsonArray a =
            QJsonDocument::fromJson(readFile(m_dir->filePath(u"in_a.json"_s))).array();
        // The long field has to come through whole, 3,145,728 characters, even though it was held
        // outside memory.
        QCOMPARE(a.at(0).toObject().value(u"t"_s).toString().size(), text.size());
        QCOMPARE(entries(m_dir->filePath(u"tmp"_s)), QStringList());
    }

    void refused_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("no leading slash")
            << args({"-g", "userId", "a.json"})
            << QByteArray("brindlewick-split: invalid --group-by 'userId': a JSON pointer starts "
                          "with '/', as in /results\n");
        QTest::newRow("with a tag")
            << args({"-t", "id", "-g", "/userId", "a.json"})
            << QByteArray("brindlewick-split: --tag and --group-by cannot be used together\n");
    }
    void refused() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, err);
        const Run run = runSplit(arguments, m_dir->path());
        // Refused arguments exit with 2, and the program writes nothing, so the folder still holds
        // only tmp.
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.err, err + kTry);
        QCOMPARE(entries(m_dir->path()), QStringList{u"tmp"_s});
    }

private:
    // Replaced in init(), so each test starts in an empty folder of its own.
    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestGroupCommand)
#include "tst_groupcommand.moc"
