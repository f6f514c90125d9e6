/*
 * Builds the panel with the command buttons, the node details box and the tree view, and turns
 * clicks, keys and menu commands into calls on the relation tree. The event filter keeps the last
 * mouse position, from which the commands find their node, some falling back to the selection.
 * Opening a node goes through OpenNode, which afterwards copies the last built record into the
 * details box; ApplyNodeChange takes the edited target name back to the tree if the box still
 * matches its node. Without a tree the controls are built all the same, but no model is attached
 * and the commands do nothing.
 */
#include "tree/ui/TreePanel.h"

#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "tree/core/NodeEditing.h"
#include "tree/ui/LimitSelection.h"
#include "tree/ui/RelationTreeModel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DropTargets.h"
#include "widgets/ElidingDelegate.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Override cursors are stacked, so this may nest with other guards; the pop in the destructor also
// happens when opening a node throws.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
} // namespace

// The tree and the message bar are kept as plain pointers and not owned. The tree has to outlive
// the panel, because the destructor deletes a model that still observes it.
TTreePanel::TTreePanel(const Links& links, QWidget* parent)
    : QFrame(parent), m_tree(links.Tree), m_messages(links.Messages)
{
    setObjectName(QStringLiteral("PanelTree"));
    setMinimumWidth(DesignWidth);
    auto* treeLayout = new QVBoxLayout(this);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(2);

    PanelTop = new QFrame(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setMinimumHeight(22);
    auto* top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(2, 1, 2, 1);
    top->setSpacing(2);
    UpDownIndent = new QSpinBox(PanelTop);
    UpDownIndent->setObjectName(QStringLiteral("UpDownIndent"));
    UpDownIndent->setRange(0, 200);
    UpDownIndent->setToolTip(QStringLiteral("Increase/Decrease tree indentation"));
    UpDownIndent->setStatusTip(UpDownIndent->toolTip());
    top->addWidget(UpDownIndent);

    BitBtnRootSelect = new TBitBtnWM_Drop(PanelTop);
    BitBtnRootSelect->setObjectName(QStringLiteral("BitBtnRootSelect"));
    BitBtn2 = new QPushButton(PanelTop);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(PanelTop);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtnWM_Drop_ImportToDB = new TBitBtnWM_Drop(PanelTop);
    BitBtnWM_Drop_ImportToDB->setObjectName(QStringLiteral("BitBtnWM_Drop_ImportToDB"));
    // The casts bring the two drop buttons to the same pointer type as the others, without which
    // the braced list has no common element type.
    for (QPushButton* b : {static_cast<QPushButton*>(BitBtnRootSelect), BitBtn2, BitBtn3,
                           static_cast<QPushButton*>(BitBtnWM_Drop_ImportToDB)}) {
        b->setAutoDefault(false);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        // The buttons take the focus by Tab only, so a click on one leaves the focus where it was,
        // for instance in the tree.
        b->setFocusPolicy(Qt::TabFocus);
        top->addWidget(b);
    }
    top->addStretch(1);
    LinkButton(BitBtnRootSelect, links.RootSelect);
    LinkButton(BitBtn2, links.InspectDB);
    LinkButton(BitBtn3, links.EditDB);
    LinkButton(BitBtnWM_Drop_ImportToDB, links.ImportToDB);
    // The captions must stay readable in the platform's font, which may be wider than the
    // panel's design width allows.
    setMinimumWidth(std::max(DesignWidth, PanelTop->sizeHint().width()));
    // Reacts to a drop of exactly one path that is a directory; a file, or two directories at
    // once, is ignored. The callback is copied into the lambda, so links need not outlive the
    // constructor.
    BitBtnRootSelect->OnWMDropFileMessage = [dropped = links.DirectoryDropped](QObject*,
                                                                               const QStringList& paths) {
        if (dropped && paths.size() == 1 && QFileInfo(paths.first()).isDir())
            dropped(paths.first());
    };
    treeLayout->addWidget(PanelTop);

    GroupBoxNodeDetails = new QGroupBox(QStringLiteral("Node details"), this);
    GroupBoxNodeDetails->setObjectName(QStringLiteral("GroupBoxNodeDetails"));
    GroupBoxNodeDetails->setMinimumHeight(60);
    buildDetails();
    treeLayout->addWidget(GroupBoxNodeDetails);

    TreeViewMain = new QTreeView(this);
    TreeViewMain->setObjectName(QStringLiteral("TreeViewMain"));
    TreeViewMain->setHeaderHidden(true);
    TreeViewMain->setIndentation(DefaultTreeIndent);
    TreeViewMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeViewMain->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeViewMain->setIconSize(
        QSize(TRelationTreeModel::StateImageWidth, TRelationTreeModel::StateImageHeight));
    // A double click opens the node like a click; it does not toggle the node besides.
    TreeViewMain->setExpandsOnDoubleClick(false);
    // The view then measures one row and uses its height for the others, which is fast on large
    // trees but holds only while the delegate gives rows the same height.
    TreeViewMain->setUniformRowHeights(true);
    // Captions of long names keep their ends, which tell names of one beginning apart.
    TreeViewMain->setTextElideMode(Qt::ElideMiddle);
    // The view does not take ownership of a delegate; making the view its parent is what deletes
    // it.
    TreeViewMain->setItemDelegate(new TElidingDelegate(TreeViewMain));
    TreeViewMain->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without tracking, moves arrive only while a button is held, and TreeMousePos would go stale.
    // The events go to the viewport, not to the view, so the filter sits there.
    TreeViewMain->viewport()->setMouseTracking(true);
    TreeViewMain->viewport()->installEventFilter(this);
    treeLayout->addWidget(TreeViewMain, 1);
    connect(UpDownIndent, &QSpinBox::valueChanged, TreeViewMain, &QTreeView::setIndentation);

    PopupMenuTree = links.TreePopup;
    // For a scroll area this position is already in viewport coordinates, so it suits NodeAt as it
    // is and is mapped to the screen from the viewport. A right click beside the nodes leaves the
    // selection alone but still opens the menu.
    connect(TreeViewMain, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // A right click selects the node under the mouse.
        if (TTreeNode* node = NodeAt(p))
            SelectNode(node);
        if (PopupMenuTree)
            PopupMenuTree->popup(TreeViewMain->viewport()->mapToGlobal(p));
    });
    // Comes after the view and the details box are built: it sets the model on the one, and its
    // slots refill the other.
    attachTree();

    BitBtnRootSelect->setProperty("HelpContext", 62);
    BitBtn2->setProperty("HelpContext", 64);
    BitBtn3->setProperty("HelpContext", 66);
    BitBtnWM_Drop_ImportToDB->setProperty("HelpContext", 68);
    TreeViewMain->setProperty("HelpContext", 72);
}

