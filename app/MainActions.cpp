/*
 * Builds the main window's actions from one static table and arranges them in the menu bar and two
 * popup menus. The constructor creates an action per table row and indexes it by name; the menu
 * layouts then refer to actions by those names. Since menus share the same QAction objects, a
 * change of text, visibility or enabled state shows in each menu holding the action. The
 * constructor must have run before any menu is built.
 */
#include "app/MainActions.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

const QList<TMainActions::Def>& TMainActions::Table()
{
    // Each row gives name, caption, category and shortcut, then optionally visible, checkable and
    // checked. Rows that stop after the shortcut are visible and not checkable. ActSubset4, with
    // false and true, starts hidden but checkable; ActSubsetAll, with three times true, starts
    // visible and checked. Names must be unique, because they are the lookup keys for the layouts
    // and for the command classes.
    static const QList<Def> table = {
        {"ActConnectToDb", "Connect to and existing database", "DataBase", ""},
        {"ActCreateDB", "Create a new empty database", "DataBase", ""},
        {"ActCreateShortcut", "Create icon on the desktop to the current repository", "DataBase", ""},
        {"ActRepairDB", "Repair a broken DB (Recreate index set)", "DataBase", "", false},
        {"ActLoadDatabase", "Import data file(s) to the repository", "DBPreparation", ""},
        {"ActMaintainLabels", "Customize labels", "DBPreparation", ""},
        {"ActAddRelations", "Add new relations", "DBPreparation", ""},
        {"ActAddRelationAtPosition", "Add new relation at the current node", "DBPreparation", ""},
        {"ActEditDB", "Edit repository content", "DBPreparation", ""},
        {"ActCompareRepository", "Compare with another repository...", "DBPreparation", ""},
        {"ActSaveCopy", "Save a copy of the repository...", "DBPreparation", ""},
        {"ActGetSourcelib", "Define \"Source\" library", "DBPreparation", ""},
        {"ActGetCommentlib", "Define \"Comment\" library", "DBPreparation", ""},
        {"ActInspectDB", "View repository content", "TreeDevelop", ""},
        {"ActShowContent", "Show node content", "TreeDevelop", "F1"},
        {"ActAddRootElement", "Select a root element ", "TreeDevelop", "Ctrl+Ins"},
        {"ActOpenItem", "Open (follow) the selected node", "TreeDevelop", "Ins"},
        {"ActOpenItemForce", "Open the selected node here even if it is already present in the tree",
         "TreeDevelop", ""},
        {"ActFindWay", "Find the way to ...", "TreeDevelop", ""},
        {"ActKillChildren", "Remove subnodes (Below the selected node)", "TreeDevelop", "Ctrl+Del"},
        {"ActKillNode", "Remove selected node", "TreeDevelop", "Shift+Del"},
        {"ActClearTree", "Remove all nodes (Clear all)", "TreeDevelop", ""},
        {"ActOpenInExternalEditor", "Open in external editor", "TreeDevelop", ""},
        {"ActOpenInInternalViewer", "Open in internal viewer", "TreeDevelop", ""},
        {"ActCloseCurrentPage", "Close current page", "TreeDevelop", ""},
        {"ActCloseAllEditorPage", "Close all pages", "TreeDevelop", ""},
        {"ActSelectFont", "Select font for source display", "TreeDevelop", ""},
        {"ActSubset1", "Analyst view", "Subset", "", true, true},
        {"ActSubset2", "Developer view", "Subset", "", true, true},
        {"ActSubset3", "Tester view", "Subset", "", true, true},
        {"ActSubset4", "ActSubset4", "Subset", "", false, true},
        {"ActSubsetAll", "All entries in the repository (Combined view)", "Subset", "", true, true, true},
        {"ActImpactAnal", "Impact analysis", "Output", ""},
        {"ActImpactMany", "FWD impact analysis for several selected subnodes", "Output", ""},
        {"ActExportNodeOwnership", "Export node ownership in XML", "Output", ""},
        {"ActExportFiltered", "Export a subset of repository", "Output", ""},
        {"ActCheckRules", "Check rules...", "Output", ""},
        {"ActSaveTreeToFile", "Save tree to file", "Output", ""},
        {"ActLoadTreeFromFile", "Load tree from file", "Output", ""},
        {"ActTreePrint", "Print", "Print", ""},
        {"ActTreePreview", "Preview", "Print", "", false},
        {"ActTreeToClipboard", "Print tree to Clipboard", "Print", ""},
        {"ActPrintWalk", "Print tree", "Print", ""},
        {"ActPrintWalkPrev", "Preview/Print tree", "Print", ""},
        {"ActHelp", "Help", "Help", ""},
        {"HelpContents1", "&Contents", "Help", ""},
        {"HelpTopicSearch1", "&Topic Search", "Help", ""},
        {"HelpAbout", "About the program", "Help", ""},
    };
    return table;
}

