#pragma once

#include "tree/core/RelationTree.h"

#include <QFrame>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QString>
#include <functional>

class MessageSink;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QSpinBox;
class QTreeView;
class Query;
class TBitBtnWM_Drop;
class TfrmLimitSelection;
class TRelationTreeModel;

// The tree panel of the main window: the button row with the tree indentation, the node
// details and the relation tree with its pop-up menu. Its owner hands in the commands behind
// the buttons, what a directory dropped on the root button starts, the relation tree the panel
// shows and the status bar its warnings and failures go to; the panel knows nothing of the
// window around it. The tree's commands (opening, details, removal) are the panel's; the
// owner's actions call them.
class TTreePanel : public QFrame
{
    Q_OBJECT

public:
    // What the panel is linked to. The actions and the menu stay the caller's.
    struct Links
    {
        QAction* RootSelect = nullptr; // BitBtnRootSelect
        QAction* InspectDB = nullptr;  // BitBtn2
        QAction* EditDB = nullptr;     // BitBtn3
        QAction* ImportToDB = nullptr; // BitBtnWM_Drop_ImportToDB
        QMenu* TreePopup = nullptr;    // shown on a context-menu request in the tree
        // A single directory dropped on BitBtnRootSelect.
        std::function<void(const QString& dir)> DirectoryDropped;
        // The tree shown; without one the panel shows an empty tree and its commands do
        // nothing.
        TRelationTree* Tree = nullptr;
        // Where the warnings of the tree's openings and the failures of its commands go (the
        // tree itself reports to the sink it was made with).
        MessageSink* Messages = nullptr;
    };

    // The width the panel needs at least; wider when the button captions need it.
    static constexpr int DesignWidth = 565;
    // The tree's indentation while no setting says otherwise.
    static constexpr int DefaultTreeIndent = 19;

    explicit TTreePanel(const Links& links, QWidget* parent = nullptr);
    ~TTreePanel() override;

    // ---- Controls --------------------------------------------------------------------------
    QFrame* PanelTop = nullptr;
    QSpinBox* UpDownIndent = nullptr;
    TBitBtnWM_Drop* BitBtnRootSelect = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    TBitBtnWM_Drop* BitBtnWM_Drop_ImportToDB = nullptr;
    QGroupBox* GroupBoxNodeDetails = nullptr;
    QLabel* LSourceType = nullptr;
    QLabel* LTargetType = nullptr;
    QLabel* LInternalKey = nullptr;
    QLineEdit* EditSource = nullptr;
    QLineEdit* EditRelation = nullptr;
    QLineEdit* EditTarget = nullptr;
    QLineEdit* EditDescr = nullptr;
    QPushButton* BitBtnModifyNode = nullptr;
    QTreeView* TreeViewMain = nullptr;
    QMenu* PopupMenuTree = nullptr;

    // The last mouse position over the tree, in the coordinates of its viewport; (-1, -1)
    // after a character key in the watched window.
    QPoint TreeMousePos{-1, -1};

    // A button that shows its action: the caption (its "&" shown, not a mnemonic), the enabled
    // and visible state and the tool tip follow the action; a click triggers it.
    static void LinkButton(QPushButton* button, QAction* action);

    // ---- Tree ------------------------------------------------------------------------------
    TRelationTree* Tree() const { return m_tree; }
    TRelationTreeModel* Model() const { return m_model; }
    bool TreeHasNodes() const;
    // "Remove all nodes (Clear all)".
    void ClearTree();

    // The limit window asked when an opening loads more than TooManyRelations rows; it is
    // placed at TreeMousePos.
    void SetLimitWindow(TfrmLimitSelection* window);
    // Key presses in window (before its controls see them): Enter opens the selected node and
    // is swallowed; every character key resets TreeMousePos.
    void WatchKeysOf(QWidget* window);

    // The selected node; nullptr when none is.
    TTreeNode* SelectedNode() const;
    void SelectNode(TTreeNode* node);
    // The node whose row lies under the point of the tree's viewport; nullptr if none.
    TTreeNode* NodeAt(const QPoint& pos) const;
    // The node at the point only when the point lies on its state image or caption.
    TTreeNode* NodeOnItemAt(const QPoint& pos) const;

    // ---- Commands (database errors raise; the callers run them through the dispatcher) -----
    // A new root from the relation list query, positioned on the chosen row.
    void AddRootFromRelationQuery(Query& relations, TRelationTree::RootMode mode);
    // OpenNode with the wait cursor and the limit window placed at TreeMousePos; the record
    // the opening built last shows in the details box.
    TOpenResult OpenNode(TTreeNode* node, bool force);
    // ActOpenItem: selects the node under TreeMousePos (none: no selection) and opens it.
    void OpenItem();
    // ActOpenItemForce: the node by the second rule, opened in place even if present.
    void OpenItemForce();
    // ActShowContent: selects the node under TreeMousePos and shows its details.
    void ShowContent();
    // ActKillChildren, ActKillNode: the node by the second rule.
    void KillChildren();
    void KillNode();
    // A click or a double click on the tree: the selected node opened, then its details.
    void TreeViewMainClick();
    // Enter in the watched window.
    void OpenSelected();
    // Fills the details box from the node's record (empties it first).
    void ShowNodeDetails(TTreeNode* node);
    // "Apply changes": the target name of EditTarget goes to the row the box shows (its
    // Internal Key, the DetailsNode's row) when its node is an entity node reached forwards;
    // a name that makes the row equal to another, or that holds a line break, ";" or NUL, is
    // refused on the status bar and nothing changes. In every case the details box lets go of
    // its node and EditTarget and the button are disabled.
    void ApplyNodeChange();

    // The indentation from the TreeIndent setting (the tree's own while none is stored), shown
    // by UpDownIndent; StoreTreeIndent writes the tree's indentation back.
    void ReadTreeIndent();
    void StoreTreeIndent() const;

    // Files may be dropped on the root and import buttons from now on.
    void AcceptDrops();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildDetails();
    void attachTree();
    // The second rule: the node on whose image or caption TreeMousePos lies, else the selected
    // node; it is selected. nullptr: the command is abandoned.
    TTreeNode* resolveNode();
    void showDetails(const TNodeDetails& details, bool withDescr);
    void showLastBuilt();
    // Runs a handler of an event as the dispatcher runs the actions.
    void run(const std::function<void()>& handler);

    TRelationTree* m_tree = nullptr;
    TRelationTreeModel* m_model = nullptr;
    MessageSink* m_messages = nullptr;
    TfrmLimitSelection* m_limit = nullptr;
    QWidget* m_keyWindow = nullptr;
    QPersistentModelIndex m_clicked; // the row of the last click
    bool m_showsRow = false;         // the details box shows a row
};