// Makes button a mirror of action: caption, tooltip, enabled and visible state follow it, and a
// click triggers it. A null action leaves the button as it was built.
void TTreePanel::LinkButton(QPushButton* button, QAction* action)
{
    if (!action)
        return;
    auto sync = [button, action] {
        QString text = action->text();
        // A button reads a single ampersand as a mnemonic mark. Doubling it shows the text
        // literally: "A&B" becomes "A&&B" and appears as "A&B".
        button->setText(text.replace(QLatin1Char('&'), QLatin1String("&&")));
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
        button->setToolTip(action->toolTip());
    };
    // The changed signal reports later changes only, so the present state has to be copied once by
    // hand.
    sync();
    connect(action, &QAction::changed, button, sync);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

TTreePanel::~TTreePanel()
{
    // The filter sits on the whole application and reads the panel's controls, so it comes off
    // before they are destroyed.
    if (m_keyWindow)
        qApp->removeEventFilter(this);
    // The model stops observing the tree before the view goes.
    delete m_model;
    // The view is a child widget and lives until the base destructor runs. With the pointer
    // cleared, SelectedNode, SelectNode and NodeAt return early instead of using the deleted
    // model.
    m_model = nullptr;
}

void TTreePanel::buildDetails()
{
    auto* grid = new QGridLayout(GroupBoxNodeDetails);
    grid->setContentsMargins(4, 2, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromLatin1(caption), GroupBoxNodeDetails);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(GroupBoxNodeDetails);
        e->setObjectName(QString::fromLatin1(name));
        // The edits start disabled and serve as display; showDetails enables EditTarget once the
        // box stands for a node that can be changed.
        e->setEnabled(false);
        return e;
    };
    LSourceType = label("LSourceType", "Source Type");
    LTargetType = label("LTargetType", "Target Type");
    LInternalKey = label("LInternalKey", "Internal Key");
    EditSource = edit("EditSource");
    EditRelation = edit("EditRelation");
    EditTarget = edit("EditTarget");
    EditDescr = edit("EditDescr");
    BitBtnModifyNode = new QPushButton(QStringLiteral("Apply changes"), GroupBoxNodeDetails);
    BitBtnModifyNode->setObjectName(QStringLiteral("BitBtnModifyNode"));
    BitBtnModifyNode->setAutoDefault(false);
    BitBtnModifyNode->setDefault(true);
    BitBtnModifyNode->setEnabled(false);
    connect(BitBtnModifyNode, &QPushButton::clicked, this, [this] { run([this] { ApplyNodeChange(); }); });
    // A key pressed in either edit makes the change ready to apply.
    EditTarget->installEventFilter(this);
    EditDescr->installEventFilter(this);
    // Source type and name, then the relation with the row's key, then target type, name and
    // description.
    grid->addWidget(LSourceType, 0, 0);
    grid->addWidget(EditSource, 0, 1, 1, 2);
    grid->addWidget(BitBtnModifyNode, 1, 0);
    grid->addWidget(EditRelation, 1, 1);
    grid->addWidget(LInternalKey, 1, 2);
    grid->addWidget(LTargetType, 2, 0);
    grid->addWidget(EditTarget, 2, 1);
    grid->addWidget(EditDescr, 2, 2);
    // The labels show values once a node's details were shown: the box keeps its layout.
    grid->setColumnMinimumWidth(
        0, LSourceType->fontMetrics().horizontalAdvance(QStringLiteral("Source Type")) + 8);
    // Spare width goes three to two to the middle and right columns: 100 pixels split into 60 and
    // 40.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
}

