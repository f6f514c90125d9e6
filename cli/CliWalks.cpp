// The walks of quorvane-cli: the impact analyses of one entity and of several, and the
// relation tree; here too the parsing the commands share (CodeOf, PositiveOption, WriteOutput).
#include "cli/Cli.h"

#include "base/Configuration.h"
#include "base/FileWriter.h"
#include "base/QuorvaneErrors.h"
#include "impact/core/ImpactEngine.h"
#include "impact/core/ImpactGraph.h"
#include "impact/core/ImpactRepository.h"
#include "impact/core/PellamXML.h"
#include "store/BDE_Data.h"
#include "tree/core/LimitChooser.h"
#include "tree/core/RelationTree.h"
#include "tree/core/TreeViews.h"
#include "tree/core/TreeWalk.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>
#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A code given as a number, or the short name of a type or relation.
int resolveCode(const QString& given, const QList<QSqlRecord>& rows, const char* what)
{
    bool isNumber = false;
    const int code = given.trimmed().toInt(&isNumber);
    for (const QSqlRecord& r : rows) {
        if (isNumber ? r.value(0).toInt() == code
                     : r.value(1).toString().trimmed().compare(given.trimmed(), Qt::CaseInsensitive) == 0)
            return r.value(0).toInt();
    }
    throw EQuorvaneError(QStringLiteral("Unknown %1 '%2'").arg(QLatin1String(what), given));
}

// The filter list of the window: every code with its label; the given ones checked (none
// given: all checked).
QList<TCheckItem> checkItems(const QString& given, const QList<QSqlRecord>& rows, const char* what)
{
    QList<int> wanted;
    for (const QString& part : given.split(QLatin1Char(','), Qt::SkipEmptyParts))
        wanted << resolveCode(part, rows, what);
    QList<TCheckItem> items;
    for (const QSqlRecord& r : rows) {
        const int code = r.value(0).toInt();
        items.append({QStringLiteral("%1=%2").arg(r.value(2).toString().trimmed(), QString::number(code)),
                      wanted.isEmpty() || wanted.contains(code)});
    }
    return items;
}

int positiveOption(const ParsedCommand& c, const QString& name, int fallback, int max)
{
    if (!c.values.contains(name))
        return fallback;
    bool ok = false;
    const int v = c.value(name).toInt(&ok);
    if (!ok || v < 1 || v > max)
        throw UsageError(
            QStringLiteral("--%1 must be a whole number from 1 to %2").arg(name, QString::number(max)));
    return v;
}

void writeOutput(const QString& target, const QString& text)
{
    FileWriter out(target, FileWriter::Dash::IsStandardOutput);
    out.Write(text);
    out.Commit();
}

QString outputOption(const ParsedCommand& c, const QString& name, const QString& fallback)
{
    if (!c.values.contains(name))
        return fallback;
    const QString value = c.value(name);
    if (value.isEmpty())
        throw UsageError(QStringLiteral("--%1 needs a file name, or - for standard output").arg(name));
    return value;
}

// The several-entities run writes into the folder given on the command line.
class FolderView : public TImpactRunView
{
public:
    explicit FolderView(QString folder) : m_folder(std::move(folder)) {}
    QString AskManyOutputFolder(TImpactEngine&) override { return m_folder; }

private:
    QString m_folder;
};

// The tree's status bar in a script: the warnings of an empty opening say no more than the
// tree file shows; failures still end the command.
class TreeMessages : public TerminalMessages
{
public:
    void AddWarning(const QString&) override {}
    void ShowWarning(const QString&) override {}
};

// The layer digit of a view named on the command line; false for an unknown name.
bool viewLayer(const QString& view, QString& digit)
{
    static const QMap<QString, QString> layers{{QStringLiteral("analyst"), QStringLiteral("1")},
                                               {QStringLiteral("developer"), QStringLiteral("2")},
                                               {QStringLiteral("tester"), QStringLiteral("3")},
                                               {QStringLiteral("all"), QString()}};
    if (!layers.contains(view))
        return false;
    digit = layers.value(view);
    return true;
}

} // namespace

QList<QSqlRecord> Cli::typesWithNames()
{
    return m_dm->ParadoxDB().SelectAll(
        QStringLiteral("select Type_Code, Type_SName, Type_LName from Types_LDB order by Type_Code"));
}

QList<QSqlRecord> Cli::relationsWithNames()
{
    return m_dm->ParadoxDB().SelectAll(
        QStringLiteral("select distinct Relation_Code, Relation_SName, Relation_LName from Relations_LDB "
                       "order by Relation_Code"));
}

int Cli::CodeOf(const QString& given, const QList<QSqlRecord>& rows, const char* what)
{
    return resolveCode(given, rows, what);
}

int Cli::PositiveOption(const ParsedCommand& c, const QString& name, int fallback, int max)
{
    return positiveOption(c, name, fallback, max);
}

void Cli::WriteOutput(const QString& target, const QString& text)
{
    writeOutput(target, text);
}

