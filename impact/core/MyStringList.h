#pragma once

#include <QCollator>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A sorted list of strings, each carrying an integer, ordered by the user's locale collation
// with case counting: strings that differ only in case are different entries. Strings the
// collation holds equal but that differ in their characters stay apart (ordered by their code
// points), so two entries are the same exactly when their texts are equal.
//
// Lookups and additions go through a hash (constant time); the order is made when the
// entries are read in order, once after each change, so that a list that is only searched,
// as the walk's key lists are, never pays for sorting.
class TMyStringList
{
public:
    enum class Duplicates
    {
        Ignore,
        Error
    };

    explicit TMyStringList(Duplicates duplicates = Duplicates::Error);

    Duplicates DuplicateMode() const { return m_duplicates; }
    void Clear();
    int Count() const { return static_cast<int>(m_index.size()); }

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
    // Whether a comes before b in the list's order.
    bool Less(const QString& a, const QString& b) const;

private:
    void sort() const;

    Duplicates m_duplicates;
    QCollator m_collator;
    QHash<QString, int> m_index;
    mutable QStringList m_sorted; // valid while m_sortedValid
    mutable bool m_sortedValid = true;
};
