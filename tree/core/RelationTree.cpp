/*
 * Grows a tree of stored relations step by step, as nodes are opened. Below a root, levels of
 * relation groups and levels of entities alternate: opening an entity reads the groups of its
 * relations in both directions, and opening a group reads the entities on the other side of its
 * rows. New children pass through a batch that attaches and announces them together, and removals
 * pass through one routine that keeps row numbers, caption records and remembered nodes in step.
 * An observer, if there is one, is told of each such change, so a view can follow the tree.
 */
#include "tree/core/RelationTree.h"

#include "base/Configuration.h"
#include "base/MessageSink.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/PreparedStatement.h"
#include "tree/core/LimitChooser.h"
#include "tree/core/TreeObserver.h"

#include <algorithm>

namespace {

// An opening announces its new children in batches: the first ones soon, so that the view
// can show them while the rest is read, and then fewer, larger batches.
constexpr int kFirstBatch = 1000;
constexpr int kLargestBatch = 65536;

// A database null becomes empty text, so two null aggregates compare as equal in describedBy.
QString textOf(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// The description of an entity from the aggregates of its rows as a target, from column
// first on: the least and greatest value, the rows with a value, all rows. Exactly one
// distinct value makes a description: every row holds the same text, or none holds any
// (which reads as empty text all the same).
QString describedBy(const PreparedStatement& s, int first)
{
    const QString least = textOf(s.Value(first));
    // Three rows that all hold "Payroll" give least and greatest "Payroll" and counts 3 and 3, so
    // "Payroll" is the description. If one of them is null the counts are 2 and 3, and the result
    // is empty although the least and greatest values agree.
    const bool single = s.Value(first + 2).toLongLong() == s.Value(first + 3).toLongLong() &&
                        least == textOf(s.Value(first + 1));
    return single ? least : QString();
}

// The columns of the two group statements, in their order.
TRelationRow forwardRow(const PreparedStatement& s)
{
    // AutoKey,Source_Type,Source_Name,Relation,Target_type,Target_Name,Target_Descr
    return {s.Value(0).toInt(), s.Value(1).toInt(), textOf(s.Value(2)), s.Value(3).toInt(),
            s.Value(4).toInt(), textOf(s.Value(5)), textOf(s.Value(6))};
}

// This statement selects the target before the source, so the indexes are crossed to fill the row
// in the same field order as forwardRow. A change to either select list has to be matched in its
// reader.
TRelationRow backwardRow(const PreparedStatement& s)
{
    // AutoKey,Target_type,Target_Name,Source_Type,Source_Name,Relation,Target_Descr
    return {s.Value(0).toInt(), s.Value(3).toInt(), textOf(s.Value(4)), s.Value(5).toInt(),
            s.Value(1).toInt(), textOf(s.Value(2)), textOf(s.Value(6))};
}

} // namespace

// Children appended to one attached parent and announced to the observer together: nodes
// wait here (their captions already count for the parent's caption test) until Flush, which
// the destructor also runs, so that what was built before a failure is kept and shown.
// Nodes appended below a waiting node are not announced on their own: they come with it.
class TRelationTree::ChildBatch
{
public:
    ChildBatch(TRelationTree& tree, TTreeNode* parent) : m_tree(tree), m_parent(parent) {}
    ~ChildBatch() { Flush(); }
    ChildBatch(const ChildBatch&) = delete;
    ChildBatch& operator=(const ChildBatch&) = delete;

    TTreeNode* Append(const QString& caption, TTreeNode::Record record)
    {
        std::unique_ptr<TTreeNode> node(new TTreeNode(m_parent->m_level + 1, caption, std::move(record)));
        node->m_parent = m_parent;
        // Waiting nodes are counted too: with 5 attached children and 3 waiting ones the new node
        // gets row 8, the place it will have once Flush has attached them in order.
        node->m_row = m_parent->ChildCount() + static_cast<int>(m_waiting.size());
        m_parent->noteChildCaption(caption);
        // Only entity nodes are remembered; groups and plain caption nodes leave the last built
        // node as it was.
        if (node->EntityRecord())
            m_tree.m_lastBuiltNode = node.get();
        m_waiting.push_back(std::move(node));
        return m_waiting.back().get();
    }
    int Waiting() const { return static_cast<int>(m_waiting.size()); }