QString Cli::OutputOption(const ParsedCommand& c, const QString& name, const QString& fallback)
{
    return outputOption(c, name, fallback);
}

void Cli::NeedKnownEntity(int type, const QString& name)
{
    const QVariant known = m_dm->ParadoxDB().SelectValue(
        QStringLiteral(
            "select count(*) from (select 1 from QuorvaneBaseDB where (Source_Type = :t1 and "
            "Source_Name = :n1) or (Target_Type = :t2 and Target_Name = :n2) limit 1) as q__known"),
        {{QStringLiteral("t1"), type},
         {QStringLiteral("n1"), name},
         {QStringLiteral("t2"), type},
         {QStringLiteral("n2"), name}});
    if (known.toInt() == 0)
        throw EQuorvaneError(QStringLiteral("%1 %2 is in no relation").arg(m_dm->TypeLongName(type), name));
}

void Cli::prepareImpact(const ParsedCommand& c, TImpactEngine& engine)
{
    const auto types = typesWithNames();
    const auto relations = relationsWithNames();
    if (!c.values.contains(QStringLiteral("type")) || !c.values.contains(QStringLiteral("name")))
        throw UsageError(QStringLiteral("--type and --name are needed"));
    engine.StartType = resolveCode(c.value(QStringLiteral("type")), types, "type");
    engine.StartName = c.value(QStringLiteral("name"));
    engine.MaxLevel = positiveOption(c, QStringLiteral("depth"), 5, 10);
    engine.MaxImpactSize = positiveOption(c, QStringLiteral("max"), Configuration::Current().MaxImpactSize,
                                          std::numeric_limits<int>::max());
    engine.RelationItems = checkItems(c.value(QStringLiteral("relations")), relations, "relation");
    engine.TypeItems = checkItems(c.value(QStringLiteral("types")), types, "type");
    const QString walk = c.value(QStringLiteral("walk"), QStringLiteral("complete"));
    if (walk == QLatin1String("complete"))
        engine.Walk = TImpactWalk::Complete;
    else if (walk == QLatin1String("depth-first"))
        engine.Walk = TImpactWalk::DepthFirst;
    else
        throw UsageError(QStringLiteral("--walk must be complete or depth-first"));
}

int Cli::impact(const ParsedCommand& c)
{
    NeedPositional(c, 1, 1);
    const bool fwd = c.has(QStringLiteral("fwd"));
    if (fwd == c.has(QStringLiteral("bwd")))
        throw UsageError(QStringLiteral("give one of --fwd and --bwd"));
    if (!fwd && c.values.contains(QStringLiteral("types")))
        throw UsageError(QStringLiteral("--types filters forward analyses only"));
    const QString xml = outputOption(c, QStringLiteral("xml"), QString());
    const QString csv = outputOption(c, QStringLiteral("csv"), QString());
    const QString dot = outputOption(c, QStringLiteral("dot"), QString());
    const QString svg = outputOption(c, QStringLiteral("svg"), QString());
    openRepository(c.positional.first());

    TRepositoryRowSource rows(m_dm->ParadoxDB());
    TDataModuleNames names(*m_dm);
    TImpactEngine engine(rows, names, m_progress, m_messages);
    prepareImpact(c, engine);
    NeedKnownEntity(engine.StartType, engine.StartName);

    int status = 0;
    try {
        fwd ? engine.RunForward() : engine.RunBackward();
    } catch (const ESilentAbort&) {
        status = 1; // a stop or the limit, reported already; the results so far are written
    }
    m_progress.HideProgress();
    QList<std::pair<QString, QString>> outputs; // target, text
    if (!xml.isEmpty())
        outputs.append({xml, engine.ImpactDoc.FileText()});
    if (!csv.isEmpty())
        outputs.append({csv, engine.CsvText(TCsvForm::File)});
    if (!dot.isEmpty() || !svg.isEmpty()) {
        const QString graph = TImpactGraph::FromRun(engine).Dot();
        if (!dot.isEmpty())
            outputs.append({dot, graph});
        if (!svg.isEmpty())
            outputs.append({svg, QString::fromUtf8(RenderDotAsSvg(graph))});
    }
    // Every file is written whole beside its target before any of them is put in place, and
    // standard output comes in between: a failure anywhere changes none of the files.
    std::vector<std::unique_ptr<FileWriter>> files;
    QList<FileWriter*> toCommit;
    bool toStandardOutput = false;
    for (const auto& [target, text] : outputs) {
        if (target == QLatin1String("-")) {
            toStandardOutput = true;
            continue;
        }
        files.push_back(std::make_unique<FileWriter>(target));
        files.back()->Write(text);
        files.back()->Finish();
        toCommit.append(files.back().get());
    }
    for (const auto& [target, text] : outputs)
        if (target == QLatin1String("-"))
            writeOutput(target, text);
    FileWriter::CommitAll(toCommit);
    const QString summary = QStringLiteral("%1 result records").arg(engine.Results.size());
    if (toStandardOutput)
        std::fprintf(stderr, "%s\n", summary.toUtf8().constData()); // the results alone on standard output
    else
        m_messages.ShowInfo(summary);
    return status;
}

