/*
 * Keeps the strings in a map whose key pairs the collation sort key with the text itself. Every
 * lookup builds the same kind of key, and the lists handed out need no sorting because the map is
 * already in order.
 */
#include "MyStringList.h"

#include "QuorvaneErrors.h"

#include <QLocale>

TMyStringList::TMyStringList(Duplicates duplicates) : m_duplicates(duplicates), m_collator(QLocale())
{
    // Set before the first key is made, since sort keys are comparable only when made under the
    // same collator settings.
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
}

bool TMyStringList::Find(const QString& s, int* object) const
{
    const auto it = m_entries.find(keyOf(s));
    if (it == m_entries.end())
        return false;
    // When s is missing, *object keeps the value it had.
    if (object)
        *object = it->second;
    return true;
}

bool TMyStringList::Add(const QString& s, int object)
{
    const auto [it, added] = m_entries.emplace(keyOf(s), object);
    Q_UNUSED(it);
    if (!added && m_duplicates == Duplicates::Error)
        throw EQuorvaneError(QStringLiteral("String list does not allow duplicates (%1)").arg(s));
    return added;
}

bool TMyStringList::SetObject(const QString& s, int object)
{
    const auto it = m_entries.find(keyOf(s));
    if (it == m_entries.end())
        return false;
    // The integer is not part of the key, so changing it in place cannot disturb the order.
    it->second = object;
    return true;
}

QList<TMyStringList::Entry> TMyStringList::Entries() const
{
    QList<Entry> out;
    out.reserve(Count());
    for (const auto& [key, object] : m_entries)
        out.append(Entry{key.text, object});
    return out;
}

QStringList TMyStringList::Strings() const
{
    QStringList out;
    out.reserve(Count());
    for (const auto& [key, object] : m_entries)
        out.append(key.text);
    return out;
}
