/*
 * Builds the XML tree of what an entity owns from the rows of the relation table. OwnsRelation has
 * to be set first, by OwnedTypeItems or the caller, since the statement takes that code into its
 * text. Export then composes one statement, has readAhead fetch rows level by level into m_ahead,
 * and lets exportStep recurse over them, adding a node per row. The members m_doc, m_statement and
 * m_ahead serve one Export call at a time, so a nested call on the same object would upset the
 * running one.
 */
#include "export/core/NodeOwnershipExport.h"

#include "base/MessageSink.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "impact/core/PellamXML.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LevelReadStatement.h"

#include <QScopeGuard>
#include <QSet>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>

NodeOwnershipExport::NodeOwnershipExport(TDM_BDE& dm, ProgressSink& progress, MessageSink& messages)
    : m_dm(dm), m_progress(progress), m_messages(messages)
{
}

// Only types with a code above entityType are offered: for 5 the codes start at 6 or higher, and
// the entity's own type is left out.
QStringList NodeOwnershipExport::OwnedTypeItems(int entityType)
{
    Engine& db = m_dm.ParadoxDB();
    QStringList items;
    OwnsRelation = -1;
    const QList<QSqlRecord> rows = db.SelectAll(
        QStringLiteral(
            "select Type_Code,Type_SName,Type_LName,Relation_Code from Relations_LDB a,Types_LDB b "
            "where a.Relation_Type_Code = b.Type_Code and Relation_SName = 'OWNS'  and Type_Code > ") +
        QString::number(entityType));
    for (const QSqlRecord& r : rows) {
        items.append(r.value(2).toString() + QLatin1Char('=') + r.value(0).toString());
        OwnsRelation = r.value(3).toInt();
    }
    if (rows.isEmpty()) {
        // The relation is the same whatever the list holds: without a row, the one named OWNS.
        const QVariant code = db.SelectValue(
            QStringLiteral("select min(Relation_Code) from Relations_LDB where Relation_SName = 'OWNS'"));
        OwnsRelation = code.isNull() ? -1 : code.toInt();
    }
    return items;
}

// recordOf reads the columns back by position, so a change to the select list has to be made there
// too. The source type and name stay parameters because one text serves every entity of the walk.
QString NodeOwnershipExport::OwnedRowsStatement(const QList<int>& targetTypes) const
{
    QString sql = QStringLiteral("select AutoKey,Source_Type,Source_Name,Relation,Target_Type ,Target_Name,"
                                 "Target_Descr    from quorvanebasedb  where Source_Name=:Source_Name and "
                                 "Source_Type = :Source_Type  and   Relation = ") +
                  QString::number(OwnsRelation) + QStringLiteral(" \r\n");
    if (!targetTypes.isEmpty()) {
        QString conditions;
        for (int code : targetTypes)
            conditions += QStringLiteral(" or Target_Type = ") + QString::number(code);
        // For the codes 3 and 5, conditions is " or Target_Type = 3 or Target_Type = 5"; cutting
        // through the first or leaves a list that can stand in the brackets. Without the brackets
        // the second condition would escape the tests on source and relation.
        sql += QStringLiteral(" and (") + conditions.mid(conditions.indexOf(QLatin1String("or")) + 2) +
               QStringLiteral(")\r\n");
    }
    return sql;
}

QString NodeOwnershipExport::EscapedName(const QString& name)
{
    QString s = name;
    s.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    s.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return s;
}

QString NodeOwnershipExport::ProposedFileName(const QString& typeName, const QString& name)
{
    const QString proposal =
        FileNameFromEntity(typeName + QLatin1Char('_') + name + QStringLiteral("_node_export"));
    const qsizetype dot = proposal.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? proposal : proposal.left(dot);
}

// The type restriction holds at every depth, as all levels share the statement: an owned entity of
// another type is left out, together with whatever is reached only through it.
std::unique_ptr<TMyXMLNodeList> NodeOwnershipExport::Export(int type, const QString& name,
                                                            const QList<int>& targetTypes)
{
    auto doc = std::make_unique<TMyXMLNodeList>(QStringLiteral("<Node_tree></Node_tree>"));
    m_doc = doc.get();
    const auto done = qScopeGuard([this] { m_doc = nullptr; });
    m_statement = OwnedRowsStatement(targetTypes);
    const auto forget = qScopeGuard([this] { m_ahead.clear(); });
    readAhead(type, name);
    TMyRec start;
    start.FarType = type;
    start.FarName = name;
    doc->AddNode(QStringLiteral("<%1 Name=\"%2\">").arg(m_dm.TypeLongName(type), EscapedName(name)), 1,
                 TNodePlacement::AsGiven);
    exportStep(start, 2);
    return doc;
}

