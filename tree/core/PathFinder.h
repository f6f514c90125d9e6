#pragma once

#include "tree/core/RelationTree.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <utility>
#include <vector>

class Engine;
class ProgressSink;
class TDM_BDE;

// One chain of forward relation rows from the start entity to the target entity: the first
// row's source is the start, each row's target is the next row's source, the last row's
// target is the target.
using TChain = std::vector<TRelationRow>;

// What a search found.
struct TPathResult
{
    int Distance = -1;          // relations along each chain; -1: no chain within the limits
    std::vector<TChain> Chains; // in order; the first one only unless every chain was asked
    quint64 Total = 0;          // shortest chains there are (at most the largest quint64)
    bool Cut = false;           // more shortest chains than ChainLimit: the first ones are listed
    int ForwardVisited = 0;     // entities reached from the start
    int BackwardVisited = 0;    // entities reaching the target
    int EntitiesRead = 0;       // entities whose rows were read, one statement each
    int Estimates = 0;          // statements counting the rows of an entity, to choose a side

    bool Found() const { return Distance >= 0; }
};

// The shortest chains of forward relations from one entity to another, at most MaxDepth
// relations long, over the relation table's name indexes: a breadth-first search forwards from
// the start and backwards from the target, one level at a time, until the two meet. The level
// read next is the one of the side whose frontier has fewer rows to read (counted, up to a cap,
// for a sample of its entities), so that a target many rows refer to is not read backwards
// while a few rows forwards reach it. Each side keeps the entities it reached in a hash with their
// distance and the rows that reached them at that distance, so every shortest chain can be
// read back through the meeting entities. Relations restricts the relation kinds followed,
// Types the types of every entity along a chain, the two ends included (empty: all).
//
// Chains are told apart by their entities and relations: of several rows of one relation
// between the same two entities a chain takes the first (by AutoKey). Chains are ordered by
// their entities, step by step (type long name, then name, both compared by their characters'
// codes, then type code); chains through the same entities by their relations (long name,
// then code). A start equal to the target looks for the shortest cycle through it.
//
// Each entity read is a step of the progress sink, which may stop the search by raising
// ESilentAbort; the caller hides the progress. Database errors raise EDatabaseError.
class TPathFinder
{
public:
    static constexpr int DefaultMaxDepth = 10;
    static constexpr int DefaultChainLimit = 1000;

    TPathFinder(TDM_BDE& dm, ProgressSink& progress);

    int MaxDepth = DefaultMaxDepth;
    QList<qint32> Relations; // relation codes followed; empty: every relation
    QList<qint32> Types;     // entity types allowed along a chain; empty: every type
    bool AllChains = false;  // every shortest chain (up to ChainLimit), else the first one
    int ChainLimit = DefaultChainLimit;

    TPathResult Find(qint32 fromType, const QString& fromName, qint32 toType, const QString& toName);

    // "No chain from <type> <name> to <type> <name> within <n> relations", with type long names.
    QString NoChainMessage(qint32 fromType, const QString& fromName, qint32 toType,
                           const QString& toName) const;
    // The warning of a result whose chains were cut to ChainLimit.
    static QString CutMessage(const TPathResult& result);
    // The chains as CSV: "Path;Distance;Relation;EntityType;EntityName", then per chain (numbered
    // from 1) its start at distance 0 with an empty relation and one line per row, with long
    // names; CR LF lines.
    QString CsvText(const TPathResult& result) const;

    // The choices of the target window: the types that are the target of some row (long name,
    // code), by long name; the names of one type as a target, in order.
    static QList<std::pair<QString, QString>> TargetTypes(Engine& engine);
    static QStringList TargetNames(Engine& engine, qint32 type);

private:
    class Search;

    TDM_BDE& m_dm;
    ProgressSink& m_progress;
};
