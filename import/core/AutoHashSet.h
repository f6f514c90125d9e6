#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <vector>

// A set of AutoHashes as the two numbers of their 16-byte digests, in one open-addressed table:
// 16 bytes a slot, no allocation per entry. MD5 digests are evenly spread, so the high number
// places an entry without hashing it again.
class AutoHashSet
{
public:
    // Room for this many entries before the table grows.
    explicit AutoHashSet(size_t expected = 0);

    // True when the digest was not in the set; it is from now on.
    bool Insert(quint64 high, quint64 low);
    bool Contains(quint64 high, quint64 low) const;
    // Asks the processor for the slot a digest starts at, so that a look-up a few rows later
    // does not wait for memory.
    void Prefetch(quint64 high, quint64 low) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[size_t(high ^ (low >> 7)) & m_mask]);
    }
    size_t Size() const { return m_size; }
    // The bytes the table takes.
    size_t Bytes() const { return m_slots.size() * sizeof(Slot); }

    // The two numbers of an AutoHash as stored: 32 lower-case hexadecimal digits. False for
    // any other text, which no AutoHash the import makes can equal.
    static bool FromHex(QByteArrayView hex, quint64& high, quint64& low);

private:
    struct Slot
    {
        quint64 high;
        quint64 low;
    };
    size_t find(quint64 high, quint64 low) const; // the slot holding it, or the empty one to take
    void grow();

    // An all-zero slot is empty; the all-zero digest is kept apart.
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_size = 0;
    bool m_zero = false;
};
