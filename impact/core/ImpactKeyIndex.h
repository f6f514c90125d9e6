#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

// The entity keys met by a walk (relation code, type code and name; two keys are the same
// exactly when all three are equal, the name compared character by character), each with an
// integer, in a hash table of its own. The names are shared with the caller's strings, so a
// key costs a few words and no text of its own.
class TImpactKeyIndex
{
public:
    void Clear();
    int Count() const { return static_cast<int>(m_entries.size()); }
    // The integer of the key, or -1 when the key is not in the index.
    int Find(int relation, int type, QStringView name) const;
    // Adds a key that is not in the index yet.
    void Add(int relation, int type, const QString& name, int object);

private:
    struct Entry
    {
        QString name;
        int relation;
        int type;
        int object;
    };
    static uint32_t hashOf(int relation, int type, QStringView name);
    void grow();

    struct Slot
    {
        int32_t entry; // entry index + 1, 0 for a free slot
        uint32_t hash; // the entry's, so that a search reads only entries whose hash matches
    };
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots; // a power of two long
};
