/*
 * Builds a semicolon-separated table of the fields and structures that structures own, with the
 * levels above each and the copies or modules that own those levels. FindCodes must succeed first,
 * since its three codes select the rows in every query. Build then reads the
 * structure-to-structure relations, turns them into chains of names from the top down, reads the
 * owners that are not structures, and joins both to each row of a last query. The working lists
 * are name and value pairs that are filled, sorted once and then searched by name.
 */
#include "export/core/DataOwnershipTable.h"

#include "base/ProgressSink.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {

const QString Separator = QStringLiteral(" / ");

// Counts the rows a select will return, to size the progress display before the select itself
// runs. The alias is there because some databases refuse a subquery without one.
int RowCount(Engine& db, const QString& select)
{
    return db.SelectValue(QStringLiteral("select count(*) from (%1) as q__count").arg(select)).toInt();
}

// The code of the row whose short name equals name without regard to case; none when absent.
std::optional<int> CodeOf(Engine& db, const QString& sql, const QString& name)
{
    // The select must give the code as its first column and the short name as its second. The
    // first match wins.
    for (const QSqlRecord& r : db.SelectAll(sql))
        if (r.value(1).toString().trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return r.value(0).toInt();
    return std::nullopt;
}

} // namespace

// ---- The working lists --------------------------------------------------------------------------