// Links tree, model and view in both directions. The model's signals expand and select in the
// view, and the view reports each expansion and collapse back with NoteExpanded, including those
// the model asked for. Without a tree m_model stays null, which the node methods test for.
void TTreePanel::attachTree()
{
    if (!m_tree)
        return;
    m_model = new TRelationTreeModel(*m_tree, this);
    TreeViewMain->setModel(m_model);
    connect(m_model, &TRelationTreeModel::ExpandIndex, TreeViewMain, &QTreeView::setExpanded);
    connect(m_model, &TRelationTreeModel::SelectIndex, this,
            [this](const QModelIndex& i) { SelectNode(TRelationTreeModel::NodeOf(i)); });
    connect(TreeViewMain, &QTreeView::expanded, this,
            [this](const QModelIndex& i) { m_tree->NoteExpanded(TRelationTreeModel::NodeOf(i), true); });
    connect(TreeViewMain, &QTreeView::collapsed, this,
            [this](const QModelIndex& i) { m_tree->NoteExpanded(TRelationTreeModel::NodeOf(i), false); });
    connect(TreeViewMain, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        // Noted before the handler runs, since opening may change the rows. A persistent index
        // follows its row, or turns invalid when the row is removed.
        m_clicked = i;
        run([this] { TreeViewMainClick(); });
    });
    connect(TreeViewMain, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        // The click of the double click opened the node already; opening a group a second
        // time would close it again.
        const bool opened = i.isValid() && i == m_clicked;
        // Forgotten after use, so that this click cannot suppress a later double click.
        m_clicked = QPersistentModelIndex();
        if (!opened)
            run([this] { TreeViewMainClick(); });
    });
    // The box lets go of a row whose node was removed (Clear all, removing subnodes, a
    // rebuilt root): it never shows a row that "Apply changes" cannot reach.
    auto dropGoneDetails = [this] {
        // m_showsRow spares an already empty box from being cleared again at each removal.
        if (!m_tree->DetailsNode() && m_showsRow)
            showDetails(TNodeDetails(), true);
    };
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, dropGoneDetails);
    connect(m_model, &QAbstractItemModel::modelReset, this, dropGoneDetails);
}

