#include "tree/core/PathFinder.h"

#include "base/ProgressSink.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LevelReadStatement.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <limits>
#include <memory>

namespace {

// " and <column> in (<codes>) ", or nothing for no codes. The codes are numbers.
QString codeFilter(const char* column, const QList<qint32>& codes)
{
    if (codes.isEmpty())
        return QString();
    QStringList texts;
    for (qint32 c : codes)
        texts << QString::number(c);
    return QStringLiteral(" and %1 in (%2) ").arg(QLatin1String(column), texts.join(QLatin1Char(',')));
}

QString textOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The choice of the side to read next counts the rows of at most this many entities of each
// frontier, each up to the cap.
constexpr size_t kEstimateSample = 64;
constexpr int kEstimateCap = 10000;
// The entities of a frontier read in one batch (one statement on a server).
constexpr size_t kBatchEntities = 4096;

quint64 saturatedSum(quint64 a, quint64 b)
{
    return a > std::numeric_limits<quint64>::max() - b ? std::numeric_limits<quint64>::max() : a + b;
}

} // namespace

// One search: the entities met (each once, by an id), the two sides and their statements.
class TPathFinder::Search
{
public:
    Search(TPathFinder& finder, TDM_BDE& dm) : m_finder(finder), m_dm(dm) {}

    TPathResult Run(qint32 fromType, const QString& fromName, qint32 toType, const QString& toName)
    {
        TPathResult result;
        const QList<qint32>& types = m_finder.Types;
        if (!types.isEmpty() && (!types.contains(fromType) || !types.contains(toType)))
            return result;
        Engine& engine = m_dm.ParadoxDB();
        const QString relations = codeFilter("Relation", m_finder.Relations);
        const QString forwardRows = QStringLiteral("from QuorvaneBaseDB where Source_Name = :Name and "
                                                   "Source_Type = :Type") +
                                    relations + codeFilter("Target_Type", types);
        const QString backwardRows = QStringLiteral("from QuorvaneBaseDB where Target_Name = :Name and "
                                                    "Target_Type = :Type") +
                                     relations + codeFilter("Source_Type", types);
        const QStringList keys{QStringLiteral("Type"), QStringLiteral("Name")};
        const int connections = std::clamp(QThread::idealThreadCount(), 1, 16);
        m_forwardSql = std::make_unique<LevelReadStatement>(
            engine,
            QStringLiteral("select Relation, Target_Type, Target_Name, AutoKey, Target_Descr ") + forwardRows,
            keys);
        m_backwardSql = std::make_unique<LevelReadStatement>(
            engine,
            QStringLiteral("select Relation, Source_Type, Source_Name, AutoKey, Target_Descr ") +
                backwardRows,
            keys);
        const QString countSql = QStringLiteral("select count(*) from (select 1 %1 limit %2) as q__count");
        m_forwardCount = std::make_unique<LevelReadStatement>(
            engine, countSql.arg(forwardRows, QString::number(kEstimateCap)), keys);
        m_backwardCount = std::make_unique<LevelReadStatement>(
            engine, countSql.arg(backwardRows, QString::number(kEstimateCap)), keys);
        for (LevelReadStatement* s :
             {m_forwardSql.get(), m_backwardSql.get(), m_forwardCount.get(), m_backwardCount.get()})
            s->SetConnections(connections, 64);

        m_start = intern(fromType, fromName);
        // The target of a cycle is an entity of its own, so that the search meets it only
        // at the end of a chain.
        m_target =
            fromType == toType && fromName == toName ? newEntity(toType, toName) : intern(toType, toName);
        m_forward.Reach(m_start, 0);
        m_backward.Reach(m_target, 0);

        std::vector<int> meetings;
        while (meetings.empty() && m_forward.depth + m_backward.depth < m_finder.MaxDepth) {
            if (m_forward.frontier.empty() || m_backward.frontier.empty())
                break;
            const bool forwards = estimate(m_forward, true) <= estimate(m_backward, false);
            meetings = forwards ? expand(m_forward, m_backward, true) : expand(m_backward, m_forward, false);
        }
        result.ForwardVisited = static_cast<int>(m_forward.distance.size());
        result.BackwardVisited = static_cast<int>(m_backward.distance.size());
        result.EntitiesRead = m_reads;
        result.Estimates = m_estimates;
        if (meetings.empty())
            return result;
        result.Distance = m_forward.depth + m_backward.depth;
        buildSteps(meetings);
        result.Total = count(m_start);
        collect(result);
        return result;
    }

private:
    struct Entity
    {
        qint32 type;
        QString name;
    };
    // A row between two entities seen from one of them.
    struct Link
    {
        int other;
        qint32 relation;
        qint32 autoKey;
        QString descr;
    };
    struct Side
    {
        QHash<int, int> distance;                // entity -> levels from this side's end
        QHash<int, std::vector<Link>> reachedBy; // entity -> the rows that reached it first
        std::vector<int> frontier;               // the entities of the deepest level
        int depth = 0;
        qint64 rowsAhead = -1; // rows the next level reads, estimated; -1: not yet

