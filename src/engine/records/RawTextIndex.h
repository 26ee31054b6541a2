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
            const Slot& slot = m_slots[at];
            if (!slot.item)
                return nullptr;
            if (slot.hash == hash && textOf(slot) == text)
                return slot.item;
        }
    }

    // Adds text, which is not there yet, for item (not nullptr).
    void insert(QByteArrayView text, Item* item) {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        const std::size_t hash = m_hash(text);
        place(Slot{.hash = hash, .from = m_texts.size(), .size = text.size(), .item = item});
        m_texts.append(text);
        ++m_count;
    }

    std::size_t size() const { return m_count; }
    qsizetype textBytes() const { return m_texts.size(); }

    static std::size_t DefaultHash(QByteArrayView text) { return qHash(text, 0); }

private:
    static constexpr std::size_t kFirstSlots = 64; // a power of two
    struct Slot {
        std::size_t hash = 0;
        qsizetype from = 0; // in m_texts
        qsizetype size = 0;
        Item* item = nullptr; // nullptr: the slot is free
    };

    std::size_t mask() const { return m_slots.size() - 1; }
    QByteArrayView textOf(const Slot& slot) const {
        return QByteArrayView(m_texts.constData() + slot.from, slot.size);
    }

    void place(const Slot& slot) {
        std::size_t at = slot.hash & mask();
        while (m_slots[at].item)
            at = (at + 1) & mask();
        m_slots[at] = slot;
    }

    // At most half the slots are taken, so a search soon meets a free one.
    void grow() {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old)
            if (slot.item)
                place(slot);
    }

    Hash m_hash;
    std::vector<Slot> m_slots;
    QByteArray m_texts;
    std::size_t m_count = 0;
};

} // namespace bw
