#pragma once

#include "tree/core/TreeNode.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>

class MessageSink;
class ProgressSink;
class TDM_BDE;
class TMyXMLNodeList;

// The ownership tree of an entity as an XML document: under "Node_tree" the entity, named by
// its type's long name, and under every entity the entities it OWNS, directly and indirectly,
// each named by its type's long name with its name in the attribute Name. The document holds
// at most MaxExportedNodeSize tokens; an export that would grow beyond that ends with its
// message and no document.
class NodeOwnershipExport
{
public:
    NodeOwnershipExport(TDM_BDE& dm, ProgressSink& progress, MessageSink& messages);

    // The types the owned entities may be restricted to, as "long name=code", in the order the
    // rows come; sets OwnsRelation from them. With no such type, OwnsRelation is the code of
    // the relation OWNS itself (-1 when the repository has none).
    QStringList OwnedTypeItems(int entityType);
    int OwnsRelation = -1;
    int MaxExportedNodeSize = 100;

    // The statement that reads what an entity owns, restricted to the given target types
    // (none: every type).
    QString OwnedRowsStatement(const QList<int>& targetTypes) const;

    // The document of the entity (type code, name) with its owned entities of the given types.
    // The size limit ends it through the message sink (ESilentAbort); a break on the progress
    // sink ends it too.
    std::unique_ptr<TMyXMLNodeList> Export(int type, const QString& name, const QList<int>& targetTypes);

    // A name as the attribute Name holds it: "<" as "&lt;" and ">" as "&gt;", nothing else.
    static QString EscapedName(const QString& name);
    // "type_name_node_export" without an extension: "<" and ">" of the name become "(" and ")",
    // and path separators "_", so that the proposal stays a file name in the chosen folder.
    static QString ProposedFileName(const QString& typeName, const QString& name);

private:
    void exportStep(const TMyRec& owner, int depth);
    // The rows of the entities the export can reach, read level by level before it, a batch of
    // entities per read; no further than the document's limit can go.
    void readAhead(int type, const QString& name);
    static TMyRec recordOf(const QVariantList& values);

    TDM_BDE& m_dm;
    ProgressSink& m_progress;
    MessageSink& m_messages;
    TMyXMLNodeList* m_doc = nullptr;
    QString m_statement;
    QHash<QPair<int, QString>, QList<TMyRec>> m_ahead; // (type, name) -> the rows it owns
};