        void Reach(int entity, int d)
        {
            distance.insert(entity, d);
            frontier.push_back(entity);
        }
    };
    // The steps from an entity of a shortest chain: its next entities in chain order, each with
    // the rows that lead there in chain order.
    struct Step
    {
        int next;
        std::vector<Link> rows;
    };

    int newEntity(qint32 type, const QString& name)
    {
        m_entities.push_back({type, name});
        return static_cast<int>(m_entities.size()) - 1;
    }
    int intern(qint32 type, const QString& name)
    {
        const auto key = std::make_pair(type, name);
        auto it = m_ids.find(key);
        if (it == m_ids.end())
            it = m_ids.insert(key, newEntity(type, name));
        return it.value();
    }

    // The rows the side's next level reads: those of a sample of its frontier, each counted up
    // to the cap, scaled to the whole frontier.
    qint64 estimate(Side& side, bool forwards)
    {
        if (side.rowsAhead >= 0)
            return side.rowsAhead;
        LevelReadStatement& s = forwards ? *m_forwardCount : *m_backwardCount;
        const size_t sample = std::min(side.frontier.size(), kEstimateSample);
        qint64 rows = 0;
        s.ClearEntities();
        for (size_t i = 0; i < sample; ++i) {
            const Entity& e = m_entities[static_cast<size_t>(side.frontier[i])];
            s.AddEntity(e.type, e.name);
        }
        s.Select();
        m_estimates += static_cast<int>(sample);
        while (s.Next())
            rows += s.Value(0).toLongLong();
        side.rowsAhead =
            sample ? rows * static_cast<qint64>(side.frontier.size()) / static_cast<qint64>(sample) : 0;
        return side.rowsAhead;
    }

    // One level more on one side: every entity of its frontier read once. Returns the
    // entities of the new level that the other side reached already.
    std::vector<int> expand(Side& side, const Side& other, bool forwards)
    {
        LevelReadStatement& s = forwards ? *m_forwardSql : *m_backwardSql;
        const int d = side.depth + 1;
        std::vector<int> next;
        std::vector<int> meetings;
        // The frontier in batches, each entity's rows in turn as a read of its own would give them.
        for (size_t batch = 0; batch < side.frontier.size(); batch += kBatchEntities) {
            const size_t batchEnd = std::min(side.frontier.size(), batch + kBatchEntities);
            s.ClearEntities();
            for (size_t i = batch; i < batchEnd; ++i) {
                const Entity& e = m_entities[static_cast<size_t>(side.frontier[i])];
                s.AddEntity(e.type, e.name);
            }
            s.Select();
            size_t stepped = batch;
            const auto stepTo = [&](size_t end) {
                for (; stepped < end; ++stepped) {
                    m_finder.m_progress.StepProgressBackAndForth(false);
                    ++m_reads;
                }
            };
            while (s.Next()) {
                const size_t at = batch + static_cast<size_t>(s.Entity());
                stepTo(at + 1);
                const int from = side.frontier[at];
                const qint32 type = s.Value(1).toInt();
                const QString name = textOf(s.Value(2));
                // Forwards the far end may be the target, backwards the start.
                const Entity& end = m_entities[static_cast<size_t>(forwards ? m_target : m_start)];
                const int to = type == end.type && name == end.name ? (forwards ? m_target : m_start)
                                                                    : intern(type, name);
                auto it = side.distance.find(to);
                if (it == side.distance.end()) {
                    side.distance.insert(to, d);
                    next.push_back(to);
                    if (other.distance.contains(to))
                        meetings.push_back(to);
                } else if (it.value() != d) {
                    continue;
                }
                side.reachedBy[to].push_back(
                    {from, s.Value(0).toInt(), s.Value(3).toInt(), textOf(s.Value(4))});
            }
            stepTo(batchEnd);
        }
        side.frontier = std::move(next);
        side.depth = d;
        side.rowsAhead = -1;
        return meetings;
    }