TMainActions::TMainActions(QWidget* owner) : QObject(owner)
{
    // Qt parents the actions to owner, so they live as long as that widget and not as long as this
    // object.
    for (const Def& d : Table()) {
        auto* a = new QAction(QString::fromUtf8(d.caption), owner);
        a->setObjectName(QString::fromLatin1(d.name));
        a->setProperty("Category", QString::fromLatin1(d.category));
        // The pointer is dereferenced to test for an empty string, so a row must give "" and not a
        // null pointer.
        if (*d.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        a->setShortcutContext(Qt::WindowShortcut);
        a->setVisible(d.visible);
        // Checkable is set before checked, because the checked state has a meaning only for a
        // checkable action.
        a->setCheckable(d.checkable);
        a->setChecked(d.checked);
        // The menus show "&" as a mnemonic; the hint shows the caption as a user reads it.
        SetHint(a, QString());
        // Only the repository and help commands are the main window's own; the others wait
        // for their subsystem to connect them.
        const QString category = Category(a);
        // ActRepairDB is the exception in its category: it starts disabled as well as hidden.
        // ActLoadDatabase, in category DBPreparation, starts disabled until its command class
        // enables it.
        a->setEnabled((category == QLatin1String("DataBase") || category == QLatin1String("Help")) &&
                      a->objectName() != QLatin1String("ActRepairDB"));
        // Adding the action to the widget itself keeps its shortcut working even when no menu
        // contains it.
        owner->addAction(a);
        // The list keeps the table's order and the hash serves lookups by name.
        m_actions << a;
        m_byName.insert(a->objectName(), a);
    }
}

QAction* TMainActions::action(const QString& name) const
{
    // An unknown name gives a null pointer. The menu builders use the result directly, so each
    // name in a layout must also be in the table.
    return m_byName.value(name);
}

QString TMainActions::Category(const QAction* a)
{
    return a->property("Category").toString();
}

QString TMainActions::Hint(const QAction* a)
{
    return a->property("Hint").toString();
}

// An empty hint means the caption without its ampersands, so "&Contents" becomes "Contents". The
// hint is a copy: a later change of the caption needs another call to be seen here.
void TMainActions::SetHint(QAction* a, const QString& hint)
{
    QString h = hint;
    if (h.isEmpty()) {
        h = a->text();
        h.remove(QLatin1Char('&'));
    }
    a->setProperty("Hint", h);
    a->setToolTip(h);
    a->setStatusTip(h);
}

// Menus do not follow the categories: ActSaveTreeToFile has category Output but stands under "Tree
// operations". The titles matter beyond display, since BuildMainMenu derives object names from
// them and treats "Print" specially.
QList<QPair<QString, QStringList>> TMainActions::MainMenuLayout()
{
    const QString sep = QStringLiteral("-");
    return {
        {QStringLiteral("Database operations"),
         {"ActRepairDB", "ActConnectToDb", "ActCreateDB", "ActCreateShortcut", sep, "ActLoadDatabase",
          "ActAddRelations", "ActMaintainLabels", sep, "ActGetSourcelib", "ActGetCommentlib", sep,
          "ActInspectDB", "ActEditDB", sep, "ActCompareRepository", "ActSaveCopy"}},
        {QStringLiteral("Tree operations"),
         {"ActAddRootElement", "ActOpenItem", "ActOpenItemForce", "ActFindWay", sep, "ActClearTree",
          "ActKillChildren", "ActKillNode", sep, "ActSaveTreeToFile", "ActLoadTreeFromFile"}},
        {QStringLiteral("Select view"),
         {"ActSubset1", "ActSubset2", "ActSubset3", "ActSubset4", sep, "ActSubsetAll"}},
        {QStringLiteral("Outputs"),
         {"ActImpactAnal", sep, "ActExportNodeOwnership", "ActExportFiltered", sep, "ActCheckRules"}},
        {QStringLiteral("Print"),
         {"ActTreePreview", "ActTreePrint", "ActTreeToClipboard", "ActPrintWalkPrev", "ActPrintWalk"}},
        {QStringLiteral("Help"), {"ActHelp", "HelpContents1", "HelpTopicSearch1", "HelpAbout"}},
    };
}

// ActImpactMany and ActAddRelationAtPosition are in this popup but not in the main menu; their
// handlers work on the node under the mouse.
QStringList TMainActions::TreePopupLayout()
{
    return {"ActShowContent",
            "ActOpenInInternalViewer",
            "ActOpenInExternalEditor",
            "-",
            "ActImpactAnal",
            "ActExportNodeOwnership",
            "ActImpactMany",
            "-",
            "ActAddRootElement",
            "ActOpenItem",
            "ActOpenItemForce",
            "ActFindWay",
            "-",
            "ActClearTree",
            "ActKillNode",
            "ActKillChildren",
            "-",
            "ActAddRelationAtPosition"};
}

QStringList TMainActions::ViewerPopupLayout()
{
    return {"ActSelectFont", "-", "ActCloseCurrentPage", "ActCloseAllEditorPage"};
}

// The menu shows the shared action and does not take ownership of it.
void TMainActions::fill(QMenu* menu, const QStringList& layout) const
{
    for (const QString& name : layout) {
        if (name == QLatin1String("-"))
            menu->addSeparator();
        else
            menu->addAction(action(name));
    }
}

void TMainActions::BuildMainMenu(QMenuBar* bar) const
{
    for (const auto& [title, layout] : MainMenuLayout()) {
        QMenu* menu = bar->addMenu(title);
        // Spaces are dropped for the object name, so "Select view" becomes "SelectviewMenu".
        menu->setObjectName(QString(title).remove(QLatin1Char(' ')) + QStringLiteral("Menu"));
        // A menu whose commands are all hidden (no repository open) is hidden with them.
        auto update = [menu] {
            // Separators do not count, so a menu with nothing but separators left visible is
            // hidden. One visible command is enough to bring it back.
            bool any = false;
            for (const QAction* a : menu->actions())
                any = any || (!a->isSeparator() && a->isVisible());
            menu->menuAction()->setVisible(any);
        };
        // With the menu as context object, the connections end when the menu is destroyed, so the
        // captured pointer is not used after that.
        for (const QString& name : layout)
            if (name != QLatin1String("-"))
                connect(action(name), &QAction::visibleChanged, menu, update);
        // Only the print menu needs its items added one by one, because one of them is replaced.
        if (title != QLatin1String("Print")) {
            fill(menu, layout);
            continue;
        }
        for (const QString& name : layout) {
            // ActTreePrint is connected to the menu's update like the others, but the menu holds
            // its hidden replacement. A visible ActTreePrint therefore does not keep the print
            // menu visible by itself.
            QAction* a = action(name);
            if (name != QLatin1String("ActTreePrint")) {
                menu->addAction(a);
                continue;
            }
            // The menu item stands for the action but stays hidden; the action itself stays
            // visible for the controls that show it.
            auto* item = new QAction(a->text(), menu);
            item->setObjectName(QStringLiteral("Print1"));
            item->setVisible(false);
            menu->addAction(item);
        }
    }
}

// The caller's parent widget owns the new menu. Each call creates another one.
QMenu* TMainActions::BuildTreePopup(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PopupMenuTree"));
    fill(menu, TreePopupLayout());
    return menu;
}

// The popup's three commands appear in neither the main menu nor the tree popup.
QMenu* TMainActions::BuildViewerPopup(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("PopupMenuViewer"));
    fill(menu, ViewerPopupLayout());
    return menu;
}
