#include "impact/core/ImpactKeyIndex.h"

#include <QHash>

void TImpactKeyIndex::Clear()
{
    m_entries.clear();
    m_slots.clear();
}

uint32_t TImpactKeyIndex::hashOf(int relation, int type, QStringView name)
{
    const size_t h =
        qHash(name, static_cast<size_t>(relation) * 0x9E3779B97F4A7C15ull + static_cast<size_t>(type));
    return static_cast<uint32_t>(h ^ (h >> 32));
}

int TImpactKeyIndex::Find(int relation, int type, QStringView name) const
{
    if (m_slots.empty())
        return -1;
    const uint32_t hash = hashOf(relation, type, name);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const int32_t slot = m_slots[i];
        if (slot == 0)
            return -1;
        const Entry& e = m_entries[static_cast<size_t>(slot - 1)];
        if (e.hash == hash && e.relation == relation && e.type == type && QStringView(e.name) == name)
            return e.object;
    }
}

void TImpactKeyIndex::grow()
{
    const size_t size = m_slots.empty() ? 64 : m_slots.size() * 2;
    m_slots.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t k = 0; k < m_entries.size(); ++k) {
        size_t i = m_entries[k].hash & mask;
        while (m_slots[i] != 0)
            i = (i + 1) & mask;
        m_slots[i] = static_cast<int32_t>(k + 1);
    }
}

void TImpactKeyIndex::Add(int relation, int type, const QString& name, int object)
{
    // At most half of the slots are in use, so that a search ends soon at a free one.
    if (2 * (m_entries.size() + 1) > m_slots.size())
        grow();
    const uint32_t hash = hashOf(relation, type, name);
    m_entries.push_back(Entry{name, relation, type, object, hash});
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i] != 0)
        i = (i + 1) & mask;
    m_slots[i] = static_cast<int32_t>(m_entries.size());
}
