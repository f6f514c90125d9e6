#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class ProgressSink;
class TDM_BDE;

// The data ownership table: every field (DATA) and structure (STRU) that a structure OWNS,
// except those named FILLER, with the chain of structures above it and the copy books or
// modules that own the top structure and the first structure below it that has such owners.
// The three working lists are read once, sorted by name once and searched by halving, so the
// table of n OWNS rows takes n log n, not a statement per line.
class DataOwnershipTable
{
public:
    // The codes the table works on, found by their short names.
    struct Codes
    {
        int owns = 0;
        int data = 0;
        int stru = 0;
    };

    DataOwnershipTable(TDM_BDE& dm, ProgressSink& progress);

    static QString Header();
    // The warning when one of the three codes is missing.
    static QString MissingCodesMessage();
    // OWNS among the relations, DATA and STRU among the types (short names compared without
    // case); none when one of them is missing.
    std::optional<Codes> FindCodes();

    // The header and one line per owned field or structure, in the order of the owners' names.
    // An owner list longer than limit is cut to limit entries with a note. A break requested
    // on the progress sink ends it with ESilentAbort.
    QStringList Build(const Codes& codes, int limit);

    // "First / ... / Last" of at most limit values, with the note when there are more.
    static QString OwnerList(const QString& head, const QStringList& values, int limit);

private:
    // A name = value list sorted by name (stably: entries of one name keep the order read).
    class SortedPairs
    {
    public:
        void Add(const QString& name, const QString& value) { m_entries.push_back({name, value}); }
        void Sort();
        // The values of the entries named name (names compared exactly), in list order.
        QStringList Values(const QString& name) const;
        // The value of the first entry named name, or none.
        std::optional<QString> First(const QString& name) const;
        int Count() const { return static_cast<int>(m_entries.size()); }
        const QString& Name(int i) const { return m_entries[static_cast<size_t>(i)].first; }
        const QString& Value(int i) const { return m_entries[static_cast<size_t>(i)].second; }

    private:
        std::pair<size_t, size_t> range(const QString& name) const;
        std::vector<std::pair<QString, QString>> m_entries;
    };

    void readParents(const Codes& codes, SortedPairs& parents);
    void buildChains(const SortedPairs& parents, SortedPairs& chains);
    void readOwners(const Codes& codes, SortedPairs& owners);
    // The chain of structures above name, each followed by " / "; a structure met twice ends it.
    QString chainAbove(const QString& name, const SortedPairs& parents, QHash<QString, QString>& memo);

    TDM_BDE& m_dm;
    ProgressSink& m_progress;
};