    // The order of chains: entities by type long name, name, type code.
    bool entityBefore(int a, int b)
    {
        const Entity& x = m_entities[static_cast<size_t>(a)];
        const Entity& y = m_entities[static_cast<size_t>(b)];
        if (x.type != y.type) {
            const int byType = typeName(x.type).compare(typeName(y.type));
            if (byType != 0)
                return byType < 0;
        }
        const int byName = x.name.compare(y.name);
        return byName != 0 ? byName < 0 : x.type < y.type;
    }
    bool rowBefore(const Link& a, const Link& b)
    {
        if (a.relation != b.relation) {
            const int byName = m_dm.RelationLongName(a.relation).compare(m_dm.RelationLongName(b.relation));
            if (byName != 0)
                return byName < 0;
            return a.relation < b.relation;
        }
        return a.autoKey < b.autoKey;
    }
    const QString& typeName(qint32 code)
    {
        auto it = m_typeNames.find(code);
        if (it == m_typeNames.end())
            it = m_typeNames.insert(code, m_dm.TypeLongName(code));
        return it.value();
    }

    // The steps of every shortest chain: forwards from the start up to the meeting entities
    // (only the entities that lead to one), from there the backward side's rows to the target.
    void buildSteps(const std::vector<int>& meetings)
    {
        QHash<int, QHash<int, std::vector<Link>>> steps; // from -> next -> rows
        std::vector<int> level = meetings;
        QSet<int> seen(meetings.begin(), meetings.end());
        while (!level.empty()) {
            std::vector<int> up;
            for (int to : level)
                for (const Link& l : m_forward.reachedBy.value(to)) {
                    steps[l.other][to].push_back({to, l.relation, l.autoKey, l.descr});
                    if (!seen.contains(l.other)) {
                        seen.insert(l.other);
                        up.push_back(l.other);
                    }
                }
            level = std::move(up);
        }
        level = meetings;
        while (!level.empty()) {
            std::vector<int> down;
            for (int from : level)
                for (const Link& l : m_backward.reachedBy.value(from)) {
                    // Backwards a row reached its source from its target (l.other).
                    steps[from][l.other].push_back({l.other, l.relation, l.autoKey, l.descr});
                    if (!seen.contains(l.other)) {
                        seen.insert(l.other);
                        down.push_back(l.other);
                    }
                }
            level = std::move(down);
        }
        for (auto from = steps.begin(); from != steps.end(); ++from) {
            std::vector<Step>& out = m_steps[from.key()];
            for (auto to = from.value().begin(); to != from.value().end(); ++to) {
                std::vector<Link> rows = to.value();
                std::sort(rows.begin(), rows.end(),
                          [this](const Link& a, const Link& b) { return rowBefore(a, b); });
                // A chain is its entities and relations: rows that repeat the relation of
                // another between the same entities (names alike up to a column's width) are
                // the same step, given by the first of them.
                rows.erase(std::unique(rows.begin(), rows.end(),
                                       [](const Link& a, const Link& b) { return a.relation == b.relation; }),
                           rows.end());
                out.push_back({to.key(), std::move(rows)});
            }
            std::sort(out.begin(), out.end(),
                      [this](const Step& a, const Step& b) { return entityBefore(a.next, b.next); });
        }
    }

    // Shortest chains from the entity to the target.
    quint64 count(int from)
    {
        if (from == m_target)
            return 1;
        auto known = m_counts.find(from);
        if (known != m_counts.end())
            return known.value();
        quint64 n = 0;
        for (const Step& s : m_steps.value(from))
            for (size_t i = 0; i < s.rows.size(); ++i)
                n = saturatedSum(n, count(s.next));
        m_counts.insert(from, n);
        return n;
    }

    void collect(TPathResult& result)
    {
        const size_t limit = m_finder.AllChains ? static_cast<size_t>(std::max(1, m_finder.ChainLimit)) : 1;
        std::vector<const Step*> path;
        walk(m_start, path, result.Chains, limit);
        result.Cut = m_finder.AllChains && result.Total > result.Chains.size();
    }

    // Every entity sequence in order; at its end every choice of rows along it in order.
    void walk(int from, std::vector<const Step*>& path, std::vector<TChain>& out, size_t limit)
    {
        if (out.size() >= limit)
            return;
        if (from == m_target && !path.empty()) {
            std::vector<size_t> choice(path.size(), 0);
            while (out.size() < limit) {
                out.push_back(chainOf(path, choice));
                size_t i = path.size();
                while (i > 0 && ++choice[i - 1] == path[i - 1]->rows.size())
                    choice[--i] = 0;
                if (i == 0)
                    break;
            }
            return;
        }
        const auto it = m_steps.constFind(from);
        if (it == m_steps.constEnd())
            return;
        for (const Step& s : it.value()) {
            path.push_back(&s);
            walk(s.next, path, out, limit);
            path.pop_back();
        }
    }

