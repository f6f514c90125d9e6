#pragma once

#include "tree/core/TreeNode.h"
#include "tree/core/TreeStatements.h"
#include "tree/core/ViewFilters.h"

#include <QString>
#include <optional>

class MessageSink;
class Query;
class TDM_BDE;
class TLimitChooser;
class TTreeObserver;

// One relation row as the tree reads it, whatever the column order of the statement.
struct TRelationRow
{
    qint32 AutoKey = 0;
    qint32 SourceType = 0;
    QString SourceName;
    qint32 Relation = 0;
    qint32 TargetType = 0;
    QString TargetName;
    QString TargetDescr;
};

// What the node details box shows: each text goes to the control named beside it.
struct TNodeDetails
{
    bool Filled = false; // false: every text empty (the box is emptied)
    QString SourceType;  // LSourceType: type long name of NearType
    QString TargetType;  // LTargetType: type long name of FarType
    QString InternalKey; // LInternalKey: AutoKey in decimal
    QString Source;      // EditSource: NearName
    QString Relation;    // EditRelation: relation long name of Relation
    QString Target;      // EditTarget: FarName (editable when Filled)
    QString Descr;       // EditDescr: FarDescr

    bool operator==(const TNodeDetails&) const = default;
};

// How an opening ended.
struct TOpenResult
{
    enum class Outcome
    {
        NotOpened,         // no node, a root, no record, or an entity node opened before
        Opened,            // queried; Added children were added (possibly none)
        DuplicateSelected, // an opened node with the same caption was selected instead
        Cancelled          // the limit was not accepted: nothing changed
    };
    Outcome Result = Outcome::NotOpened;
    TTreeNode* Duplicate = nullptr;
    int Added = 0;
};

// The relation tree: its nodes, the building of roots from the relation list query, the
// opening of entity and relation group nodes with the duplicate test and the limit, the
// details of a node, and the removal of nodes. It reads the repository through the data
// module's lookups and its own prepared statements, restricted by the current view; empty
// results are reported as the two warnings on the message sink; the limit is asked of the
// limit chooser. The view over it (the tree panel's model) learns every change through the
// observer. Database errors raise EDatabaseError; nodes added before the failure stay.
class TRelationTree
{
public:
    enum class RootMode
    {
        PathOnly, // the chosen row, the root's other relations as closed groups
        AllRows   // every row of the query, one forward group per relation
    };
    static constexpr quint8 Forwards = 0;
    static constexpr quint8 Backwards = 1;

    TRelationTree(TDM_BDE& dm, MessageSink& messages, TLimitChooser& chooser);
    ~TRelationTree();
    TRelationTree(const TRelationTree&) = delete;
    TRelationTree& operator=(const TRelationTree&) = delete;

    // ---- Settings --------------------------------------------------------------------------
    // The view's fragments for every statement from now on (the nodes stay as they are).
    void SetViewFilters(const TViewFilters& filters);
    const TViewFilters& ViewFilters() const { return m_statements.ViewFilters(); }
    void SetLimitChooser(TLimitChooser& chooser) { m_chooser = &chooser; }
    // The most rows an opening loads without asking the chooser: TooManyRelations of the
    // configuration unless set here.
    int TooManyRelations() const;
    void SetTooManyRelations(int rows) { m_tooManyRelations = rows; }
    // nullptr: nobody is told.
    void SetObserver(TTreeObserver* observer) { m_observer = observer; }

    // ---- Nodes -----------------------------------------------------------------------------
    // parent nullptr stands for the top level: the roots.
    int ChildCount(const TTreeNode* parent) const;
    TTreeNode* Child(const TTreeNode* parent, int row) const;
    int RootCount() const { return ChildCount(nullptr); }
    TTreeNode* Root(int row) const { return Child(nullptr, row); }
    bool HasNodes() const { return RootCount() > 0; }
    int NodeCount() const;
    // Display order: each root followed by its descendants, depth first.
    TTreeNode* FirstNode() const;
    static TTreeNode* NextNode(const TTreeNode* node);

    // The whole tree as the saved tree file holds it: per node its level in tab characters,
    // its caption and CR LF.
    QString TreeText() const;

    // ---- Building and opening --------------------------------------------------------------
    // A new root (after the existing ones) from the relation list query (QBaseDB_L2: columns
    // Target_type, Target_Name, AutoKey, Source_Type, Source_Name, Relation, Target_Descr),
    // positioned on the chosen row. The root is expanded and selected. nullptr, and nothing
    // added, when the query is not on a row.
    TTreeNode* AddRootFromRelationQuery(Query& relations, RootMode mode);
    // Opens an entity node (its forward and backward groups) or a relation group node (its
    // rows); force skips the duplicate test. Roots are not opened. Clears the messages first.
    TOpenResult OpenNode(TTreeNode* node, bool force);
    // The first node in display order that is at an even level not deeper than the node's,
    // is not the node, has the node's caption exactly and has children; nullptr if none.
    TTreeNode* FindDuplicate(const TTreeNode* node) const;
    // The description of an entity as a target: the one distinct Target_Descr of the rows
    // with that Target_Type and Target_Name, empty when there is none or more than one.
    QString LookupDescription(qint32 type, const QString& name);

