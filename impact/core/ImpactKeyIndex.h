#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

// The entity keys met by a walk (relation code, type code and name; two keys are the same
// exactly when all three are equal, the name compared character by character), each with an
// integer, in a hash table of its own. The names are shared with the caller's strings, so a
// key costs a few words and no text of its own; with the keys kept by their owner (KeyOf),
// a key costs the index 8 bytes a slot and nothing else.
class TImpactKeyIndex
{
public:
    // The key of an integer, for an index whose keys stay with their owner.
    class KeyOf
    {
    public:
        virtual ~KeyOf() = default;
        virtual void Key(int object, int* relation, int* type, QStringView* name) const = 0;
    };
    // keys: where the key of an added integer (0 or more) is read from (nullptr: the index
    // keeps the keys); the owner keeps it as it was added while the integer is in the index.
    explicit TImpactKeyIndex(const KeyOf* keys = nullptr) : m_keys(keys) {}

    void Clear();
    int Count() const { return m_count; }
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
        int32_t entry; // entry index + 1 (with m_keys: the integer + 1), 0 for a free slot
        uint32_t hash; // the entry's, so that a search reads only entries whose hash matches
    };
    const KeyOf* m_keys;
    int m_count = 0;
    std::vector<Entry> m_entries; // without m_keys
    std::vector<Slot> m_slots;    // a power of two long
    bool matches(const Slot& slot, int relation, int type, QStringView name) const;
};
