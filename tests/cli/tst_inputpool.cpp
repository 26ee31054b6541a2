// Which inputs the pool cuts in one chain, in order, and that every input is handed back in
// input order whichever thread cut it.
#include "cli/InputPool.h"

#include <QTest>
#include <mutex>

using namespace Qt::Literals::StringLiterals;
using Listed = QList<QList<qsizetype>>;

namespace {

Listed listed(const bw::InputPool::Chains& chains) {
    Listed out;
    std::size_t from = 0;
    for (const std::size_t end : chains.ends) {
        QList<qsizetype> chain;
        for (std::size_t at = from; at < end; ++at)
            chain.append(chains.inputs[at]);
        out.append(chain);
        from = end;
    }
    return out;
}

} // namespace

Q_DECLARE_METATYPE(Listed)

class TestInputPool final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chainsOf_data() {
        QTest::addColumn<QStringList>("bases");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<qsizetype>("first");
        QTest::addColumn<Listed>("chains");
        QTest::newRow("none") << QStringList{} << false << qsizetype(0) << Listed{};
        QTest::newRow("every base its own") << QStringList{u"out/a"_s, u"out/b"_s, u"out/c"_s}
                                            << false << qsizetype(0) << Listed{{0}, {1}, {2}};
        // Names that only letter case tells apart, in any folder's spelling, may meet.
        QTest::newRow("letter case and folders")
            << QStringList{u"out/a"_s, u"b"_s, u"./out/A"_s, u"in/x"_s, u"other/B"_s, u"a"_s}
            << false << qsizetype(10) << Listed{{10, 12, 15}, {11, 14}, {13}};
        // Grouped pieces are BASE_VALUE.json: bases that agree up to the first "_" or "."
        // may meet.
        QTest::newRow("grouped") << QStringList{u"o/g"_s, u"o/g_x"_s, u"o/h.v"_s, u"o/h"_s,
                                                u"o/gx"_s}
                                 << true << qsizetype(0) << Listed{{0, 1}, {2, 3}, {4}};
        QTest::newRow("not grouped") << QStringList{u"o/g"_s, u"o/g_x"_s, u"o/h.v"_s, u"o/h"_s}
                                     << false << qsizetype(0) << Listed{{0}, {1}, {2}, {3}};
    }
    void chainsOf() {
        QFETCH(QStringList, bases);
        QFETCH(bool, grouped);
        QFETCH(qsizetype, first);
        QFETCH(Listed, chains);
        QCOMPARE(listed(bw::InputPool::chainsOf(first, bases, grouped)), chains);
    }

    // Long chains and short ones on three threads: each input cut once, chains in their order,
    // and handed back in input order.
    void handsBackInOrder() {
        QStringList bases;
        for (int i = 0; i < 300; ++i)
            bases << QString::number(i % 7 == 0 ? 0 : i);
        const bw::InputPool::Chains chains = bw::InputPool::chainsOf(5, bases, false);
        std::mutex mutex;
        QList<qsizetype> cut;
        QList<qsizetype> handedBack;
        bw::InputPool::Work work;
        work.cut = [&](qsizetype input) {
            const std::lock_guard lock(mutex);
            cut.append(input);
        };
        work.done = [&](qsizetype input) { handedBack.append(input); };
        work.stop = [] { return false; };
        bw::InputPool::run(chains, 3, work);
        QList<qsizetype> all;
        for (qsizetype i = 5; i < 305; ++i)
            all.append(i);
        QCOMPARE(handedBack, all);
        QList<qsizetype> sorted = cut;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, all);
        QList<qsizetype> zeroChain; // the inputs of base "0", in the order they were cut
        for (const qsizetype input : std::as_const(cut))
            if ((input - 5) % 7 == 0)
                zeroChain.append(input);
        QVERIFY(std::is_sorted(zeroChain.cbegin(), zeroChain.cend()));
        QCOMPARE(zeroChain.size(), 43);
    }
};

QTEST_GUILESS_MAIN(TestInputPool)
#include "tst_inputpool.moc"
