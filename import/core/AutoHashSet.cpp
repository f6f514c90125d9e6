/*
 * Stores digests in a table that is searched slot by slot from a start computed from the digest.
 * Insert and Contains share find, which ends at the digest or at the first empty slot; growing
 * beyond three quarters full ensures that there is one.
 */
#include "import/core/AutoHashSet.h"

namespace {

// Slots for this many entries at a load of at most three quarters, a power of two.
size_t SlotsFor(size_t entries)
{
    size_t count = 16;
    // 100 entries get 256 slots, because 128 slots take only 96.
    while (count - count / 4 < entries)
        count *= 2;
    return count;
}

} // namespace

AutoHashSet::AutoHashSet(size_t expected) : m_slots(SlotsFor(expected), Slot{0, 0})
{
    m_mask = m_slots.size() - 1;
}

size_t AutoHashSet::find(quint64 high, quint64 low) const
{
    // The mask replaces a modulo, which works only while the slot count is a power of two.
    size_t i = size_t(high ^ (low >> 7)) & m_mask;
    for (;;) {
        const Slot& s = m_slots[i];
        if ((s.high == high && s.low == low) || (s.high == 0 && s.low == 0))
            return i;
        i = (i + 1) & m_mask;
    }
}

bool AutoHashSet::Contains(quint64 high, quint64 low) const
{
    if (high == 0 && low == 0)
        return m_zero;
    const Slot& s = m_slots[find(high, low)];
    return s.high != 0 || s.low != 0;
}

bool AutoHashSet::Insert(quint64 high, quint64 low)
{
    if (high == 0 && low == 0) {
        const bool added = !m_zero;
        m_zero = true;
        m_size += added ? 1 : 0;
        return added;
    }
    Slot& s = m_slots[find(high, low)];
    if (s.high != 0 || s.low != 0)
        return false;
    s = Slot{high, low};
    // With 16 slots the thirteenth entry doubles the table. Growing replaces the slots, so s must
    // not be used afterwards.
    if (++m_size > m_slots.size() - m_slots.size() / 4)
        grow();
    return true;
}

void AutoHashSet::grow()
{
    std::vector<Slot> old(m_slots.size() * 2, Slot{0, 0});
    old.swap(m_slots);
    // find uses both the new table and the new mask, so both are in place before the entries are
    // put back; their positions depend on the mask.
    m_mask = m_slots.size() - 1;
    for (const Slot& s : old)
        if (s.high != 0 || s.low != 0)
            m_slots[find(s.high, s.low)] = s;
}

bool AutoHashSet::FromHex(QByteArrayView hex, quint64& high, quint64& low)
{
    if (hex.size() != 32)
        return false;
    quint64 half[2] = {0, 0};
    for (qsizetype k = 0; k < 32; ++k) {
        const char c = hex[k];
        quint64 digit;
        if (c >= '0' && c <= '9')
            digit = quint64(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = quint64(c - 'a' + 10);
        else
            return false;
        // The first 16 digits fill the high number and the last 16 the low one, most significant
        // digit first.
        half[k / 16] = (half[k / 16] << 4) | digit;
    }
    // Written only once all digits have passed, so a failed call leaves the caller's numbers
    // untouched.
    high = half[0];
    low = half[1];
    return true;
}
