// The index that finds a group again by its value's text as written: every text added is found
// with its own item, whatever the hash, and no other text is.
#include "engine/records/RawTextIndex.h"

#include <QTest>
#include <vector>

namespace {

std::size_t SameForAll(QByteArrayView) {
    return 7;
}

// Only the length counts: texts of one length all collide.
std::size_t ByLength(QByteArrayView text) {
    return std::size_t(text.size());
}

} // namespace

using Hash = bw::RawTextIndex<int>::Hash;
Q_DECLARE_METATYPE(Hash)

class TestRawTextIndex final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Texts like values as written, some the start of others and some equal but for one byte,
    // added until the table has grown several times.
    void findsWhatWasAdded_data() {
        QTest::addColumn<Hash>("hash");
        QTest::newRow("the usual hash") << Hash(&bw::RawTextIndex<int>::DefaultHash);
        QTest::newRow("every hash the same") << Hash(&SameForAll);
        QTest::newRow("the same hash for one length") << Hash(&ByLength);
    }
    void findsWhatWasAdded() {
        QFETCH(Hash, hash);
        std::vector<QByteArray> texts;
        for (int i = 0; i < 300; ++i)
            texts.push_back("\"u" + QByteArray::number(i) + '"');
        texts.push_back("\"u1\\u0030\""); // "u10" written another way
        texts.push_back("1");
        texts.push_back("{\"a\":[1,2]}");
        std::vector<int> items(texts.size());
        bw::RawTextIndex<int> index(hash);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            QCOMPARE(index.find(texts[i]), nullptr);
            items[i] = int(i);
            index.insert(texts[i], &items[i]);
        }
        QCOMPARE(index.size(), texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i)
            QCOMPARE(index.find(texts[i]), &items[i]);
        for (const QByteArray& missing :
             {QByteArray("\"u"), QByteArray("\"u300\""), QByteArray(), QByteArray("\"u1"),
              QByteArray("2"), QByteArray("\"U1\"")})
            QCOMPARE(index.find(missing), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestRawTextIndex)
#include "tst_rawtextindex.moc"
