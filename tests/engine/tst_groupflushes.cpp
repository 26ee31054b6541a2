// The groups' flushes: small where a group's bytes are written later, on another thread, which
// gathers them; a full buffer where they are written at once, each write a call to the system.
#include "RecordTestSupport.h"

#include <QMap>
#include <QTest>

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
    // Each group's first write is its buffer, flushed once the next record does not fit: a
    // record short of the buffer's size, which is small only where the bytes are written later.
    void firstFlushes_data() {
        QTest::addColumn<bool>("later");
        QTest::addColumn<qint64>("buffer");
        QTest::newRow("written later") << true << qint64(bw::RecordGroups::kLaterPieceBuffer);
        QTest::newRow("written at once") << false << qint64(bw::RecordGroups::kPieceBuffer);
    }
    void firstFlushes() {
        QFETCH(bool, later);
        QFETCH(qint64, buffer);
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
        for (const qint64 size : sink.sizes)
            QVERIFY2(size > buffer - 100 && size <= buffer, qPrintable(QString::number(size)));
    }
};

QTEST_GUILESS_MAIN(TestGroupFlushes)
#include "tst_groupflushes.moc"