void DataOwnershipTable::SortedPairs::Sort()
{
    // The sort must be stable: values under one name keep the order they were added in, and First
    // relies on that to pick the earliest.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// Gives the half-open index range of the entries with this name, with both ends equal when there
// are none. The binary search is valid only after Sort.
std::pair<size_t, size_t> DataOwnershipTable::SortedPairs::range(const QString& name) const
{
    const auto [lo, hi] =
        std::equal_range(m_entries.begin(), m_entries.end(), name, [](const auto& a, const auto& b) {
            // equal_range calls the comparison both ways round, name before entry and entry before
            // name; the type of the first argument tells which.
            if constexpr (std::is_same_v<std::decay_t<decltype(a)>, QString>)
                return a < b.first;
            else
                return a.first < b;
        });
    return {static_cast<size_t>(lo - m_entries.begin()), static_cast<size_t>(hi - m_entries.begin())};
}

QStringList DataOwnershipTable::SortedPairs::Values(const QString& name) const
{
    const auto [lo, hi] = range(name);
    QStringList values;
    values.reserve(static_cast<qsizetype>(hi - lo));
    for (size_t i = lo; i < hi; ++i)
        values.append(m_entries[i].second);
    return values;
}

std::optional<QString> DataOwnershipTable::SortedPairs::First(const QString& name) const
{
    const auto [lo, hi] = range(name);
    if (lo == hi)
        return std::nullopt;
    return m_entries[lo].second;
}

// ---- The table ----------------------------------------------------------------------------------

DataOwnershipTable::DataOwnershipTable(TDM_BDE& dm, ProgressSink& progress) : m_dm(dm), m_progress(progress)
{
}

QString DataOwnershipTable::Header()
{
    return QStringLiteral(
        "Field/Structure Name;Type;Data description;Level;Next higher lever name;All higher "
        "levels;Copy/Module name of top structure;Copy/Module name of the first available "
        "level");
}

QString DataOwnershipTable::MissingCodesMessage()
{
    return QStringLiteral("No such relations exist in the database");
}

std::optional<DataOwnershipTable::Codes> DataOwnershipTable::FindCodes()
{
    Engine& db = m_dm.ParadoxDB();
    const QString relations = QStringLiteral("select Relation_Code, Relation_SName from Relations_LDB");
    const QString types = QStringLiteral("select Type_Code, Type_SName from Types_LDB");
    const auto owns = CodeOf(db, relations, QStringLiteral("OWNS"));
    const auto data = CodeOf(db, types, QStringLiteral("DATA"));
    const auto stru = CodeOf(db, types, QStringLiteral("STRU"));
    if (!owns || !data || !stru)
        return std::nullopt;
    return Codes{*owns, *data, *stru};
}

// Joins the head and at most limit values, and puts a note after the first part when values were
// left out. With head "Struc:A", values X, Y, Z and limit 2, the joined text "Struc:A / X / Y" is
// cut at its first separator and the note goes in behind "Struc:A", with "X / Y" after it. Without
// a head the note follows X.
QString DataOwnershipTable::OwnerList(const QString& head, const QStringList& values, int limit)
{
    QStringList parts;
    if (!head.isEmpty())
        parts.append(head);
    parts.append(values.mid(0, limit));
    const QString text = parts.join(Separator);
    if (values.size() <= limit)
        return text;
    const qsizetype cut = text.indexOf(Separator);
    const QString before = cut < 0 ? text : text.left(cut);
    const QString after = cut < 0 ? QString() : text.mid(cut + Separator.size());
    // One call with all the strings fills the places together, so a name that contains "%2" is not
    // taken for a place itself.
    return QStringLiteral("%1 ...%2 cases, only the first %3 listed %4%5")
        .arg(before, QString::number(values.size()), QString::number(limit), Separator, after);
}

// Fills parents with owned structure as name and owning structure as value, the reverse of the
// order in the select. As the rows come ordered by owner and the sort is stable, the first parent
// of a structure is the first in the database's own ordering.
void DataOwnershipTable::readParents(const Codes& codes, SortedPairs& parents)
{
    Engine& db = m_dm.ParadoxDB();
    const QString sql =
        QStringLiteral("select distinct source_name,target_name from quorvanebasedb  where "
                       "target_name <> 'FILLER'    and relation = %1 and source_type =%2 and "
                       "target_type =%3 order by source_name ")
            .arg(QString::number(codes.owns), QString::number(codes.stru), QString::number(codes.stru));
    m_progress.StartProgress(RowCount(db, sql), QStringLiteral("Collecting field and structure names..."));
    QSqlQuery q = db.Execute(sql);
    while (q.next()) {
        m_progress.StepProgress();
        parents.Add(q.value(1).toString(), q.value(0).toString());
    }
    parents.Sort();
}

// Returns the names above a structure, topmost first, each followed by the separator, or an empty
// text for a top. For C owned by B owned by A, the climb ends at A with path C, B; then B gets "A
// / " and C gets "A / B / ". Where a structure has several parents only the first is followed. The
// memo keeps the result for each structure on the way, so shared upper levels are climbed once.
QString DataOwnershipTable::chainAbove(const QString& name, const SortedPairs& parents,
                                       QHash<QString, QString>& memo)
{
    // Climb to a structure whose chain is known, one without a parent, or one met before (a
    // circle of owners), then fill in the chains on the way down.
    QStringList path;
    QSet<QString> seen;
    QString current = name;
    for (;;) {
        if (memo.contains(current))
            break;
        path.append(current);
        seen.insert(current);
        const std::optional<QString> parent = parents.First(current);
        // A parent already met closes a circle, and the climb would not end without this test. The
        // current structure is then treated as a top: if A and B own each other and A is asked for
        // first, B gets an empty chain and A gets "B / ".
        if (!parent || seen.contains(*parent)) {
            memo.insert(current, QString());
            // Its chain is now known, so it leaves the path; current still names it as the parent
            // of the last one left.
            path.removeLast();
            break;
        }
        current = *parent;
    }
    // The path is empty when the chain of name was known already or name is itself a top; the loop
    // below then does nothing.
    QString above = path.isEmpty() ? name : current;
    // Runs from the top down, because each chain is made from its parent's, which must be in the
    // memo by then.
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        // The parent of path[i] is path[i + 1] (or the structure the climb stopped at).
        const QString& parent = i + 1 < path.size() ? path[i + 1] : above;
        memo.insert(path[i], memo.value(parent) + parent + Separator);
    }
    return memo.value(name);
}

// Adds one chain for each pair of structure and direct parent, ending in that parent and a
// separator. A structure with two parents gets two chains, in the order of its parents.
void DataOwnershipTable::buildChains(const SortedPairs& parents, SortedPairs& chains)
{
    m_progress.StartProgress(parents.Count() - 1, QStringLiteral("Collecting parent data structures..."));
    QHash<QString, QString> memo;
    for (int i = 0; i < parents.Count(); ++i) {
        m_progress.StepProgress();
        const QString& parent = parents.Value(i);
        chains.Add(parents.Name(i), chainAbove(parent, parents, memo) + parent + Separator);
    }
    chains.Sort();
}

