#pragma once

#include <QHash>
#include <QString>
#include <memory>

class Engine;
class PreparedStatement;

// Repositories for the impact tests and benchmark, made from the schema and filled through
// the engine adapter with one prepared insert in one transaction.
class RepositoryMaker
{
public:
    // Creates the six tables, the indexes of the relation table and the version row.
    static void Make(Engine& engine);

    explicit RepositoryMaker(Engine& engine);
    ~RepositoryMaker();

    // Codes for type and relation words: known ones keep theirs, new ones get the next code
    // and a code table row (long name = the word in lower case, reverse = that + " by").
    int TypeCode(const QString& word);
    int RelationCode(const QString& word, int baseType);
    // Stores one relation row by its words.
    void Add(const QString& sourceType, const QString& sourceName, const QString& relation,
             const QString& targetType, const QString& targetName, const QString& description = QString());
    // Reads a relation file ("TYPE;Base;REL;TYPE;Target;Descr" lines); returns rows stored.
    int LoadFile(const QString& path);
    void Commit();

private:
    Engine& m_engine;
    std::unique_ptr<PreparedStatement> m_insert;
    QHash<QString, int> m_types;
    QHash<QString, int> m_relations;     // word -> code
    QHash<QString, bool> m_relationRows; // "code;type" -> row written
    int m_rows = 0;
};