void TTreePanel::run(const std::function<void()>& handler)
{
    ActionDispatcher::Run(m_messages, handler);
}

bool TTreePanel::TreeHasNodes() const
{
    return m_tree && m_tree->HasNodes();
}

void TTreePanel::ClearTree()
{
    if (m_tree)
        m_tree->Clear();
}

// A null window stops OpenNode from positioning one, but the tree is not told and keeps the
// chooser it had.
void TTreePanel::SetLimitWindow(TfrmLimitSelection* window)
{
    m_limit = window;
    if (m_tree && window)
        m_tree->SetLimitChooser(*window);
}

// The application-wide filter is installed with the first window; a later call only changes which
// window's keys count.
void TTreePanel::WatchKeysOf(QWidget* window)
{
    if (!m_keyWindow)
        qApp->installEventFilter(this);
    m_keyWindow = window;
}

// Does three jobs: it follows the mouse over the tree, arms the apply button and handles the
// window's keys. Once WatchKeysOf has run, the filter sits both on the application and on the two
// edits, so one key press can pass here twice, and the steps before the final return have to bear
// repetition. Only a handled Enter is consumed; other events go on to their widget.
bool TTreePanel::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == TreeViewMain->viewport() && e->type() == QEvent::MouseMove) {
        TreeMousePos = static_cast<QMouseEvent*>(e)->position().toPoint();
        return false;
    }
    // No return here, since the same key may also be one for the watched window. Any key arms the
    // button, even an arrow that changes no text.
    if (e->type() == QEvent::KeyPress && (watched == EditTarget || watched == EditDescr))
        BitBtnModifyNode->setEnabled(true);
    if (e->type() != QEvent::KeyPress || !m_keyWindow || !watched->isWidgetType())
        return false;
    // The window sees a key before its controls do: once, for the widget that has the focus
    // (or the window itself), not again on its way up to the parents.
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != m_keyWindow || (w != QApplication::focusWidget() && w != m_keyWindow))
        return false;
    auto* key = static_cast<QKeyEvent*>(e);
    // Keys without text, such as arrows, Shift or function keys, leave the remembered mouse
    // position valid.
    if (key->text().isEmpty())
        return false;
    // Typing makes the resting mouse irrelevant. NodeAt finds nothing at negative coordinates, so
    // resolveNode falls back to the selected node until the mouse moves over the tree again.
    TreeMousePos = QPoint(-1, -1);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    run([this] { OpenSelected(); });
    // Consuming the key keeps Enter from also reaching the focused edit or a default button.
    return true;
}

// ---- Nodes -------------------------------------------------------------------------------------

TTreeNode* TTreePanel::SelectedNode() const
{
    if (!m_model)
        return nullptr;
    // The view allows a single selection, so the first index is the only one. The guard above is
    // needed because a view without a model has no selection model.
    const QModelIndexList rows = TreeViewMain->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? nullptr : TRelationTreeModel::NodeOf(rows.first());
}

// A null node clears the selection and the current row. For a node inside collapsed parents,
// scrollTo expands them so that it can be seen.
void TTreePanel::SelectNode(TTreeNode* node)
{
    if (!m_model)
        return;
    if (!node) {
        TreeViewMain->selectionModel()->clear();
        return;
    }
    const QModelIndex i = m_model->IndexOf(node);
    TreeViewMain->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    TreeViewMain->scrollTo(i);
}

TTreeNode* TTreePanel::NodeAt(const QPoint& pos) const
{
    if (!m_model || pos.x() < 0 || pos.y() < 0)
        return nullptr;
    return TRelationTreeModel::NodeOf(TreeViewMain->indexAt(pos));
}

