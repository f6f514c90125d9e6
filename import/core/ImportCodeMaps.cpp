/*
 * Keeps the import's names and codes in memory. Names are folded to upper case before each hash
 * probe, and a relation/base-type pair is held as word and number, so the text key and the
 * two-argument calls reach the same set entry.
 */
#include "import/core/ImportCodeMaps.h"

void CodeMap::Clear()
{
    m_codes.clear();
    m_names.clear();
    m_maxCode = 0;
}

QString CodeMap::Key(const QString& name)
{
    return name.toUpper();
}

bool CodeMap::Add(const QString& name, int code)
{
    // Noted before the duplicate test, so a second row of a known name still counts: CALL with 1,
    // then call with 7, leaves the code at 1 and makes NextCode 8.
    NoteCode(code);
    const QString key = Key(name);
    if (m_codes.contains(key))
        return false;
    m_codes.insert(key, code);
    m_names.append(name);
    return true;
}

int CodeMap::CodeOf(const QString& name) const
{
    return m_codes.value(Key(name), -1);
}

void ImportCodeMaps::Clear()
{
    types.Clear();
    relations.Clear();
    m_relationTypes.clear();
}

QString ImportCodeMaps::RelationTypeKey(const QString& relationWord, int baseTypeCode)
{
    return QString::asprintf("%s+%4.4d", relationWord.toUtf8().constData(), baseTypeCode);
}

QPair<QString, int> ImportCodeMaps::SplitKey(const QString& key)
{
    // Splits at the last plus, so the word may hold one itself: "A+B+0003" gives "A+B" and 3.
    const qsizetype plus = key.lastIndexOf(QLatin1Char('+'));
    return {key.left(plus).toUpper(), key.mid(plus + 1).toInt()};
}

bool ImportCodeMaps::HasRelationTypeKey(const QString& key) const
{
    return m_relationTypes.contains(SplitKey(key));
}

void ImportCodeMaps::AddRelationTypeKey(const QString& key)
{
    m_relationTypes.insert(SplitKey(key));
}

bool ImportCodeMaps::HasRelationType(const QString& relationWord, int baseTypeCode) const
{
    return m_relationTypes.contains({relationWord.toUpper(), baseTypeCode});
}

void ImportCodeMaps::AddRelationType(const QString& relationWord, int baseTypeCode)
{
    m_relationTypes.insert({relationWord.toUpper(), baseTypeCode});
}
