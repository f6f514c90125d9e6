// The export commands of quorvane-cli: the relation export, the data ownership table and the
// node ownership document, each as the window that offers it writes it.
#include "cli/Cli.h"

#include "base/Configuration.h"
#include "base/FileWriter.h"
#include "base/QuorvaneErrors.h"
#include "export/core/DataOwnershipTable.h"
#include "export/core/NodeOwnershipExport.h"
#include "export/core/RelationExport.h"
#include "impact/core/PellamXML.h"
#include "import/core/ContentQueries.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"

#include <QFileInfo>
#include <QSqlRecord>
#include <cstdio>
#include <limits>

namespace {

void onePositional(const ParsedCommand& c)
{
    if (c.positional.isEmpty())
        throw UsageError(QStringLiteral("missing argument"));
    if (c.positional.size() > 1)
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(c.positional.at(1)));
}

// A code given as a number or as the short name of one of the rows (code, short name).
int codeOf(const QString& given, const QList<QSqlRecord>& rows, const char* what)
{
    bool isNumber = false;
    const int code = given.trimmed().toInt(&isNumber);
    for (const QSqlRecord& r : rows)
        if (isNumber ? r.value(0).toInt() == code
                     : r.value(1).toString().trimmed().compare(given.trimmed(), Qt::CaseInsensitive) == 0)
            return r.value(0).toInt();
    throw EQuorvaneError(QStringLiteral("Unknown %1 '%2'").arg(QLatin1String(what), given));
}

QList<QSqlRecord> typeRows(Engine& db)
{
    return db.SelectAll(QStringLiteral("select Type_Code, Type_SName from Types_LDB order by Type_Code"));
}

QList<QSqlRecord> relationRows(Engine& db)
{
    return db.SelectAll(QStringLiteral(
        "select distinct Relation_Code, Relation_SName from Relations_LDB order by Relation_Code"));
}

bool toStandardOutput(const QString& out)
{
    return out == QLatin1String("-");
}

// Lines, each ended by CR LF, to the file or to standard output.
void writeLines(const QString& out, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += l.toUtf8() + "\r\n";
    FileWriter writer(out, FileWriter::Dash::IsStandardOutput);
    writer.Write(bytes);
    writer.Commit();
}

} // namespace

int Cli::exportRelations(const ParsedCommand& c)
{
    onePositional(c);
    const QString form = c.value(QStringLiteral("form"), QStringLiteral("file"));
    if (form != QLatin1String("file") && form != QLatin1String("clipboard"))
        throw UsageError(QStringLiteral("--form must be file or clipboard"));
    const QString out = OutputOption(c, QStringLiteral("out"), QStringLiteral("-"));
    openRepository(c.positional.first());

    Engine& db = m_dm->ParadoxDB();
    ContentQueries::FilterChoice choice;
    const auto types = typeRows(db);
    if (c.values.contains(QStringLiteral("base-type")))
        choice.sourceType = codeOf(c.value(QStringLiteral("base-type")), types, "type");
    if (c.values.contains(QStringLiteral("relation")))
        choice.relation = codeOf(c.value(QStringLiteral("relation")), relationRows(db), "relation");
    if (c.values.contains(QStringLiteral("target-type")))
        choice.targetType = codeOf(c.value(QStringLiteral("target-type")), types, "type");
    if (c.values.contains(QStringLiteral("base-name")))
        choice.sourceName = c.value(QStringLiteral("base-name"));
    if (c.values.contains(QStringLiteral("target-name")))
        choice.targetName = c.value(QStringLiteral("target-name"));
    ContentQueries(*m_dm).ApplyFilter(choice);

    const auto exportForm =
        form == QLatin1String("file") ? RelationExport::Form::File : RelationExport::Form::Clipboard;
    RelationExport exporter(*m_dm);
    const RelationSelection selection = RelationExport::TableSelection(*m_dm);
    if (!toStandardOutput(out)) {
        const int rows = exporter.WriteFile(QFileInfo(out).absoluteFilePath(), selection, exportForm);
        m_messages.ShowInfo(QStringLiteral("%1 relations written to %2").arg(QString::number(rows), out));
        return 0;
    }
    FileWriter stdOut(out, FileWriter::Dash::IsStandardOutput);
    exporter.Write(stdOut, selection, exportForm);
    stdOut.Commit();
    return 0;
}

int Cli::ownership(const ParsedCommand& c)
{
    onePositional(c);
    const QString out = OutputOption(c, QStringLiteral("out"), QStringLiteral("-"));
    openRepository(c.positional.first());
    DataOwnershipTable table(*m_dm, m_progress);
    const auto codes = table.FindCodes();
    if (!codes)
        throw EQuorvaneError(DataOwnershipTable::MissingCodesMessage());
    const QStringList lines = table.Build(*codes, Configuration::Current().TooManyRelations);
    m_progress.HideProgress();
    writeLines(out, lines);
    if (!toStandardOutput(out))
        m_messages.ShowInfo(QStringLiteral("%1 lines written to %2").arg(QString::number(lines.size()), out));
    return 0;
}

int Cli::nodeExport(const ParsedCommand& c)
{
    onePositional(c);
    if (!c.values.contains(QStringLiteral("type")) || !c.values.contains(QStringLiteral("name")))
        throw UsageError(QStringLiteral("--type and --name are needed"));
    int max = Configuration::Current().MaxExportedNodeSize;
    if (c.values.contains(QStringLiteral("max"))) {
        bool ok = false;
        max = c.value(QStringLiteral("max")).toInt(&ok);
        if (!ok || max < 1)
            throw UsageError(QStringLiteral("--max must be a whole number from 1 to %1")
                                 .arg(std::numeric_limits<int>::max()));
    }
    const QString out = OutputOption(c, QStringLiteral("out"), QStringLiteral("-"));
    openRepository(c.positional.first());

    Engine& db = m_dm->ParadoxDB();
    const auto types = typeRows(db);
    const int type = codeOf(c.value(QStringLiteral("type")), types, "type");
    const QString name = c.value(QStringLiteral("name"));
    QList<int> targetTypes;
    for (const QString& part : c.value(QStringLiteral("types")).split(QLatin1Char(','), Qt::SkipEmptyParts))
        targetTypes.append(codeOf(part, types, "type"));
    NeedKnownEntity(type, name);

    NodeOwnershipExport exporter(*m_dm, m_progress, m_messages);
    exporter.MaxExportedNodeSize = max;
    exporter.OwnedTypeItems(type);
    const std::unique_ptr<TMyXMLNodeList> doc = exporter.Export(type, name, targetTypes);
    m_progress.HideProgress();
    WriteOutput(out, doc->FileText());
    if (toStandardOutput(out))
        return 0;
    m_messages.ShowInfo(QStringLiteral("%1 elements written to %2").arg(QString::number(doc->Count()), out));
    return 0;
}