// Stricter than NodeAt, which accepts a hit anywhere along the row: here the position must also
// lie on the state image or the caption.
TTreeNode* TTreePanel::NodeOnItemAt(const QPoint& pos) const
{
    TTreeNode* node = NodeAt(pos);
    if (!node)
        return nullptr;
    // The item's rectangle starts after the indentation and the branch; its state image and
    // caption take the part of it that the style gives them.
    const QModelIndex i = m_model->IndexOf(node);
    const QRect cell = TreeViewMain->visualRect(i);
    const int margin =
        TreeViewMain->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, TreeViewMain) + 1;
    // With a margin of 3, a caption 80 wide and an icon 16 wide, the width is 6 + 80 + 16 + 6 =
    // 108. An item starting at x 40 is then hit from 40 to 147 and missed at 148.
    int width = 2 * margin + TreeViewMain->fontMetrics().horizontalAdvance(node->Caption());
    if (node->StateIndex() != TreeState::None)
        width += TreeViewMain->iconSize().width() + 2 * margin;
    return pos.x() >= cell.left() && pos.x() < cell.left() + width ? node : nullptr;
}

// Picks the target for commands that may come from the mouse or the keyboard: the item under the
// mouse wins, then the selected node. Selecting the result shows the user which node the command
// acts on. Null means there is neither.
TTreeNode* TTreePanel::resolveNode()
{
    TTreeNode* node = NodeOnItemAt(TreeMousePos);
    if (!node)
        node = SelectedNode();
    if (node)
        SelectNode(node);
    return node;
}

// ---- Commands ----------------------------------------------------------------------------------

void TTreePanel::AddRootFromRelationQuery(Query& relations, TRelationTree::RootMode mode)
{
    if (!m_tree)
        return;
    WaitCursor wait;
    // Declared after the wait cursor and so destroyed before it: the box is filled while the
    // cursor still shows waiting. It also runs when the tree throws, with whatever was built by
    // then. Nothing may throw inside it, as an exception leaving a scope guard ends the program.
    const auto details = qScopeGuard([this] { showLastBuilt(); });
    m_tree->AddRootFromRelationQuery(relations, mode);
}

TOpenResult TTreePanel::OpenNode(TTreeNode* node, bool force)
{
    if (!m_tree)
        return {};
    WaitCursor wait;
    // Set before the opening, during which the tree may need its limit chooser. After a typed key
    // the mouse position is (-1, -1), which puts the window at the viewport's top left corner.
    if (m_limit)
        m_limit->SetLimitPosition(TreeViewMain->viewport()->mapToGlobal(TreeMousePos));
    const auto details = qScopeGuard([this] { showLastBuilt(); });
    return m_tree->OpenNode(node, force);
}

// Goes by the mouse position alone, anywhere along the row. Unlike OpenItemForce it does not fall
// back to the selection: with no node there, the selection is cleared.
void TTreePanel::OpenItem()
{
    TTreeNode* node = NodeAt(TreeMousePos);
    SelectNode(node);
    OpenNode(node, false);
}

void TTreePanel::OpenItemForce()
{
    if (TTreeNode* node = resolveNode())
        OpenNode(node, true);
}

void TTreePanel::ShowContent()
{
    // Like OpenItem, this takes the row under the mouse and has no fallback to the selected node.
    TTreeNode* node = NodeAt(TreeMousePos);
    SelectNode(node);
    ShowNodeDetails(node);
}

// m_tree needs no test of its own: resolveNode finds a node only through the model, which exists
// only with a tree. If the box showed one of the removed nodes, the model's rowsRemoved signal
// empties it.
void TTreePanel::KillChildren()
{
    if (TTreeNode* node = resolveNode())
        m_tree->RemoveChildren(node);
}

void TTreePanel::KillNode()
{
    if (TTreeNode* node = resolveNode())
        m_tree->RemoveNode(node);
}

void TTreePanel::TreeViewMainClick()
{
    TTreeNode* node = SelectedNode();
    // Opening comes first because its scope guard writes the last built record into the box; the
    // call below then replaces that with the selected node's details.
    OpenNode(node, false);
    // The opening may have selected a duplicate instead.
    ShowNodeDetails(SelectedNode());
}

// The keyboard's way to open a node. It does not call ShowNodeDetails, so the box shows the last
// built record, or stays as it was if nothing was built.
void TTreePanel::OpenSelected()
{
    OpenNode(SelectedNode(), false);
}

// ---- Details -----------------------------------------------------------------------------------

