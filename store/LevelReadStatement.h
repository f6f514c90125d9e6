#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class Engine;

// The rows of one select statement for many entities at once: a level of a walk, a batch of
// the entities a search reads next. The statement is written for one entity, with named
// parameters; the key parameters take each entity's own values (an integer or a text each),
// the others one value for all. The rows come entity after entity, in the order the entities
// were added, and the rows of each entity in the statement's own order, as running it once per
// entity would give them.
//
// On the file engine the statement runs once per entity on the engine's connection, which costs
// no round trip. On a server the whole batch is one statement (the entities bound as arrays
// and joined to the statement, never written into it); a large batch is shared out to several
// connections of the same login that run their shares at the same time, unless the engine's
// connection holds a transaction whose writes only it sees.
class LevelReadStatement
{
public:
    // Raises EDatabaseError when the statement does not prepare or lacks a key parameter.
    LevelReadStatement(Engine& engine, const QString& sql, const QStringList& keyParams);
    ~LevelReadStatement();
    LevelReadStatement(const LevelReadStatement&) = delete;
    LevelReadStatement& operator=(const LevelReadStatement&) = delete;

    // How many connections a batch may be read on at most (1: the engine's only); a share is
    // never smaller than minEntities.
    void SetConnections(int connections, int minEntities = 128);

    // A value of a parameter that is not a key, the same for every entity (name without ':').
    void SetParam(const QString& name, const QVariant& value);

    // The entities of the next run, each with its key values in the order of keyParams.
    void ClearEntities();
    void AddEntity(const QVariant& key1, const QVariant& key2 = QVariant());
    int EntityCount() const;

    // Runs the statement for every entity added; Next() moves to each row in turn.
    void Select();
    bool Next();
    // The entity of the current row: its index among those added.
    int Entity() const;
    // Columns of the current row, 0-based, as the statement gives them.
    QVariant Value(int column) const;
    int Int(int column) const;
    QString Text(int column) const;
    // The text of a column in UTF-8, valid until the next call of Next().
    QByteArrayView Utf8(int column) const;

    // Statements that went to the engine, and the most connections one run used.
    int Statements() const;
    int ConnectionsUsed() const;

    class Runner;

private:
    std::unique_ptr<Runner> m_runner;
};
