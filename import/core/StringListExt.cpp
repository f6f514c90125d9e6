/*
 * Keeps a list of strings, many of them read as name=value, in one of three orders: as added, by
 * whole entry, or by the name before the first equals sign. One case-insensitive collator decides
 * both order and equality, so the sorts and the binary searches agree. Turning one sorting on
 * turns the other off, and Add then places each entry by the active order. Name lookup halves the
 * list only when it is sorted by name, and otherwise scans it.
 */
#include "import/core/StringListExt.h"

#include "base/QuorvaneErrors.h"

#include <algorithm>

TstringListExt::TstringListExt()
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

// An entry without an equals sign is all name.
QString TstringListExt::NameOf(const QString& entry)
{
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.left(eq);
}

QString TstringListExt::ValueFromIndex(int i) const
{
    // The index must be in range; at() does not tolerate a bad one.
    const QString& entry = m_entries.at(i);
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    // Only the first equals sign splits, so "a=b=c" gives the value "b=c".
    return eq < 0 ? QString() : entry.mid(eq + 1);
}

QString TstringListExt::Values(const QString& name) const
{
    const int i = IndexOfName(name);
    // An empty result can mean no such name, no equals sign or an empty value; IndexOfName tells
    // the first case apart.
    return i < 0 ? QString() : ValueFromIndex(i);
}

int TstringListExt::CompareNames(const QString& a, const QString& b) const
{
    return m_collator.compare(a, b);
}

int TstringListExt::LowerBound(const QString& name) const
{
    int lo = 0;
    int hi = m_entries.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareNames(NameOf(m_entries.at(mid)), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The index just past the last entry of that name. For names a, b, b, c and name b this gives 3,
// where LowerBound gives 1.
int TstringListExt::UpperBound(const QString& name) const
{
    int lo = 0;
    int hi = m_entries.size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareNames(NameOf(m_entries.at(mid)), name) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int TstringListExt::Add(const QString& entry)
{
    if (m_sortedByName) {
        const QString name = NameOf(entry);
        const int at = UpperBound(name);
        // Equal names are adjacent, so the entry before the insertion point shows whether the name
        // is present.
        if (at > 0 && CompareNames(NameOf(m_entries.at(at - 1)), name) == 0) {
            // The new entry is dropped, its value too, and the index of the first entry of that
            // name is returned.
            if (m_duplicates == dupIgnore)
                return LowerBound(name);
            if (m_duplicates == dupError)
                throw EQuorvaneError(QStringLiteral("List does not allow duplicates (%1)").arg(name));
        }
        m_entries.insert(at, entry);
        return at;
    }
    if (m_sorted) {
        const auto it = std::upper_bound(
            m_entries.begin(), m_entries.end(), entry,
            [this](const QString& a, const QString& b) { return m_collator.compare(a, b) < 0; });
        const int at = int(it - m_entries.begin());
        if (at > 0 && m_collator.compare(m_entries.at(at - 1), entry) == 0) {
            if (m_duplicates == dupIgnore)
                return at - 1;
            if (m_duplicates == dupError)
                throw EQuorvaneError(QStringLiteral("List does not allow duplicates (%1)").arg(entry));
        }
        // Inserting after the equal entries keeps them in the order added.
        m_entries.insert(at, entry);
        return at;
    }
    m_entries.append(entry);
    return m_entries.size() - 1;
}

void TstringListExt::Delete(int i)
{
    m_entries.removeAt(i);
}

void TstringListExt::Clear()
{
    m_entries.clear();
}

void TstringListExt::SetSorted(bool on)
{
    if (on == m_sorted)
        return;
    m_sorted = on;
    // Duplicates already in the list stay, since the duplicate setting is applied only in Add.
    if (on) {
        m_sortedByName = false;
        std::stable_sort(m_entries.begin(), m_entries.end(),
                         [this](const QString& a, const QString& b) { return m_collator.compare(a, b) < 0; });
    }
}

void TstringListExt::SetSortedByName(bool on)
{
    if (on == m_sortedByName)
        return;
    m_sortedByName = on;
    m_sorted = false;
    if (on) {
        // Stable, so entries of one name keep the order in which they were added.
        std::stable_sort(m_entries.begin(), m_entries.end(), [this](const QString& a, const QString& b) {
            return CompareNames(NameOf(a), NameOf(b)) < 0;
        });
    }
}

int TstringListExt::IndexOfName(const QString& name) const
{
    if (!m_sortedByName) {
        for (int i = 0; i < m_entries.size(); ++i)
            if (CompareNames(NameOf(m_entries.at(i)), name) == 0)
                return i;
        return -1;
    }
    // Halving to the first entry that is not below name: with duplicates this is the first
    // entry of that name, as the search without ordering would find.
    const int at = LowerBound(name);
    if (at < m_entries.size() && CompareNames(NameOf(m_entries.at(at)), name) == 0)
        return at;
    return -1;
}