// Collects the owners that are not structures under the name of the structure they own, each as
// the type's long name, a colon and the owner's name.
void DataOwnershipTable::readOwners(const Codes& codes, SortedPairs& owners)
{
    Engine& db = m_dm.ParadoxDB();
    const QString sql =
        QStringLiteral("select source_type,source_name,target_name  from quorvanebasedb  where "
                       "relation = %1 and source_type <> %2 and target_type = %3 order by "
                       "source_name ")
            .arg(QString::number(codes.owns), QString::number(codes.stru), QString::number(codes.stru));
    m_progress.StartProgress(RowCount(db, sql),
                             QStringLiteral("Collecting copy and module names owning structures..."));
    QSqlQuery q = db.Execute(sql);
    while (q.next()) {
        m_progress.StepProgress();
        owners.Add(q.value(2).toString(),
                   m_dm.TypeLongName(q.value(0).toInt()) + QLatin1Char(':') + q.value(1).toString());
    }
    owners.Sort();
}

// Returns the header and one line for each relation found. The limit caps the names listed in each
// of the two owner columns, not the number of lines.
QStringList DataOwnershipTable::Build(const Codes& codes, int limit)
{
    SortedPairs chains;
    {
        // The inner block frees the parents as soon as the chains are built, before the larger
        // lists are read.
        SortedPairs parents;
        readParents(codes, parents);
        buildChains(parents, chains);
    }
    SortedPairs owners;
    readOwners(codes, owners);

    Engine& db = m_dm.ParadoxDB();
    const QString sql =
        QStringLiteral("select * from quorvanebasedb  where target_name <> 'FILLER'    and "
                       "relation = %1 and source_type =%2 and target_type in (%3,%4) order by "
                       "source_name ")
            .arg(QString::number(codes.owns), QString::number(codes.stru), QString::number(codes.data),
                 QString::number(codes.stru));
    m_progress.StartProgress(RowCount(db, sql),
                             QStringLiteral("Combining field and structure names with owners...."));
    m_progress.StepProgressBackAndForth(true);
    QStringList lines{Header()};
    QSqlQuery q = db.Execute(sql);
    const QSqlRecord layout = q.record();
    // Columns are found by name, since "select *" promises no order. QSqlRecord ignores case here,
    // so a database that reports lower-case names works too.
    const int sourceName = layout.indexOf(QStringLiteral("Source_Name"));
    const int targetType = layout.indexOf(QStringLiteral("Target_Type"));
    const int targetName = layout.indexOf(QStringLiteral("Target_Name"));
    const int targetDescr = layout.indexOf(QStringLiteral("Target_Descr"));
    QHash<int, QString> typeNames;
    while (q.next()) {
        m_progress.StepProgressBackAndForth(false);
        const QString owner = q.value(sourceName).toString();
        const int type = q.value(targetType).toInt();
        QString all = owner;
        // The level depends on the owner: whatever a structure without a parent owns is "top", a
        // field as well as a structure. Only below that does the row's own type decide.
        QString level = QStringLiteral("top");
        if (const std::optional<QString> chain = chains.First(owner)) {
            // The chain already ends in a separator, so the owner is simply appended. When the
            // owner has several chains, the first is used.
            all = *chain + owner;
            level = type == codes.stru ? QStringLiteral("intermediate") : QStringLiteral("elementary");
        }
        const qsizetype firstCut = all.indexOf(Separator);
        const QString top = firstCut < 0 ? all : all.left(firstCut);
        const QString topOwners = OwnerList(QString(), owners.Values(top), limit);

        QString levelOwners;
        QString rest = all;
        // Looks for the nearest level with owners, from the owning structure upwards. For "A / B /
        // C" it tries C, then B, and stops when only A is left, as no separator remains; the
        // owners of A are in the column before. The column stays empty if neither C nor B has
        // owners.
        for (qsizetype cut = rest.lastIndexOf(Separator); cut >= 0; cut = rest.lastIndexOf(Separator)) {
            const QString candidate = rest.mid(cut + Separator.size()).trimmed();
            rest = rest.left(cut).trimmed();
            const QStringList values = owners.Values(candidate);
            if (!values.isEmpty()) {
                levelOwners = OwnerList(QStringLiteral("Struc:") + candidate, values, limit);
                break;
            }
        }
        auto typeName = typeNames.constFind(type);
        // The long name is looked up once for each type and then taken from the hash, as the same
        // types come back row after row.
        if (typeName == typeNames.constEnd())
            typeName = typeNames.insert(type, m_dm.TypeLongName(type));
        lines.append(QStringList{q.value(targetName).toString(), typeName.value(),
                                 q.value(targetDescr).toString(), level, owner, all.trimmed(), topOwners,
                                 levelOwners}
                         .join(QLatin1Char(';')));
    }
    return lines;
}