    void Flush()
    {
        if (m_waiting.empty())
            return;
        // Both ends of the range are inclusive: 5 attached children and 3 waiting ones announce
        // rows 5 to 7. The range is fixed before the nodes move, because ChildCount and Waiting
        // both change with the move.
        const int first = m_parent->ChildCount();
        const int last = first + Waiting() - 1;
        TTreeObserver* observer = m_tree.m_observer;
        if (observer)
            observer->RowsAboutToBeInserted(m_tree.observed(m_parent), first, last);
        m_parent->m_children.reserve(m_parent->m_children.size() + m_waiting.size());
        for (auto& node : m_waiting)
            m_parent->m_children.push_back(std::move(node));
        m_waiting.clear();
        if (observer)
            observer->RowsInserted(m_tree.observed(m_parent), first, last);
    }

private:
    TRelationTree& m_tree;
    TTreeNode* m_parent;
    std::vector<std::unique_ptr<TTreeNode>> m_waiting;
};

// The top node has level -1, so that nodes appended to it come out as roots at level 0. The tree
// keeps references to the data module and the message sink and a pointer to the chooser, so all
// three must outlive it.
TRelationTree::TRelationTree(TDM_BDE& dm, MessageSink& messages, TLimitChooser& chooser)
    : m_dm(dm), m_messages(messages), m_chooser(&chooser), m_statements(dm.ParadoxDB()),
      m_top(-1, QString(), TTreeNode::Record())
{
}

TRelationTree::~TRelationTree() = default;

// ---- Settings ----------------------------------------------------------------------------------

void TRelationTree::SetViewFilters(const TViewFilters& filters)
{
    m_statements.SetViewFilters(filters);
}

// A limit set on this tree goes before the configured one. The configuration is asked at each
// call, not once at construction.
int TRelationTree::TooManyRelations() const
{
    return m_tooManyRelations.value_or(Configuration::Current().TooManyRelations);
}

// ---- Nodes -------------------------------------------------------------------------------------

int TRelationTree::ChildCount(const TTreeNode* parent) const
{
    return nodeOrTop(parent)->ChildCount();
}

// A row outside the children gives null instead of an access past the end.
TTreeNode* TRelationTree::Child(const TTreeNode* parent, int row) const
{
    const TTreeNode* p = nodeOrTop(parent);
    return row >= 0 && row < p->ChildCount() ? p->Child(row) : nullptr;
}

int TRelationTree::NodeCount() const
{
    int count = 0;
    for (const TTreeNode* n = FirstNode(); n; n = NextNode(n))
        ++count;
    return count;
}

TTreeNode* TRelationTree::FirstNode() const
{
    return m_top.HasChildren() ? m_top.Child(0) : nullptr;
}

// Walks in display order: first child, else next sibling, else the next sibling of the nearest
// ancestor that has one. The climb ends with null at the top node, the one without a parent. The
// step to a sibling relies on m_row being the node's true index, which is why removeRows
// renumbers.
TTreeNode* TRelationTree::NextNode(const TTreeNode* node)
{
    if (!node)
        return nullptr;
    if (node->HasChildren())
        return node->Child(0);
    for (const TTreeNode* n = node; n; n = n->m_parent) {
        const TTreeNode* parent = n->m_parent;
        if (!parent)
            return nullptr;
        if (n->m_row + 1 < parent->ChildCount())
            return parent->Child(n->m_row + 1);
    }
    return nullptr;
}

QString TRelationTree::TreeText() const
{
    QString text;
    for (const TTreeNode* n = FirstNode(); n; n = NextNode(n)) {
        // One tab per level, so a root starts at the margin and an entity two levels below it has
        // two tabs.
        text += QString(n->m_level, QLatin1Char('\t'));
        text += n->m_caption;
        text += QLatin1String("\r\n");
    }
    return text;
}

// Finds the first other entity, in display order and no deeper than the node, that has the same
// caption and already has children. An entity that was never opened does not count, since
// selecting it would show nothing more.
TTreeNode* TRelationTree::FindDuplicate(const TTreeNode* node) const
{
    if (!node)
        return nullptr;
    const int level = node->m_level;
    const QString& caption = node->m_caption;
    const TTreeNode* n = FirstNode();
    while (n) {
        // Entities stand on even levels and relation groups on odd ones, so the parity test keeps
        // a group with the same caption from matching.
        if (n != node && n->m_level % 2 == 0 && n->m_level <= level && n->HasChildren() &&
            n->m_caption == caption)
            return const_cast<TTreeNode*>(n);
        // Below the node's level nothing can match: the walk passes over those subtrees.
        if (n->m_level < level && n->HasChildren()) {
            n = n->Child(0);
            continue;
        }
        const TTreeNode* next = nullptr;
        // Moves on without entering the children: to the next sibling, or to that of the nearest
        // ancestor with one. For a node at level 2 the walk goes down through levels 0 and 1 and
        // tests nodes at level 2, but does not look under them.
        for (const TTreeNode* up = n; up && up->m_parent; up = up->m_parent)
            if (up->m_row + 1 < up->m_parent->ChildCount()) {
                next = up->m_parent->Child(up->m_row + 1);
                break;
            }
        n = next;
    }
    return nullptr;
}

TTreeNode* TRelationTree::AddCaptionNode(TTreeNode* parent, const QString& caption)
{
    ChildBatch batch(*this, parent ? parent : &m_top);
    // The pointer is taken before the batch flushes in its destructor and stays good afterwards:
    // the flush moves the owning pointer, not the node itself.
    return batch.Append(caption, TTreeNode::Record());
}

// ---- Records and captions ----------------------------------------------------------------------

TMyRec TRelationTree::BuildNodeRecord(const TRelationRow& row, quint8 direction)
{
    // Near is the side the walk comes from, far is the side the node stands for. For a row "A
    // calls B" the forward record has A near and B far, and the backward record has B near and A
    // far.
    TMyRec rec;
    rec.Direction = direction;
    rec.AutoKey = row.AutoKey;
    rec.Relation = row.Relation;
    if (direction == Forwards) {
        rec.NearType = row.SourceType;
        rec.NearName = row.SourceName;
        rec.FarType = row.TargetType;
        rec.FarName = row.TargetName;
        rec.FarDescr = row.TargetDescr;
    } else {
        rec.NearType = row.TargetType;
        rec.NearName = row.TargetName;
        rec.FarType = row.SourceType;
        rec.FarName = row.SourceName;
        // A row describes only its target, so the far side of a backward record has no description
        // here. DescriptionSuffix treats "?" like empty text and keeps it out of captions.
        rec.FarDescr = QStringLiteral("?");
    }
    return rec;
}

TMyRec TRelationTree::buildRecord(const TRelationRow& row, quint8 direction)
{
    // The copy in m_lastBuilt is what ShowLastBuilt displays, so records for new nodes are built
    // through here and not by BuildNodeRecord directly.
    TMyRec rec = BuildNodeRecord(row, direction);
    m_lastBuilt = rec;
    return rec;
}

// Columns are read by name, so the query may deliver them in any order, unlike the prepared
// statements, whose rows are read by index.
TRelationRow TRelationTree::RowOf(const Query& q)
{
    return {q.AsInteger(QStringLiteral("AutoKey")),     q.AsInteger(QStringLiteral("Source_Type")),
            q.AsString(QStringLiteral("Source_Name")),  q.AsInteger(QStringLiteral("Relation")),
            q.AsInteger(QStringLiteral("Target_Type")), q.AsString(QStringLiteral("Target_Name")),
            q.AsString(QStringLiteral("Target_Descr"))};
}

QString TRelationTree::DescriptionSuffix(const QString& description)
{
    if (description.isEmpty() || description == QLatin1String("?"))
        return QString();
    return QStringLiteral(" : ") + description;
}

QString TRelationTree::EntityCaption(const QString& typeLongName, const QString& name,
                                     const QString& description)
{
    // Captions look like "Program - ABC : Payroll", or "Program - ABC" without a description. They
    // are also compared as text to find duplicates, in FindDuplicate and among the children of a
    // group, so the format must be the same wherever an entity caption is built.
    return typeLongName + QStringLiteral(" - ") + name + DescriptionSuffix(description);
}

QString TRelationTree::BottomWarning()
{
    return QStringLiteral("Bottom reached, no more forward referencs!");
}

QString TRelationTree::TopWarning()
{
    return QStringLiteral("Top element, nothing refers to it!");
}

QString TRelationTree::typeName(qint32 code)
{
    return m_dm.TypeLongName(code);
}

QString TRelationTree::LookupDescription(qint32 type, const QString& name)
{
    const auto s =
        m_statements.Select(TTreeStatements::DescriptionSql(),
                            {{QStringLiteral("Target_Type"), type}, {QStringLiteral("Target_Name"), name}});
    if (!s->Next())
        return QString();
    // The values are taken out of the current row before Finish ends the read.
    const QString description = describedBy(*s, 0);
    s->Finish();
    return description;
}

// ---- Roots -------------------------------------------------------------------------------------

TTreeNode* TRelationTree::AddRootFromRelationQuery(Query& q, RootMode mode)
{
    // Cleared before the checks, so a call that adds no root also leaves no earlier record for
    // ShowLastBuilt.
    m_lastBuilt.reset();
    m_lastBuiltNode = nullptr;
    if (!q.Active() || q.Eof() || q.RecNo() < 0)
        return nullptr;
    // The current row is copied first, because the full mode below rewinds the query and runs it
    // to its end.
    const TRelationRow chosen = RowOf(q);
    // The root stands for the near side of its record, the source of the chosen row, while deeper
    // entities stand for the far side. The group statements below therefore ask for NearName and
    // NearType.
    const TMyRec rootRec = buildRecord(chosen, Forwards);

    TTreeNode* root = nullptr;
    TTreeNode* groupToExpand = nullptr;
    {
        // The root waits in the batch while its subtree grows, and is announced with it.
        ChildBatch top(*this, &m_top);
        root = top.Append(EntityCaption(typeName(chosen.SourceType), chosen.SourceName), rootRec);
        // Groups and entities are attached directly, without a batch of their own: the root is not
        // announced yet, so the observer must not hear of nodes below it.
        auto addGroup = [&](const QString& caption, quint8 direction, qint32 relation) {
            std::unique_ptr<TTreeNode> g(new TTreeNode(1, caption, TRelationGroupRec{direction, relation}));
            return root->appendChild(std::move(g));
        };
        auto addEntity = [&](TTreeNode* group, const TRelationRow& row) {
            std::unique_ptr<TTreeNode> e(
                new TTreeNode(2, EntityCaption(typeName(row.TargetType), row.TargetName, row.TargetDescr),
                              buildRecord(row, Forwards)));
            // ChildBatch::Append is not used here, so the last built node has to be noted by hand.
            m_lastBuiltNode = group->appendChild(std::move(e));
        };

        if (mode == RootMode::PathOnly) {
            groupToExpand = addGroup(m_dm.RelationLongName(chosen.Relation), Forwards, chosen.Relation);
            addEntity(groupToExpand, chosen);
            // In this mode only the group of the chosen row is filled, and with that row alone.
            // The further groups stay empty until they are opened.
            const auto s = m_statements.Select(m_statements.RootForwardGroupsSql(),
                                               {{QStringLiteral("Source_Name"), rootRec.NearName},
                                                {QStringLiteral("Source_Type"), rootRec.NearType},
                                                {QStringLiteral("AutoKey"), rootRec.AutoKey},
                                                {QStringLiteral("Relation"), rootRec.Relation}});
            while (s->Next()) {
                const qint32 relation = s->Value(0).toInt();
                addGroup(m_dm.RelationLongName(relation), Forwards, relation);
            }
        } else {
            q.First();
            qint32 lastRelation = -1;
            TTreeNode* group = nullptr;
            while (!q.Eof()) {
                const TRelationRow row = RowOf(q);
                // A new group starts whenever the relation changes, so the query must deliver its
                // rows ordered by relation: 3, 3, 5 gives two groups, but 3, 5, 3 would give
                // three. The test on group covers the first row whatever its code.
                if (!group || row.Relation != lastRelation) {
                    // Only the flag is set, since the observer does not know the group yet; the
                    // loop at the end repeats it through SetExpanded.
                    if (group)
                        group->m_expanded = true;
                    group = addGroup(m_dm.RelationLongName(row.Relation), Forwards, row.Relation);
                    lastRelation = row.Relation;
                }
                addEntity(group, row);
                q.Next();
            }
            groupToExpand = group;
        }

        // A reverse name "nothing" is shown at the root like any other.
        const auto s = m_statements.Select(m_statements.RootBackwardGroupsSql(),
                                           {{QStringLiteral("Target_name"), rootRec.NearName},
                                            {QStringLiteral("Target_Type"), rootRec.NearType}});
        while (s->Next()) {
            const qint32 relation = s->Value(0).toInt();
            addGroup(m_dm.RelationReverseName(relation), Backwards, relation);
        }
    }

    // The batch has ended, so root and subtree are now announced and the observer can be asked to
    // expand and select them.
    SetExpanded(root, true);
    requestSelection(root);
    for (int i = 0; i < root->ChildCount(); ++i) {
        TTreeNode* g = root->Child(i);
        if (g == groupToExpand)
            g->m_expanded = true;
        if (g->m_expanded)
            SetExpanded(g, true);
    }
    return root;
}

// ---- Opening -----------------------------------------------------------------------------------

TOpenResult TRelationTree::OpenNode(TTreeNode* node, bool force)
{
    m_messages.ClearMessages();
    if (!node || node->IsRoot())
        return {};
    // Reset only after the check above: a call for no node or for a root clears the messages but
    // keeps the last built record.
    m_lastBuilt.reset();
    m_lastBuiltNode = nullptr;
    return node->IsGroup() ? openGroup(node) : openEntity(node, force);
}

TOpenResult TRelationTree::openEntity(TTreeNode* node, bool force)
{
    const TMyRec* rec = node->EntityRecord();
    // An entity that already has children is not read a second time.
    if (!rec || node->HasChildren())
        return {};
    if (!force) {
        // Without force an entity that is open elsewhere is selected there instead of being read
        // again, which also keeps circular relations from being followed round and round unasked.
        if (TTreeNode* found = FindDuplicate(node)) {
            requestSelection(found);
            return {TOpenResult::Outcome::DuplicateSelected, found, 0};
        }
    }
    const TMyRec r = *rec;
    int added = 0;
    {
        ChildBatch batch(*this, node);
        QVariantMap forward{{QStringLiteral("Source_Name"), r.FarName},
                            {QStringLiteral("Source_Type"), r.FarType}};
        // A node read forwards leaves out the row it was built from.
        const bool withoutOwnRow = r.Direction == Forwards;
        if (withoutOwnRow)
            forward.insert(QStringLiteral("AutoKey"), r.AutoKey);
        bool any = false;
        {
            const auto s = m_statements.Select(m_statements.ForwardGroupsSql(withoutOwnRow), forward);
            while (s->Next()) {
                any = true;
                const qint32 relation = s->Value(0).toInt();
                batch.Append(m_dm.RelationLongName(relation), TRelationGroupRec{Forwards, relation});
                ++added;
            }
        }
        if (!any) {
            setState(node, TreeState::Bottom);
            m_messages.ShowWarning(BottomWarning());
        }
        any = false;
        {
            const auto s = m_statements.Select(
                m_statements.BackwardGroupsSql(),
                {{QStringLiteral("Target_name"), r.FarName}, {QStringLiteral("Target_Type"), r.FarType}});
            while (s->Next()) {
                // Set before the test for "nothing", so an entity whose only backward relations
                // lack a reverse meaning gets no group but is not marked as a top element either.
                any = true;
                const qint32 relation = s->Value(0).toInt();
                const QString reverse = m_dm.RelationReverseName(relation);
                // Below the root a relation without a reverse meaning is not followed back.
                if (reverse == QLatin1String("nothing"))
                    continue;
                batch.Append(reverse, TRelationGroupRec{Backwards, relation});
                ++added;
            }
        }
        if (!any) {
            // The state holds one value: an entity without rows in either direction gets both
            // warnings and ends as Top, which replaces the Bottom set before.
            setState(node, TreeState::Top);
            m_messages.ShowWarning(TopWarning());
        }
    }
    // Comes after the block, whose end flushes the batch, so that the groups are attached when the
    // observer hears of the expansion.
    SetExpanded(node, true);
    return {TOpenResult::Outcome::Opened, nullptr, added};
}

TOpenResult TRelationTree::openGroup(TTreeNode* group)
{
    TTreeNode* parent = group->Parent();
    const TRelationGroupRec* grec = group->GroupRecord();
    qint32 type = 0;
    QString name;
    // The rows of a group belong to the entity above it, so type and name come from the parent and
    // only direction and relation from the group.
    if (!grec || !parent || !parent->EntityOf(type, name))
        return {};
    const bool forward = grec->Direction == Forwards;
    const quint8 direction = forward ? Forwards : Backwards;
    const QString sql = forward ? m_statements.ForwardRowsSql() : m_statements.BackwardRowsSql();
    const QVariantMap params = forward ? QVariantMap{{QStringLiteral("Source_Name"), name},
                                                     {QStringLiteral("Source_Type"), type},
                                                     {QStringLiteral("Relation"), grec->Relation}}
                                       : QVariantMap{{QStringLiteral("Target_name"), name},
                                                     {QStringLiteral("Target_Type"), type},
                                                     {QStringLiteral("Relation"), grec->Relation}};
    // The reader has to match the statement chosen above, because the two select their columns in
    // different orders.
    auto readRow = forward ? forwardRow : backwardRow;

    // Up to one row more than the limit is read ahead: enough to know whether to ask.
    const int limit = std::max(0, TooManyRelations());
    const auto s = m_statements.Select(sql, params);
    // However the opening ends (a cancelled limit, a failure), the statement's read ends with
    // it: an unfinished read would keep other users from writing.
    struct FinishRead
    {
        PreparedStatement& statement;
        ~FinishRead() { statement.Finish(); }
    } finishRead{*s};
    std::vector<TRelationRow> ahead;
    // With a limit of 100 up to 101 rows are read: 100 rows are shown without asking, the 101st
    // makes the chooser appear. The size is tested first, so no row beyond that is fetched. A
    // negative limit counts as 0, and then a single row is enough to ask.
    while (static_cast<int>(ahead.size()) <= limit && s->Next())
        ahead.push_back(readRow(*s));
    // No rows at all marks the parent entity, not the group, as Bottom or Top and collapses both.
    // The outcome is still Opened, with nothing added.
    if (ahead.empty()) {
        setState(parent, forward ? TreeState::Bottom : TreeState::Top);
        m_messages.ShowWarning(forward ? BottomWarning() : TopWarning());
        SetExpanded(group, false);
        SetExpanded(parent, false);
        return {TOpenResult::Outcome::Opened, nullptr, 0};
    }

    // More rows than the limit: the rest is read on from the same statement after the choice.
    const bool more = static_cast<int>(ahead.size()) > limit;
    bool onlyChosen = false;
    QSet<QString> chosen;
    if (more) {
        // The statement ends before the chooser waits for the analyst: a read left open while a
        // window waits would keep every other user from writing. The rows are read anew after
        // the choice, from the state the repository is in then.
        s->Finish();
        Query& rows = forward ? *m_dm.QBaseDB_L5 : *m_dm.QBaseDB_L5_Rev;
        // The query object is shared by openings in the same direction, so it is closed before it
        // gets a new text and parameters.
        rows.Close();
        rows.SetSQL(sql);
        for (auto it = params.constBegin(); it != params.constEnd(); ++it)
            rows.SetParam(it.key(), it.value());
        TLimitChooser::Choice choice;
        try {
            rows.Open();
            choice = m_chooser->ChooseRows(rows, forward ? QStringLiteral("Target_Name")
                                                         : QStringLiteral("Source_Name"));
        } catch (...) {
            // The query is closed on failure as well as after a choice, so no read stays open
            // behind the chooser.
            rows.Close();
            throw;
        }
        rows.Close();
        // Whatever is neither All nor Selected counts as a cancel. Nothing has been added by then,
        // and states and expansion are as they were.
        if (choice.result != TLimitChooser::Result::All && choice.result != TLimitChooser::Result::Selected)
            return {TOpenResult::Outcome::Cancelled, nullptr, 0};
        onlyChosen = choice.result == TLimitChooser::Result::Selected;
        chosen = choice.autoKeys;
    }

    int added = 0;
    bool shownExpanded = false;
    {
        ChildBatch batch(*this, group);
        int batchSize = kFirstBatch;
        QHash<qint32, QString> typeNames; // this opening's lookups, without a lookup per row
        auto typeNameOf = [&](qint32 code) -> const QString& {
            auto it = typeNames.find(code);
            if (it == typeNames.end())
                it = typeNames.insert(code, typeName(code));
            // The reference holds only until the next insert into the hash, so it has to be used
            // at once, as the caption calls do.
            return it.value();
        };
        // A backward entry borrows its description from the rows where it is a target: one
        // statement per entry, or, once a large group has shown its first entries, one for
        // all the entries of the group.
        std::optional<QHash<QPair<qint32, QString>, QString>> descriptions;
        auto describe = [&](const TRelationRow& row) {
            // An entity missing from the hash gives empty text, the same as a lookup that finds no
            // description.
            if (descriptions)
                return descriptions->value({row.SourceType, row.SourceName});
            return LookupDescription(row.SourceType, row.SourceName);
        };
        auto take = [&](const TRelationRow& row) {
            if (onlyChosen && !chosen.contains(QString::number(row.AutoKey)))
                return;
            const QString caption =
                forward ? EntityCaption(typeNameOf(row.TargetType), row.TargetName, row.TargetDescr)
                        : EntityCaption(typeNameOf(row.SourceType), row.SourceName, describe(row));
            // Rows that lead to the same caption are shown once. Nodes still waiting in the batch
            // count as well, because Append notes their captions at once, and opening a group
            // again adds only the entries it lacks.
            if (group->HasChildCaption(caption))
                return;
            batch.Append(caption, buildRecord(row, direction));
            ++added;
            if (batch.Waiting() >= batchSize) {
                batch.Flush();
                // Batches grow from 1000 to 2000, 4000 and so on up to 64000; the next doubling,
                // 128000, is cut to 65536.
                batchSize = std::min(batchSize * 2, kLargestBatch);
                if (!shownExpanded) {
                    // Something was added: the group ends expanded, so it may show so now.
                    SetExpanded(group, true);
                    SetExpanded(parent, true);
                    shownExpanded = true;
                }
                // Runs once, after the first full batch of a backward group. With a selection the
                // lookup per entry stays, since the single statement covers the whole group and
                // not just the chosen rows.
                if (!forward && !onlyChosen && !descriptions) {
                    descriptions.emplace();
                    const auto d = m_statements.Select(m_statements.BackwardRowDescriptionsSql(), params);
                    // Columns 0 and 1 are type and name, the key that describe asks for; the four
                    // aggregates start at column 2.
                    while (d->Next())
                        descriptions->insert({d->Value(0).toInt(), textOf(d->Value(1))}, describedBy(*d, 2));
                }
            }
        };
        if (more) {
            // The rows read ahead are left aside on this path. A chosen key that has gone in the
            // meantime simply adds nothing.
            const auto again = m_statements.Select(sql, params);
            while (again->Next())
                take(readRow(*again));
        } else {
            for (const TRelationRow& row : ahead)
                take(row);
        }
    }
    // Reached without a full batch: a smaller opening settles its expansion here, after its nodes
    // have been announced.
    if (!shownExpanded) {
        SetExpanded(group, added > 0);
        SetExpanded(parent, added > 0);
    }
    return {TOpenResult::Outcome::Opened, nullptr, added};
}

// ---- Expansion, state, selection ---------------------------------------------------------------

void TRelationTree::SetExpanded(TTreeNode* node, bool expanded)
{
    if (!node || node == &m_top)
        return;
    node->m_expanded = expanded;
    if (m_observer)
        m_observer->ExpansionRequested(node);
}

void TRelationTree::NoteExpanded(TTreeNode* node, bool expanded)
{
    // Unlike SetExpanded this tells the observer nothing, so a view can report a change of its own
    // without being asked to make it again.
    if (node)
        node->m_expanded = expanded;
}

void TRelationTree::setState(TTreeNode* node, int state)
{
    node->m_state = static_cast<quint8>(state);
    if (m_observer)
        m_observer->NodeChanged(node);
}

void TRelationTree::requestSelection(TTreeNode* node)
{
    if (m_observer)
        m_observer->SelectionRequested(node);
}

// ---- Details -----------------------------------------------------------------------------------

TNodeDetails TRelationTree::RecordDetails(const TMyRec& rec)
{
    TNodeDetails d;
    d.Filled = true;
    // Source and target follow the direction of the walk, not the stored row: for a backward
    // record the near side shown as source is the target of the row.
    d.SourceType = m_dm.TypeLongName(rec.NearType);
    d.TargetType = m_dm.TypeLongName(rec.FarType);
    d.InternalKey = QString::number(rec.AutoKey);
    d.Source = rec.NearName;
    d.Relation = m_dm.RelationLongName(rec.Relation);
    d.Target = rec.FarName;
    d.Descr = rec.FarDescr;
    return d;
}

TNodeDetails TRelationTree::ShowNodeDetails(TTreeNode* node)
{
    // A group or a plain caption node has no details; the remembered node is dropped too, so it
    // does not point to the entity shown before.
    if (!node || node->IsGroup() || !node->EntityRecord()) {
        m_detailsNode = nullptr;
        return {};
    }
    m_detailsNode = node;
    return RecordDetails(*node->EntityRecord());
}

TNodeDetails TRelationTree::ShowLastBuilt()
{
    if (!m_lastBuilt)
        return {};
    // The node may be null when it was removed in the meantime; the details still come from the
    // copied record.
    m_detailsNode = m_lastBuiltNode;
    return RecordDetails(*m_lastBuilt);
}

// ---- Editing -----------------------------------------------------------------------------------

void TRelationTree::ChangeEntityNode(TTreeNode* node, const QString& caption, const TMyRec& record)
{
    if (!node || node == &m_top || node->IsGroup())
        return;
    // The old caption must be dropped while the node still has it. If the parent kept it,
    // HasChildCaption would go on refusing an entry that is no longer there.
    node->m_parent->dropChildCaption(node->m_caption);
    node->m_caption = caption;
    node->m_parent->noteChildCaption(caption);
    node->m_record = record;
    if (m_observer)
        m_observer->NodeChanged(node);
}

// ---- Removal -----------------------------------------------------------------------------------

void TRelationTree::removeRows(TTreeNode* parent, int first, int last)
{
    // Removing the children of a childless node arrives here as 0 to -1 and does nothing, not even
    // a call to the observer.
    if (first > last)
        return;
    // Nodes that go with the rows: the node itself or one of its ancestors is among them.
    const auto goes = [parent, first, last](const TTreeNode* node) {
        // Climbs from the remembered node to the top, so a node deep inside a removed subtree is
        // found too. A null node gives false.
        for (const TTreeNode* n = node; n; n = n->m_parent)
            if (n->m_parent == parent && n->m_row >= first && n->m_row <= last)
                return true;
        return false;
    };
    // Both pointers are cleared before the observer is called, so nothing it reads back from the
    // tree can lead to a node about to go.
    if (goes(m_detailsNode))
        m_detailsNode = nullptr;
    if (goes(m_lastBuiltNode))
        m_lastBuiltNode = nullptr;
    if (m_observer)
        m_observer->RowsAboutToBeRemoved(observed(parent), first, last);
    auto begin = parent->m_children.begin() + first;
    auto end = parent->m_children.begin() + last + 1;
    // Ownership moves into a local list, which keeps the nodes alive through RowsRemoved and frees
    // them, with their subtrees, when the method returns.
    std::vector<std::unique_ptr<TTreeNode>> gone(std::make_move_iterator(begin),
                                                 std::make_move_iterator(end));
    parent->m_children.erase(begin, end);
    // Removing rows 2 and 3 of 6 moves the old rows 4 and 5 to 2 and 3, so numbering starts again
    // at first. Without it NextNode and later removals would use wrong positions.
    for (int i = first; i < parent->ChildCount(); ++i)
        parent->m_children[static_cast<size_t>(i)]->m_row = i;
    for (const auto& node : gone)
        parent->dropChildCaption(node->m_caption);
    if (m_observer)
        m_observer->RowsRemoved(observed(parent), first, last);
    // The removed nodes go only now, once nobody can reach them.
}

void TRelationTree::RemoveNode(TTreeNode* node)
{
    // The top node is the only one without a parent, so it must be refused here.
    if (node && node != &m_top)
        removeRows(node->m_parent, node->m_row, node->m_row);
}

void TRelationTree::RemoveChildren(TTreeNode* node)
{
    if (node && node != &m_top)
        removeRows(node, 0, node->ChildCount() - 1);
}

void TRelationTree::Clear()
{
    // The top node itself stays, and all roots go in one announced range.
    removeRows(&m_top, 0, m_top.ChildCount() - 1);
}
