/*
 * Keeps strings with their integers in a hash and makes the sorted order on demand. Changes go to
 * m_index and, when a string is added, mark m_sorted stale; Entries and Strings call sort first,
 * which rebuilds it from the keys.
 */
#include "impact/core/MyStringList.h"

#include "base/QuorvaneErrors.h"

#include <QLocale>
#include <algorithm>

TMyStringList::TMyStringList(Duplicates duplicates) : m_duplicates(duplicates), m_collator(QLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
}

void TMyStringList::Clear()
{
    m_index.clear();
    m_sorted.clear();
    // An empty m_sorted is already the right order for an empty index.
    m_sortedValid = true;
}

bool TMyStringList::Find(const QString& s, int* object) const
{
    const auto it = m_index.constFind(s);
    if (it == m_index.constEnd())
        return false;
    if (object)
        *object = it.value();
    return true;
}

bool TMyStringList::Add(const QString& s, int object)
{
    const auto it = m_index.constFind(s);
    if (it != m_index.constEnd()) {
        if (m_duplicates == Duplicates::Error)
            throw EQuorvaneError(QStringLiteral("String list does not allow duplicates (%1)").arg(s));
        return false;
    }
    m_index.insert(s, object);
    m_sortedValid = false;
    return true;
}

bool TMyStringList::SetObject(const QString& s, int object)
{
    const auto it = m_index.find(s);
    if (it == m_index.end())
        return false;
    // The order stays valid: m_sorted holds texts alone, and Entries fetches the integers from the
    // hash.
    it.value() = object;
    return true;
}

bool TMyStringList::Less(const QString& a, const QString& b) const
{
    const int c = m_collator.compare(a, b);
    // When the collation finds no difference, the plain comparison decides, so different texts
    // never tie and the order does not depend on the hash.
    return c != 0 ? c < 0 : a < b;
}

void TMyStringList::sort() const
{
    if (m_sortedValid)
        return;
    m_sorted = m_index.keys();
    std::sort(m_sorted.begin(), m_sorted.end(),
              [this](const QString& a, const QString& b) { return Less(a, b); });
    m_sortedValid = true;
}

QList<TMyStringList::Entry> TMyStringList::Entries() const
{
    sort();
    QList<Entry> out;
    out.reserve(m_sorted.size());
    for (const QString& s : m_sorted)
        out.append(Entry{s, m_index.value(s)});
    return out;
}

QStringList TMyStringList::Strings() const
{
    sort();
    return m_sorted;
}
