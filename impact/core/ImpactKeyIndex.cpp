/*
 * An open-addressing hash table with linear probing that maps a relation, type and name to an
 * integer. Find and Add start at the slot the hash gives and step forward; a free slot ends the
 * search, so Add calls grow before the table gets too full. Keys are not removed singly, which
 * keeps the runs of used slots unbroken.
 */
#include "impact/core/ImpactKeyIndex.h"

#include <QHash>

void TImpactKeyIndex::Clear()
{
    m_entries.clear();
    m_slots.clear();
    m_count = 0;
}

uint32_t TImpactKeyIndex::hashOf(int relation, int type, QStringView name)
{
    const size_t h =
        qHash(name, static_cast<size_t>(relation) * 0x9E3779B97F4A7C15ull + static_cast<size_t>(type));
    // Folds the upper half in, since the slot is later taken from the low bits.
    return static_cast<uint32_t>(h ^ (h >> 32));
}

int TImpactKeyIndex::Find(int relation, int type, QStringView name) const
{
    if (m_slots.empty())
        return -1;
    const uint32_t hash = hashOf(relation, type, name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot slot = m_slots[i];
        if (slot.entry == 0)
            return -1;
        if (slot.hash == hash && matches(slot, relation, type, name))
            return m_keys ? slot.entry - 1 : m_entries[static_cast<size_t>(slot.entry - 1)].object;
    }
}

bool TImpactKeyIndex::matches(const Slot& slot, int relation, int type, QStringView name) const
{
    if (m_keys) {
        int r = 0, t = 0;
        QStringView n;
        m_keys->Key(slot.entry - 1, &r, &t, &n);
        return r == relation && t == type && n == name;
    }
    const Entry& e = m_entries[static_cast<size_t>(slot.entry - 1)];
    return e.relation == relation && e.type == type && QStringView(e.name) == name;
}

void TImpactKeyIndex::grow()
{
    // For example, 32 keys fill half of 64 slots; for the 33rd, 2 * 33 = 66 exceeds 64 and the
    // table doubles to 128. The stored hashes place the slots anew, so no key is read.
    const size_t size = m_slots.empty() ? 64 : m_slots.size() * 2;
    std::vector<Slot> old(size, Slot{0, 0});
    old.swap(m_slots);
    const size_t mask = size - 1;
    for (const Slot& slot : old) {
        if (slot.entry == 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].entry != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void TImpactKeyIndex::Add(int relation, int type, const QString& name, int object)
{
    // At most half of the slots are in use, so that a search ends soon at a free one.
    if (2 * (static_cast<size_t>(m_count) + 1) > m_slots.size())
        grow();
    // With m_keys the name serves just for this hash, so it must equal the one the owner's Key
    // gives.
    const uint32_t hash = hashOf(relation, type, name);
    // A slot holds the integer itself when the owner keeps the keys, else its entry.
    int32_t entry = object + 1;
    if (!m_keys) {
        m_entries.push_back(Entry{name, relation, type, object});
        entry = static_cast<int32_t>(m_entries.size());
    }
    ++m_count;
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].entry != 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{entry, hash};
}
