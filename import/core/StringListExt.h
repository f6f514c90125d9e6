#pragma once

#include <QCollator>
#include <QString>
#include <QStringList>

// A list of name=value texts. It can be kept ordered by the name part, and is then searched
// by halving. The name of an entry is the text before its first "="; an entry without "="
// is all name. Names are compared without regard to letter case, by the user's locale.
class TstringListExt
{
public:
    // What Add does, in either ordering, with an entry already present (by name when ordered
    // by name). Unordered, Add always appends. The owner allows duplicates with dupAccept.
    enum TDuplicates
    {
        dupIgnore,
        dupAccept,
        dupError
    };

    TstringListExt();

    int Count() const { return m_entries.size(); }
    const QString& operator[](int i) const { return m_entries.at(i); }
    const QStringList& Strings() const { return m_entries; }
    QString Names(int i) const { return NameOf(m_entries.at(i)); }
    QString ValueFromIndex(int i) const;
    // The value of the first entry named name; empty when there is none.
    QString Values(const QString& name) const;

    // Appends; in name order the entry goes behind the last entry of an equal name, and
    // Duplicates decides what happens when one exists. Returns the entry's index, or the
    // index of the entry already present (dupIgnore).
    int Add(const QString& entry);
    void Delete(int i);
    void Clear();

    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates d) { m_duplicates = d; }

    // The list's own ordering by the whole text (off while the list is ordered by name).
    bool Sorted() const { return m_sorted; }
    void SetSorted(bool on);

    bool SortedByName() const { return m_sortedByName; }
    void SetSortedByName(bool on);

    // The index of the first entry whose name equals name (ignoring case), -1 when absent.
    int IndexOfName(const QString& name) const;

    static QString NameOf(const QString& entry);

private:
    int CompareNames(const QString& a, const QString& b) const;
    // First index whose name is not below name.
    int LowerBound(const QString& name) const;
    int UpperBound(const QString& name) const;

    QStringList m_entries;
    QCollator m_collator;
    TDuplicates m_duplicates = dupIgnore;
    bool m_sorted = false;
    bool m_sortedByName = false;
};