    // A record from a row read forwards (Direction 0) or backwards (Direction 1).
    static TMyRec BuildNodeRecord(const TRelationRow& row, quint8 direction);
    // The current row of a query with the relation table's column names.
    static TRelationRow RowOf(const Query& query);
    // The record built last by a root building or an opening (the details box shows it
    // without its description until a node's details are shown); reset by each of them.
    const std::optional<TMyRec>& LastBuiltRecord() const { return m_lastBuilt; }
    // The node that record belongs to; nullptr when there is none or it was removed.
    TTreeNode* LastBuiltNode() const { return m_lastBuiltNode; }

    // A chain of forward rows (each row's target the next row's source) as a new root: the
    // root as a root of the first row is built with only that row, then each entity along the
    // chain opened as a click opens it, with the next row's entity under its group. The last
    // entity stays closed and is selected. nullptr, and no root, for an empty chain.
    TTreeNode* AddChainRoot(const std::vector<TRelationRow>& chain);

    // A node with a caption only, as a saved tree file gives it, appended to parent (nullptr:
    // a new root). It is never opened and shows no details.
    TTreeNode* AddCaptionNode(TTreeNode* parent, const QString& caption);

    // ---- Expansion -------------------------------------------------------------------------
    // Sets the flag and asks the view to follow.
    void SetExpanded(TTreeNode* node, bool expanded);
    // The view expanded or collapsed the node itself: only the flag follows.
    void NoteExpanded(TTreeNode* node, bool expanded);

    // ---- Details ---------------------------------------------------------------------------
    // What the details box shows for the node: filled for a root or an entity node with a
    // record, which becomes the DetailsNode; otherwise empty, and the box has no node.
    TNodeDetails ShowNodeDetails(TTreeNode* node);
    // What the box shows after a root building or an opening: the record built last, without
    // its description, whose node becomes the DetailsNode (so that a correction changes the
    // row the box shows). Not filled, and nothing changed, when no record was built.
    TNodeDetails ShowLastBuilt();
    // The texts of a record, as ShowNodeDetails fills them.
    TNodeDetails RecordDetails(const TMyRec& record);
    // The node whose record the details box shows; nullptr at start and once it is removed.
    TTreeNode* DetailsNode() const { return m_detailsNode; }
    void ClearDetailsNode() { m_detailsNode = nullptr; }

    // ---- Editing ---------------------------------------------------------------------------
    // The data module the tree reads through.
    TDM_BDE& DataModule() const { return m_dm; }
    // Gives a root or an entity node a new caption and record; its children stay as they are.
    void ChangeEntityNode(TTreeNode* node, const QString& caption, const TMyRec& record);

    // ---- Removal ---------------------------------------------------------------------------
    void RemoveNode(TTreeNode* node);     // with its descendants
    void RemoveChildren(TTreeNode* node); // its descendants; an entity node opens again
    void Clear();                         // every node

    // ---- Caption rules ---------------------------------------------------------------------
    // " : " + description, or empty for an empty description and for "?".
    static QString DescriptionSuffix(const QString& description);
    // "<type long name> - <name>" followed by the description suffix.
    static QString EntityCaption(const QString& typeLongName, const QString& name,
                                 const QString& description = QString());

    // The two warnings of an empty opening.
    static QString BottomWarning();
    static QString TopWarning();
    // Gives an entity node or a root its state image (TreeState), as an opening does.
    void SetStateImage(TTreeNode* node, int state) { setState(node, state); }

private:
    class ChildBatch;

    TOpenResult openEntity(TTreeNode* node, bool force);
    TOpenResult openGroup(TTreeNode* group);
    TMyRec buildRecord(const TRelationRow& row, quint8 direction);
    QString typeName(qint32 code);
    void setState(TTreeNode* node, int state);
    void requestSelection(TTreeNode* node);
    void removeRows(TTreeNode* parent, int first, int last);
    TTreeNode* observed(TTreeNode* node) const { return node == &m_top ? nullptr : node; }
    const TTreeNode* nodeOrTop(const TTreeNode* node) const { return node ? node : &m_top; }

    TDM_BDE& m_dm;
    MessageSink& m_messages;
    TLimitChooser* m_chooser;
    TTreeObserver* m_observer = nullptr;
    TTreeStatements m_statements;
    std::optional<int> m_tooManyRelations;
    TTreeNode m_top; // the invisible parent of the roots
    TTreeNode* m_detailsNode = nullptr;
    std::optional<TMyRec> m_lastBuilt;
    TTreeNode* m_lastBuiltNode = nullptr;
};