TMyRec NodeOwnershipExport::recordOf(const QVariantList& values)
{
    TMyRec rec;
    rec.AutoKey = values[0].toInt();
    rec.NearType = values[1].toInt();
    rec.NearName = values[2].toString();
    rec.Relation = values[3].toInt();
    rec.FarType = values[4].toInt();
    rec.FarName = values[5].toString();
    rec.FarDescr = values[6].toString();
    return rec;
}

void NodeOwnershipExport::readAhead(int type, const QString& name)
{
    constexpr int BatchEntities = 4096;
    LevelReadStatement level(m_dm.ParadoxDB(), m_statement,
                             {QStringLiteral("Source_Type"), QStringLiteral("Source_Name")});
    level.SetConnections(std::clamp(QThread::idealThreadCount(), 1, 16), 64);
    std::vector<QPair<int, QString>> entities{{type, name}};
    // Each entity is read once, even with several owners or when ownership leads back to it, so
    // the loop ends on circular data.
    QSet<QPair<int, QString>> seen{entities.front()};
    // The walk below meets no more entities than its document holds nodes.
    while (!entities.empty() && m_ahead.size() <= MaxExportedNodeSize) {
        std::vector<QPair<int, QString>> next;
        // 5000 entities make two reads, of 4096 and 904. The size limit is tested between levels
        // only, so a level once begun is read to its end.
        for (size_t from = 0; from < entities.size(); from += BatchEntities) {
            const size_t to = std::min(entities.size(), from + BatchEntities);
            level.ClearEntities();
            for (size_t i = from; i < to; ++i) {
                level.AddEntity(entities[i].first, entities[i].second);
                // The empty entry marks the entity as read: exportStep then sees that it owns
                // nothing and does not ask the database again.
                m_ahead.insert(entities[i], {});
            }
            level.Select();
            while (level.Next()) {
                const TMyRec rec = recordOf({level.Value(0), level.Value(1), level.Value(2), level.Value(3),
                                             level.Value(4), level.Value(5), level.Value(6)});
                const QPair<int, QString> owned{rec.FarType, rec.FarName};
                if (!seen.contains(owned)) {
                    seen.insert(owned);
                    next.push_back(owned);
                }
                // Entity counts within the batch, so from has to be added: in the second batch,
                // index 3 is entities[4099].
                m_ahead[entities[from + size_t(level.Entity())]].append(rec);
            }
        }
        entities = std::move(next);
    }
}

void NodeOwnershipExport::exportStep(const TMyRec& owner, int depth)
{
    // Ownership that runs in a circle would recurse without end; this limit is what stops it.
    if (m_doc->Count() >= MaxExportedNodeSize) {
        m_messages.ShowError(QStringLiteral("More than %1 result records(%2)!")
                                 .arg(QString::number(MaxExportedNodeSize), QString::number(m_doc->Count())),
                             false);
        throw ESilentAbort();
    }
    // Every row is read before going deeper, as the deeper steps run the statement again.
    QList<TMyRec> records;
    // An entity is absent here only when readAhead stopped at its limit before reaching that
    // level; it is then read singly.
    const auto ahead = m_ahead.constFind({owner.FarType, owner.FarName});
    if (ahead != m_ahead.constEnd()) {
        records = ahead.value();
    } else {
        for (const QSqlRecord& r :
             m_dm.ParadoxDB().SelectAll(m_statement, {{QStringLiteral("Source_Type"), owner.FarType},
                                                      {QStringLiteral("Source_Name"), owner.FarName}}))
            records.append(recordOf(
                {r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), r.value(5), r.value(6)}));
    }
    if (records.isEmpty())
        return;
    // The statement asks for no order: the rows go in the order they were stored.
    std::stable_sort(records.begin(), records.end(),
                     [](const TMyRec& a, const TMyRec& b) { return a.AutoKey < b.AutoKey; });
    // Two steps per row, one before and one after its subtree, so three rows make six. An entity
    // without rows has returned above and opens no progress of its own.
    m_progress.BeginSubProgress(2 * static_cast<int>(records.size()),
                                QStringLiteral("Exporting...Press Esc to stop!"));
    const auto end = qScopeGuard([this] { m_progress.EndSubProgress(); });
    for (const TMyRec& r : records) {
        m_progress.StepSubProgress();
        m_doc->AddNode(
            QStringLiteral("<%1 Name=\"%2\">").arg(m_dm.TypeLongName(r.FarType), EscapedName(r.FarName)),
            depth, TNodePlacement::AsGiven);
        exportStep(r, depth + 1);
        m_progress.StepSubProgress();
    }
}
