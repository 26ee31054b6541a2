// The groups' first flushes: spread over the buffer where a group's bytes are written later,
// on another thread, so that values whose records come in turn do not hand on their buffers
// all at once; left together where they are written at once.
#include "RecordTestSupport.h"

#include <QMap>
#include <QTest>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using namespace bw::test;
using bw::RecordOutcome;

namespace {

bw::RecordOptions groupOptions(const QString& pointer) {
    bw::RecordOptions options{0, false};
    options.choices.groupBy = bw::ParseJsonPointer(pointer);
    return options;
}

// The size of each group's first write, which the piece's first flush makes.
class FirstWrites final : public bw::PieceSink {
public:
    QMap<QString, qint64> sizes;
    bool later = false; // see writesLater()

    void begin(std::int64_t) override {}
    void write(const char*, std::int64_t size) override {
        if (!m_root->sizes.contains(m_group))
            m_root->sizes.insert(m_group, size);
    }
    void finish() override {}
    bool writesLater() const override { return m_root->later; }
    void discard() override {}
    void readBack(std::int64_t, char*, std::int64_t) override {}
    void cutBack(std::int64_t) override {}
    std::unique_ptr<bw::PieceSink> forGroup(const QString& group) override {
        auto sink = std::make_unique<FirstWrites>();
        sink->m_root = this;
        sink->m_group = group;
        return sink;
    }

private:
    FirstWrites* m_root = this;
    QString m_group;
};

} // namespace

class TestGroupFlushes final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Values whose records come in turn fill their buffers at one pace: where the bytes are
    // written later, on another thread, their writers flush their first buffers at points
    // spread over the buffer, so that the buffers do not all go to it at once; written at
    // once, they all flush full buffers, one after another.
    void firstFlushes_data() {
        QTest::addColumn<bool>("later");
        QTest::newRow("written later") << true;
        QTest::newRow("written at once") << false;
    }
    void firstFlushes() {
        QFETCH(bool, later);
        constexpr int kValues = 16;
        QByteArray input;
        for (int n = 0; n < kValues * 400; ++n)
            input += "{\"n\":" + QByteArray::number(n) + ",\"k\":\"v" +
                     QByteArray::number(n % kValues) + "\",\"pad\":\"" + QByteArray(60, 'p') +
                     "\"}\n";
        FirstWrites sink;
        sink.later = later;
        CountingControls controls;
        MemorySource source(input, 1 << 20);
        const RecordOutcome outcome = bw::CutRecords(source, sink, groupOptions(u"/k"_s), controls);
        QCOMPARE(outcome.problem, RecordOutcome::Problem::None);
        QCOMPARE(sink.sizes.size(), kValues);
        QList<qint64> sizes = sink.sizes.values();
        std::sort(sizes.begin(), sizes.end());
        constexpr qint64 kBuffer = bw::RecordGroups::kPieceBuffer;
        if (!later) { // within a record of the buffer's end, alike
            QVERIFY2(sizes.first() > kBuffer - 100, qPrintable(QString::number(sizes.first())));
            return;
        }
        QVERIFY2(sizes.first() >= kBuffer / 8 - 100 && sizes.last() <= kBuffer,
                 qPrintable(QString::number(sizes.first())));
        // Sixteen points in the buffer, none within a record or two of the next.
        for (int i = 1; i < kValues; ++i)
            QVERIFY2(sizes[i] - sizes[i - 1] >= kBuffer / 64, qPrintable(QString::number(i)));
    }
};

QTEST_GUILESS_MAIN(TestGroupFlushes)
#include "tst_groupflushes.moc"
