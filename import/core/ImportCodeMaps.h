#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// A list of short names with their codes, looked up without regard to letter case; one entry
// per distinct name, the first code met wins. New words get the number of entries plus one.
// Lookups are hash probes, so a map of many thousand words costs nothing per record.
class CodeMap
{
public:
    void Clear();
    // Adds the entry unless the name is there already; returns true when it was added.
    bool Add(const QString& name, int code);
    // The code of the name, or -1.
    int CodeOf(const QString& name) const;
    bool Contains(const QString& name) const { return m_codes.contains(Key(name)); }
    int Count() const { return int(m_names.size()); }
    // The code the next new word gets: the number of entries plus one, or one above the
    // highest code seen when the stored codes have gaps, so that a new word never takes a
    // code another word already has.
    int NextCode() const { return qMax(Count(), m_maxCode) + 1; }
    // Records a code that is in use without adding an entry (a second row of a known name).
    void NoteCode(int code) { m_maxCode = qMax(m_maxCode, code); }
    const QList<QString>& Names() const { return m_names; }

private:
    static QString Key(const QString& name);
    QHash<QString, int> m_codes;
    QList<QString> m_names;
    int m_maxCode = 0;
};

// The import's three maps: type words, relation words, and the relation/base-type pairs that
// have a Relations_LDB row ("CALL+0003"). Loaded once when the content window is shown and
// extended in memory as new words appear.
class ImportCodeMaps
{
public:
    CodeMap types;
    CodeMap relations;

    void Clear();
    // "CALL+0003": the key of a relation word with a base type code.
    static QString RelationTypeKey(const QString& relationWord, int baseTypeCode);
    bool HasRelationTypeKey(const QString& key) const;
    void AddRelationTypeKey(const QString& key);
    // The same without building the key text (the import's path).
    bool HasRelationType(const QString& relationWord, int baseTypeCode) const;
    void AddRelationType(const QString& relationWord, int baseTypeCode);
    int RelationTypeKeyCount() const { return int(m_relationTypes.size()); }

private:
    static QPair<QString, int> SplitKey(const QString& key);
    QSet<QPair<QString, int>> m_relationTypes; // upper-cased word, base type code
};
