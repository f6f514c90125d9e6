#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ProgressSink;

// One relation as the words of a relation file give it (UTF-8): the type and relation short
// names and the names whole, never the codes of one repository.
struct DiffRelation
{
    QByteArray sourceName;
    QByteArray sourceType;
    QByteArray relation;
    QByteArray targetType;
    QByteArray targetName;
    QByteArray description;
};

// The order of the walks: source name, source type, relation, target type, target name, each
// compared by its bytes. Negative, zero or positive.
int CompareRelationKeys(const DiffRelation& a, const DiffRelation& b);

// An entity by its type word and name.
struct DiffEntity
{
    QByteArray type;
    QByteArray name;
    bool operator==(const DiffEntity& o) const { return type == o.type && name == o.name; }
};
size_t qHash(const DiffEntity& e, size_t seed = 0);

// One side of a comparison: the relations of a repository (a directory or a server URL) or of
// a relation file, walked once in the order of CompareRelationKeys, each relation once.
class RelationSide
{
public:
    virtual ~RelationSide();
    // A repository for a directory or a URL, else a relation file. Raises EQuorvaneError naming
    // the input when it cannot be read.
    static std::unique_ptr<RelationSide> Open(const QString& given);

    // The next relation in order; false after the last. Restart() walks again from the first.
    virtual bool Next(DiffRelation& r) = 0;
    virtual void Restart() = 0;
    // Calls found with the source of every relation whose target is one of targets.
    virtual void ReachBack(const QSet<DiffEntity>& targets,
                           const std::function<void(const DiffEntity&)>& found) = 0;
    // How many characters a description keeps when stored here (0: whole), so that a file's
    // description is compared as a repository would hold it.
    virtual int DescriptionWidth() const { return 0; }
};

// The relations added, removed and whose description changed between two sides, by a merge of
// their ordered walks: only the differences are held, never either side.
class RelationDiff
{
public:
    enum class Change
    {
        Added,
        Removed,
        Changed
    };
    static const char* ChangeWord(Change c);

    struct Filter
    {
        QSet<QByteArray> types;     // empty: every type; else the source or the target type is one
        QSet<QByteArray> relations; // empty: every relation
    };

    struct Counts
    {
        qint64 added = 0;
        qint64 removed = 0;
        qint64 changed = 0;
        qint64 Total() const { return added + removed + changed; }
    };

    static QByteArray Header();
    static QByteArray AffectedHeader();
    // A CSV line (without line end) of a difference.
    static QByteArray Line(Change c, const DiffRelation& oldRow, const DiffRelation& newRow);

    // Calls line with every difference in order. Keeps the sources of the differences when
    // affected will be asked.
    Counts Compare(RelationSide& oldSide, RelationSide& newSide, const Filter& filter,
                   const std::function<void(const QByteArray&)>& line, bool keepSources = false);
    // The same with the rows of each difference (of a removed one the old row only, of an
    // added one the new row only).
    using RowFn = std::function<void(Change, const DiffRelation& oldRow, const DiffRelation& newRow)>;
    Counts CompareRows(RelationSide& oldSide, RelationSide& newSide, const Filter& filter, const RowFn& row,
                       bool keepSources = false);

    struct Affected
    {
        DiffEntity entity;
        int distance = 0;
        Change change = Change::Added;
    };
    // The entities that reach the source of a difference within depth relations backwards (the
    // sources themselves at distance 0): on the new side for added and changed relations, on
    // the old side for removed ones. In name order, then type, then change.
    std::vector<Affected> AffectedEntities(RelationSide& oldSide, RelationSide& newSide, int depth);
    static QByteArray AffectedLine(const Affected& a);

private:
    QSet<DiffEntity> m_sources[3];
};
