#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHashFunctions>
#include <cstdint>
#include <vector>

namespace bw {

// Items found by a short text, the same bytes: an open-addressing table of the texts' hashes,
// the texts themselves side by side in one array. Finding one allocates nothing, which is what
// looking up every record's value needs; items are never removed.
template <typename Item> class RawTextIndex final {
public:
    using Hash = std::size_t (*)(QByteArrayView text);

    // hash: any function of the bytes; a poor one only makes finding slower.
    explicit RawTextIndex(Hash hash = DefaultHash)
        : m_hash(hash)
        , m_slots(kFirstSlots) {}

    // The item of text, or nullptr.
    Item* find(QByteArrayView text) const {
        const std::size_t hash = m_hash(text);
        for (std::size_t at = hash & mask();; at = (at + 1) & mask()) {
            const std::uint64_t slot = m_slots[at];
            if (slot == 0)
                return nullptr;
            if (slot >> 32 == hash >> 32 && textOf(std::uint32_t(slot) - 1) == text)
                return m_entries[std::uint32_t(slot) - 1].item;
        }
    }

    // Adds text, which is not there yet, for item.
    void insert(QByteArrayView text, Item* item) {
        if (2 * (m_entries.size() + 1) > m_slots.size())
            grow();
        m_entries.push_back(Entry{.item = item, .from = m_texts.size()});
        m_texts.append(text);
        place(m_hash(text), std::uint32_t(m_entries.size()));
    }

    std::size_t size() const { return m_entries.size(); }

    static std::size_t DefaultHash(QByteArrayView text) { return qHash(text, 0); }

private:
    static constexpr std::size_t kFirstSlots = 64; // a power of two
    struct Entry {
        Item* item = nullptr;
        qsizetype from = 0; // its text in m_texts, up to the next entry's
    };

    std::size_t mask() const { return m_slots.size() - 1; }
    QByteArrayView textOf(std::uint32_t entry) const {
        const qsizetype from = m_entries[entry].from;
        const qsizetype to =
            entry + 1 < m_entries.size() ? m_entries[entry + 1].from : m_texts.size();
        return QByteArrayView(m_texts.constData() + from, to - from);
    }

    // A slot holds the hash's high half and the entry's number from 1; 0 when free.
    void place(std::size_t hash, std::uint32_t number) {
        std::size_t at = hash & mask();
        while (m_slots[at] != 0)
            at = (at + 1) & mask();
        m_slots[at] = (std::uint64_t(hash >> 32) << 32) | number;
    }

    // At most half the slots are taken, so a search soon meets a free one.
    void grow() {
        const std::size_t slots = m_slots.size() * 2;
        std::vector<std::uint64_t>().swap(m_slots); // the old slots go before the new come
        m_slots.resize(slots);
        for (std::size_t i = 0; i < m_entries.size(); ++i)
            place(m_hash(textOf(std::uint32_t(i))), std::uint32_t(i + 1));
    }

    Hash m_hash;
    // Slots of eight bytes and entries of sixteen: with many values the table stays small.
    std::vector<std::uint64_t> m_slots;
    std::vector<Entry> m_entries;
    QByteArray m_texts;
};

} // namespace bw