void TTreePanel::ShowNodeDetails(TTreeNode* node)
{
    if (!m_tree)
        return;
    showDetails(m_tree->ShowNodeDetails(node), true);
}

void TTreePanel::ApplyNodeChange()
{
    if (!m_tree)
        return;
    // Each showing of a node allows one attempt. Whether the change succeeds, is refused or finds
    // no matching row, the box is disarmed on the way out, and the node has to be shown again
    // before another edit.
    const auto reset = qScopeGuard([this] {
        m_tree->ClearDetailsNode();
        EditTarget->setEnabled(false);
        BitBtnModifyNode->setEnabled(false);
    });
    TTreeNode* node = m_tree->DetailsNode();
    // The row changed is the one the box shows, never another.
    const TMyRec* shown = node ? node->EntityRecord() : nullptr;
    // The key on the label is compared with the node's present record: if the box shows 417 and
    // the node now holds 420, nothing is written.
    if (!shown || QString::number(shown->AutoKey) != LInternalKey->text())
        return;
    WaitCursor wait;
    try {
        TNodeEditing(*m_tree).ApplyNodeChange(node, EditTarget->text());
    } catch (const ENodeChangeRefused& e) {
        // A refusal is an expected answer and becomes a plain message. Without a message bar it is
        // rethrown to the caller, as other exceptions are in either case.
        if (!m_messages)
            throw;
        m_messages->ShowError(e.message(), false);
    }
}

// Fills the box from details. withDescr is false for a record just built, whose details come
// without a description, so the text in EditDescr is kept. Setting texts here does not arm the
// apply button, because only key presses do that.
void TTreePanel::showDetails(const TNodeDetails& details, bool withDescr)
{
    LSourceType->setText(details.SourceType);
    LTargetType->setText(details.TargetType);
    // More than display: ApplyNodeChange reads this text back to check that the box and the node
    // still mean the same row.
    LInternalKey->setText(details.InternalKey);
    EditSource->setText(details.Source);
    EditRelation->setText(details.Relation);
    EditTarget->setText(details.Target);
    if (withDescr || !details.Filled)
        EditDescr->setText(details.Descr);
    // A long name shows in part in its edit: the tooltip gives it whole.
    EditSource->setToolTip(TElidingDelegate::InLines(details.Source));
    EditTarget->setToolTip(TElidingDelegate::InLines(details.Target));
    if (withDescr)
        EditDescr->setToolTip(TElidingDelegate::InLines(details.Descr));
    // Another row (or none) is shown: what was typed for the one before is gone, and the
    // target can be edited only while the box has the row's node.
    m_showsRow = details.Filled;
    EditTarget->setEnabled(details.Filled && m_tree && m_tree->DetailsNode());
    BitBtnModifyNode->setEnabled(false);
}

void TTreePanel::showLastBuilt()
{
    // Building a record writes it into the box, all but its description; the box then stands
    // for that record's node.
    if (!m_tree)
        return;
    const TNodeDetails details = m_tree->ShowLastBuilt();
    // When nothing was built, the box keeps what it shows instead of being emptied.
    if (details.Filled)
        showDetails(details, false);
}

void TTreePanel::ReadTreeIndent()
{
    const int indent = ReadSettingInt(QString::fromLatin1(Setting::TreeIndent), TreeViewMain->indentation());
    UpDownIndent->setValue(indent);
    // Set directly as well, because the spin box emits valueChanged only for a different value: it
    // starts at 0, so a stored 0 would otherwise leave the view at its default indentation.
    TreeViewMain->setIndentation(indent);
}

void TTreePanel::StoreTreeIndent() const
{
    // Stores the indentation the view really uses, so the result is right even if the spin box was
    // never set.
    WriteSettingInt(QString::fromLatin1(Setting::TreeIndent), TreeViewMain->indentation());
}

void TTreePanel::AcceptDrops()
{
    // Qt sends drop events only to widgets that accept them, so the directory drop prepared in the
    // constructor depends on this being switched on.
    BitBtnWM_Drop_ImportToDB->setAcceptDrops(true);
    BitBtnRootSelect->setAcceptDrops(true);
}