    TChain chainOf(const std::vector<const Step*>& path, const std::vector<size_t>& choice) const
    {
        TChain chain;
        int from = m_start;
        for (size_t i = 0; i < path.size(); ++i) {
            const Link& l = path[i]->rows[choice[i]];
            const Entity& source = m_entities[static_cast<size_t>(from)];
            const Entity& target = m_entities[static_cast<size_t>(path[i]->next)];
            chain.push_back(
                {l.autoKey, source.type, source.name, l.relation, target.type, target.name, l.descr});
            from = path[i]->next;
        }
        return chain;
    }

    TPathFinder& m_finder;
    TDM_BDE& m_dm;
    std::unique_ptr<LevelReadStatement> m_forwardSql;
    std::unique_ptr<LevelReadStatement> m_backwardSql;
    std::vector<Entity> m_entities;
    QHash<std::pair<qint32, QString>, int> m_ids;
    QHash<qint32, QString> m_typeNames;
    int m_start = -1;
    int m_target = -1;
    Side m_forward;
    Side m_backward;
    QHash<int, std::vector<Step>> m_steps;
    QHash<int, quint64> m_counts;
    std::unique_ptr<LevelReadStatement> m_forwardCount;
    std::unique_ptr<LevelReadStatement> m_backwardCount;
    int m_reads = 0;
    int m_estimates = 0;
};

TPathFinder::TPathFinder(TDM_BDE& dm, ProgressSink& progress) : m_dm(dm), m_progress(progress) {}

TPathResult TPathFinder::Find(qint32 fromType, const QString& fromName, qint32 toType, const QString& toName)
{
    m_progress.StartProgressNoCount(
        100, QStringLiteral("Finding the way from %1 to %2 ...Press Esc to stop!").arg(fromName, toName));
    Search search(*this, m_dm);
    return search.Run(fromType, fromName, toType, toName);
}

QString TPathFinder::NoChainMessage(qint32 fromType, const QString& fromName, qint32 toType,
                                    const QString& toName) const
{
    return QStringLiteral("No chain from %1 %2 to %3 %4 within %5 relations")
        .arg(m_dm.TypeLongName(fromType), fromName, m_dm.TypeLongName(toType), toName,
             QString::number(MaxDepth));
}

QString TPathFinder::CutMessage(const TPathResult& result)
{
    return QStringLiteral("Only the first %1 of %2 shortest chains are listed")
        .arg(QString::number(result.Chains.size()), QString::number(result.Total));
}

QString TPathFinder::CsvText(const TPathResult& result) const
{
    QString text = QStringLiteral("Path;Distance;Relation;EntityType;EntityName\r\n");
    int path = 0;
    for (const TChain& chain : result.Chains) {
        ++path;
        if (chain.empty())
            continue;
        text += QStringLiteral("%1;0;;%2;%3\r\n")
                    .arg(QString::number(path), m_dm.TypeLongName(chain.front().SourceType),
                         chain.front().SourceName);
        int distance = 0;
        for (const TRelationRow& row : chain)
            text += QStringLiteral("%1;%2;%3;%4;%5\r\n")
                        .arg(QString::number(path), QString::number(++distance),
                             m_dm.RelationLongName(row.Relation), m_dm.TypeLongName(row.TargetType),
                             row.TargetName);
    }
    return text;
}

QList<std::pair<QString, QString>> TPathFinder::TargetTypes(Engine& engine)
{
    QList<std::pair<QString, QString>> out;
    const auto rows = engine.SelectAll(
        QStringLiteral("select Type_Code, Type_LName from Types_LDB t where exists (select 1 from "
                       "QuorvaneBaseDB q where q.Target_Type = t.Type_Code) order by Type_LName, Type_Code"));
    for (const QSqlRecord& r : rows)
        out.append({r.value(1).toString().trimmed(), r.value(0).toString()});
    return out;
}

QStringList TPathFinder::TargetNames(Engine& engine, qint32 type)
{
    QStringList out;
    const auto rows = engine.SelectAll(
        QStringLiteral(
            "select distinct Target_Name from QuorvaneBaseDB where Target_Type = :Type order by 1"),
        {{QStringLiteral("Type"), type}});
    out.reserve(rows.size());
    for (const QSqlRecord& r : rows)
        out.append(r.value(0).toString());
    return out;
}