int Cli::impactMany(const ParsedCommand& c)
{
    NeedPositional(c, 1, 1);
    for (const char* needed : {"relation", "out"})
        if (!c.values.contains(QLatin1String(needed)))
            throw UsageError(QStringLiteral("--%1 is needed").arg(QLatin1String(needed)));
    if (c.value(QStringLiteral("out")).isEmpty())
        throw UsageError(QStringLiteral("--out needs a folder"));
    const QString out = QFileInfo(c.value(QStringLiteral("out"))).absoluteFilePath();
    openRepository(c.positional.first());

    TRepositoryRowSource rows(m_dm->ParadoxDB());
    TDataModuleNames names(*m_dm);
    TImpactEngine engine(rows, names, m_progress, m_messages);
    FolderView view(out);
    engine.SetView(&view);
    prepareImpact(c, engine);
    const auto relations = m_dm->ParadoxDB().SelectAll(
        QStringLiteral("select distinct Relation_Code, Relation_SName, Relation_LName from Relations_LDB"));
    const int relation = resolveCode(c.value(QStringLiteral("relation")), relations, "relation");
    NeedKnownEntity(engine.StartType, engine.StartName);

    // The forward relation group of the entity: its targets by that relation, in the
    // order the tree lists them (type, then name).
    const auto targets = m_dm->ParadoxDB().SelectAll(
        QStringLiteral(
            "select distinct Target_Type, Target_Name from QuorvaneBaseDB where Source_Type = :t and "
            "Source_Name = :n and Relation = :r order by Target_Type, Target_Name"),
        {{QStringLiteral("t"), engine.StartType},
         {QStringLiteral("n"), engine.StartName},
         {QStringLiteral("r"), relation}});
    if (targets.isEmpty())
        throw EQuorvaneError(QStringLiteral("%1 has no forward relation %2")
                                 .arg(engine.StartName, c.value(QStringLiteral("relation"))));
    // Only inputs that hold make the folder.
    if (!QDir().mkpath(out))
        throw EQuorvaneError(QStringLiteral("Cannot create directory %1").arg(out));
    QList<TSelectedEntity> entities;
    for (const QSqlRecord& t : targets) {
        const int type = t.value(0).toInt();
        entities.append({type, names.TypeLongName(type) + QLatin1Char('=') + t.value(1).toString(), true});
    }
    int status = 0;
    try {
        engine.RunForwardMany(entities);
    } catch (const ESilentAbort&) {
        status = 1;
    }
    m_progress.HideProgress();
    int done = 0;
    for (const TSelectedEntity& e : entities)
        done += e.Checked ? 0 : 1;
    m_messages.ShowInfo(QStringLiteral("Analysed %1 of %2 entities into %3")
                            .arg(QString::number(done), QString::number(entities.size()), out));
    return status;
}

int Cli::tree(const ParsedCommand& c)
{
    NeedPositional(c, 1, 1);
    const bool fwd = c.has(QStringLiteral("fwd"));
    if (fwd == c.has(QStringLiteral("bwd")))
        throw UsageError(QStringLiteral("give one of --fwd and --bwd"));
    if (!c.values.contains(QStringLiteral("type")) || !c.values.contains(QStringLiteral("name")))
        throw UsageError(QStringLiteral("--type and --name are needed"));
    const int depth = positiveOption(c, QStringLiteral("depth"), 3, 100);
    const QString view = c.value(QStringLiteral("view"), QStringLiteral("all"));
    QString layer;
    if (!viewLayer(view, layer))
        throw UsageError(QStringLiteral("--view must be analyst, developer, tester or all"));
    const QString out = outputOption(c, QStringLiteral("out"), QStringLiteral("-"));
    openRepository(c.positional.first());

    Engine& db = m_dm->ParadoxDB();
    const int type = resolveCode(c.value(QStringLiteral("type")), typesWithNames(), "type");
    const QString name = c.value(QStringLiteral("name"));
    TreeMessages messages;
    TAcceptAllRows allRows; // a script loads every row of a group
    TRelationTree tree(*m_dm, messages, allRows);
    tree.SetViewFilters(ComputeViewFilters(db, layer));
    TTreeNode* root = AddAllRelatedRoot(tree, *m_dm, type, name);
    if (!root)
        throw EQuorvaneError(
            QStringLiteral("%1 is the source of no relation%2")
                .arg(TRelationTree::EntityCaption(m_dm->TypeLongName(type), name),
                     layer.isEmpty() ? QString() : QStringLiteral(" in the %1 view").arg(view)));
    OpenLevels(tree, root, fwd ? TRelationTree::Forwards : TRelationTree::Backwards, depth);
    writeOutput(out, tree.TreeText());
    if (out != QLatin1String("-"))
        m_messages.ShowInfo(
            QStringLiteral("%1 nodes written to %2").arg(QString::number(tree.NodeCount()), out));
    return 0;
}
