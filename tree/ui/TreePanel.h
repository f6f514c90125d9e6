#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class QAction;
class QGroupBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class TBitBtnWM_Drop;

// The tree panel of the main window: the button row with the tree indentation, the node
// details and the relation tree with its pop-up menu. Its owner hands in the commands behind
// the buttons and what a directory dropped on the root button starts; the panel knows nothing
// of the window around it.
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
    };

    // The width the panel needs at least; wider when the button captions need it.
    static constexpr int DesignWidth = 565;
    // The tree's indentation while no setting says otherwise.
    static constexpr int DefaultTreeIndent = 19;

    explicit TTreePanel(const Links& links, QWidget* parent = nullptr);

    // ---- Controls --------------------------------------------------------------------------
    QFrame* PanelTop = nullptr;
    QSpinBox* UpDownIndent = nullptr;
    TBitBtnWM_Drop* BitBtnRootSelect = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn3 = nullptr;
    TBitBtnWM_Drop* BitBtnWM_Drop_ImportToDB = nullptr;
    QGroupBox* GroupBoxNodeDetails = nullptr;
    QTreeWidget* TreeViewMain = nullptr;
    QMenu* PopupMenuTree = nullptr;

    // A button that shows its action: the caption (its "&" shown, not a mnemonic), the enabled
    // and visible state and the tool tip follow the action; a click triggers it.
    static void LinkButton(QPushButton* button, QAction* action);

    // ---- Tree ------------------------------------------------------------------------------
    bool TreeHasNodes() const;
    void ClearTree();

    // The indentation from the TreeIndent setting (the tree's own while none is stored), shown
    // by UpDownIndent; StoreTreeIndent writes the tree's indentation back.
    void ReadTreeIndent();
    void StoreTreeIndent() const;

    // Files may be dropped on the root and import buttons from now on.
    void AcceptDrops();
};
