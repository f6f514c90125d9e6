#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>
#include <map>

// A sorted list of strings, each carrying an integer, ordered by the user's locale collation
// with case counting: strings that differ only in case are different entries. Lookups and
// additions are logarithmic. Strings the collation holds equal but that differ in their
// characters stay apart (ordered by their code points), so two entries are the same exactly
// when their texts are equal.
class TMyStringList
{
public:
    enum class Duplicates { Ignore, Error };

    explicit TMyStringList(Duplicates duplicates = Duplicates::Error);

    Duplicates DuplicateMode() const { return m_duplicates; }
    void Clear() { m_entries.clear(); }
    int Count() const { return static_cast<int>(m_entries.size()); }

    // True when s is in the list; its integer goes to *object.
    bool Find(const QString& s, int* object = nullptr) const;
    // Adds s with its integer. An existing s is left as it is (Ignore, returns false) or
    // refused with EQuorvaneError (Error).
    bool Add(const QString& s, int object = 0);
    // Sets the integer of an existing entry; false when s is not in the list.
    bool SetObject(const QString& s, int object);

    struct Entry
    {
        QString text;
        int object;
    };
    // The entries in sorted order.
    QList<Entry> Entries() const;
    QStringList Strings() const;

private:
    struct Key
    {
        QCollatorSortKey sortKey;
        QString text;
    };
    struct Less
    {
        bool operator()(const Key& a, const Key& b) const
        {
            const int c = a.sortKey.compare(b.sortKey);
            return c != 0 ? c < 0 : a.text < b.text;
        }
    };
    Key keyOf(const QString& s) const { return Key{m_collator.sortKey(s), s}; }

    Duplicates m_duplicates;
    QCollator m_collator;
    std::map<Key, int, Less> m_entries;
};
