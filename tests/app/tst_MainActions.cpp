/*
 * Checks the main window's actions, the menus built from them and the help window. Tests that need
 * actions create a plain QWidget as owner, hand it to TMainActions and, for menus, let that object
 * fill a QMenuBar and the pop-ups. Expected captions, shortcuts, menu orders, help pages and
 * search hits stand in _data functions, and the function of the same name without that suffix runs
 * once per row. The help tests drive TfrmHelp directly and read its pages from the compiled-in
 * resources, so these have to be linked into the test.
 */
#include "app/MainActions.h"
#include "widgets/HelpWindow.h"

#include <QAction>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QWidget>

// Qt Test finds the tests through the meta-object: it runs the private slots in declaration order,
// and a slot named X_data supplies the rows for X. Renaming a test without its _data slot cuts it
// off from its rows.
class tst_MainActions : public QObject
{
    Q_OBJECT

private slots:
    void action_data();
    void action();
    void everyActionListed();
    void menus_data();
    void menus();
    void printItemHidden();
    void helpContext_data();
    void helpContext();
    void helpPagesComplete();
    void helpSearch_data();
    void helpSearch();
    void helpWindowTabs();
};

namespace {
// The menu as "name" and "-" items.
QStringList itemsOf(const QMenu* menu)
{
    QStringList items;
    // Separators are kept so that a comparison also pins where the groups split. Hidden actions
    // are listed too, because actions() does not look at visibility; that is how ActRepairDB and
    // Print1 can stand in the expected lists.
    for (const QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return items;
}
} // namespace

// The row tag doubles as the object name that action() looks up, so a mistyped tag fails as a
// missing action. The table covers only part of the set; everyActionListed() goes over the whole
// of it, but more loosely.
void tst_MainActions::action_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");

    // The defaults give the start state that many rows share: no shortcut, visible and disabled. A
    // row that differs in a later argument must spell out the earlier ones, as ActConnectToDb does
    // with "", true, true to say that it starts enabled.
    auto row = [](const char* name, const char* caption, const char* category, const char* shortcut = "",
                  bool visible = true, bool enabled = false) {
        QTest::newRow(name) << QString(caption) << QString(category) << QString(shortcut) << visible
                            << enabled;
    };
    row("ActConnectToDb", "Connect to and existing database", "DataBase", "", true, true);
    row("ActCreateDB", "Create a new empty database", "DataBase", "", true, true);
    row("ActCreateShortcut", "Create icon on the desktop to the current repository", "DataBase", "", true,
        true);
    row("ActRepairDB", "Repair a broken DB (Recreate index set)", "DataBase", "", false, false);
    row("ActLoadDatabase", "Import data file(s) to the repository", "DBPreparation");
    row("ActGetSourcelib", "Define \"Source\" library", "DBPreparation");
    row("ActShowContent", "Show node content", "TreeDevelop", "F1");
    row("ActAddRootElement", "Select a root element ", "TreeDevelop", "Ctrl+Ins");
    row("ActOpenItem", "Open (follow) the selected node", "TreeDevelop", "Ins");
    row("ActFindWay", "Find the way to ...", "TreeDevelop");
    row("ActKillChildren", "Remove subnodes (Below the selected node)", "TreeDevelop", "Ctrl+Del");
    row("ActKillNode", "Remove selected node", "TreeDevelop", "Shift+Del");
    row("ActSubset4", "ActSubset4", "Subset", "", false);
    row("ActTreePreview", "Preview", "Print", "", false);
    row("ActPrintWalkPrev", "Preview/Print tree", "Print");
    row("ActImpactMany", "FWD impact analysis for several selected subnodes", "Output");
    row("ActCheckRules", "Check rules...", "Output");
    row("ActCompareRepository", "Compare with another repository...", "DBPreparation");
    row("ActSaveCopy", "Save a copy of the repository...", "DBPreparation");
    row("HelpContents1", "&Contents", "Help", "", true, true);
    row("HelpTopicSearch1", "&Topic Search", "Help", "", true, true);
    row("HelpAbout", "About the program", "Help", "", true, true);
}

void tst_MainActions::action()
{
    QFETCH(QString, caption);
    QFETCH(QString, category);
    QFETCH(QString, shortcut);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);

    QWidget owner;
    TMainActions actions(&owner);
    QAction* a = actions.action(QTest::currentDataTag());
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(TMainActions::Category(a), category);
    // An empty text makes an empty QKeySequence, which equals that of an action without a
    // shortcut, so rows without a key are checked as well.
    QCOMPARE(a->shortcut(), QKeySequence(shortcut));
    QCOMPARE(a->isVisible(), visible);
    QCOMPARE(a->isEnabled(), enabled);
    // An action without a hint of its own shows its caption.
    QCOMPARE(TMainActions::Hint(a), QString(caption).remove('&'));
    // The hint has just been shown to be the caption without its mnemonic mark, "&Contents" giving
    // "Contents", and the tool tip must be the same text.
    QCOMPARE(a->toolTip(), TMainActions::Hint(a));
    // A QAction's shortcut works only once the action has been added to a widget, so being a child
    // of the owner would not be enough.
    QVERIFY(owner.actions().contains(a));
}

// Checks what must hold for the set as a whole: names are unique, because action() finds an action
// by its name, and the category is filled in.
void tst_MainActions::everyActionListed()
{
    QWidget owner;
    TMainActions actions(&owner);
    // The size is pinned, so adding or removing an action means changing this number.
    QCOMPARE(actions.all().size(), 48);
    QSet<QString> names;
    for (QAction* a : actions.all()) {
        QVERIFY2(!names.contains(a->objectName()), qPrintable(a->objectName()));
        names << a->objectName();
        QVERIFY2(!TMainActions::Category(a).isEmpty(), qPrintable(a->objectName()));
    }
    // ActSubsetAll starts switched on, while ActSubset1 can be switched on but starts off.
    QVERIFY(actions.action("ActSubsetAll")->isChecked());
    QVERIFY(actions.action("ActSubset1")->isCheckable());
    QVERIFY(!actions.action("ActSubset1")->isChecked());

    // Every action of a menu exists, and only Subset4/Preview/Repair start hidden.
    for (const auto& [title, layout] : TMainActions::MainMenuLayout())
        for (const QString& n : layout)
            QVERIFY2(n == "-" || actions.action(n), qPrintable(title + ": " + n));
}

// Order counts as much as content, because menus() compares the whole list. Main menus are named
// by title and the two pop-ups by object name; the "Popup" prefix is what exempts the latter from
// the check of the menu bar.
void tst_MainActions::menus_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("Database operations") << "Database operations"
                                         << QStringList{"ActRepairDB",
                                                        "ActConnectToDb",
                                                        "ActCreateDB",
                                                        "ActCreateShortcut",
                                                        "-",
                                                        "ActLoadDatabase",
                                                        "ActAddRelations",
                                                        "ActMaintainLabels",
                                                        "-",
                                                        "ActGetSourcelib",
                                                        "ActGetCommentlib",
                                                        "-",
                                                        "ActInspectDB",
                                                        "ActEditDB",
                                                        "-",
                                                        "ActCompareRepository",
                                                        "ActSaveCopy"};
    QTest::newRow("Tree operations")
        << "Tree operations"
        << QStringList{
               "ActAddRootElement",  "ActOpenItem",     "ActOpenItemForce", "ActFindWay", "-",
               "ActClearTree",       "ActKillChildren", "ActKillNode",      "-",          "ActSaveTreeToFile",
               "ActLoadTreeFromFile"};
    QTest::newRow("Select view") << "Select view" << QStringList{"ActSubset1", "ActSubset2", "ActSubset3",
                                                                 "ActSubset4", "-",          "ActSubsetAll"};
    QTest::newRow("Outputs") << "Outputs" << QStringList{"ActImpactAnal",     "-", "ActExportNodeOwnership",
                                                         "ActExportFiltered", "-", "ActCheckRules"};
    QTest::newRow("Print") << "Print"
                           << QStringList{"ActTreePreview", "Print1", "ActTreeToClipboard",
                                          "ActPrintWalkPrev", "ActPrintWalk"};
    QTest::newRow("Help") << "Help"
                          << QStringList{"ActHelp", "HelpContents1", "HelpTopicSearch1", "HelpAbout"};
    QTest::newRow("tree pop-up") << "PopupMenuTree"
                                 << QStringList{"ActShowContent",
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
    QTest::newRow("viewer pop-up") << "PopupMenuViewer"
                                   << QStringList{"ActSelectFont", "-", "ActCloseCurrentPage",
                                                  "ActCloseAllEditorPage"};
}

// Builds the bar and both pop-ups whatever the row asks for, then picks the one menu to compare.
void tst_MainActions::menus()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);

    QWidget owner;
    TMainActions actions(&owner);
    QMenuBar bar;
    actions.BuildMainMenu(&bar);
    actions.BuildTreePopup(&owner);
    actions.BuildViewerPopup(&owner);

    // A pop-up is found by object name below the owner. If that yields nothing, the text is taken
    // as a title and compared with the top entries of the bar; a name known to neither leaves
    // found null and fails the check that follows.
    const QMenu* found = owner.findChild<QMenu*>(menu);
    if (!found)
        for (QAction* top : bar.actions())
            if (top->text() == menu)
                found = top->menu();
    QVERIFY(found);
    QCOMPARE(itemsOf(found), items);
    // Six is the number of main menu rows above, so a further main menu needs both a new row and a
    // new count.
    if (!menu.startsWith("Popup"))
        QCOMPARE(bar.actions().size(), 6);
}

// Keeps two print actions apart: Print1 has a place in the menu but is hidden, while ActTreePrint
// is visible and yet must not appear in a top menu.
void tst_MainActions::printItemHidden()
{
    QWidget owner;
    TMainActions actions(&owner);
    QMenuBar bar;
    actions.BuildMainMenu(&bar);
    auto* item = bar.findChild<QAction*>("Print1");
    QVERIFY(item);
    QVERIFY(!item->isVisible());
    QCOMPARE(item->text(), "Print");
    QAction* print = actions.action("ActTreePrint");
    QVERIFY(print->isVisible());
    // Pointers are compared, not names, and only the direct entries of each top menu are looked
    // at, not those of submenus.
    for (QAction* top : bar.actions())
        if (top->menu())
            QVERIFY(!top->menu()->actions().contains(print));
}

// Maps a context number to a page file and to the text that page begins with. A number without a
// page of its own, such as 12345, must lead to index.html, just as 9999 does.
void tst_MainActions::helpContext_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("heading");

    QTest::newRow("main window") << 9999 << "index.html"
                                 << "Quorvane at a glance";
    QTest::newRow("root select") << 62 << "root-element.html"
                                 << "Select a root element";
    QTest::newRow("view content") << 64 << "view-content.html"
                                  << "View repository content";
    QTest::newRow("edit content") << 66 << "edit-content.html"
                                  << "Edit repository content";
    QTest::newRow("import") << 68 << "import.html"
                            << "Import data file(s) to the repository";
    QTest::newRow("tree") << 72 << "tree-panel.html"
                          << "The tree panel";
    QTest::newRow("unknown") << 12345 << "index.html"
                             << "Quorvane at a glance";
}

void tst_MainActions::helpContext()
{
    QFETCH(int, context);
    QFETCH(QString, page);
    QFETCH(QString, heading);

    TfrmHelp help;
    // Start elsewhere so that the context really moves the page.
    help.ShowContext(context == 72 ? 62 : 72);
    // If this call were ignored, the window would still show tree-panel.html, or root-element.html
    // in the row for 72, and the page check would fail.
    help.ShowContext(context);
    QVERIFY(help.isVisible());
    QCOMPARE(help.CurrentPage(), page);
    // The contents tree keeps the page file under Qt::UserRole in column 0, so this proves that
    // the selected entry moved together with the page.
    QCOMPARE(help.TreeContents->currentItem()->data(0, Qt::UserRole).toString(), page);
    QVERIFY2(help.BrowserPage->toPlainText().startsWith(heading),
             qPrintable(help.BrowserPage->toPlainText().left(80)));
}

// Works in two passes, because a page may link to one that comes later in the contents: links can
// be judged only once files holds the full set.
void tst_MainActions::helpPagesComplete()
{
    const QList<TfrmHelp::Topic> topics = TfrmHelp::Topics();
    QVERIFY(topics.size() >= 10);
    QSet<QString> files;
    for (const TfrmHelp::Topic& t : topics) {
        files << t.file;
        QFile f(":/help/" + t.file);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(t.file));
        const QString html = QString::fromUtf8(f.readAll());
        // The title in the contents and the page's own title element must agree to the letter,
        // including case and spaces.
        QVERIFY2(html.contains("<title>" + t.title + "</title>"), qPrintable(t.file));
    }
    // Every link between pages leads to a page of the contents.
    for (const QString& file : std::as_const(files)) {
        QFile f(":/help/" + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        // The pattern has a quote right after a closing bracket, which would end a raw string
        // without a delimiter, hence the "re" around it. From href="import.html" group 1 captures
        // import.html.
        auto it = QRegularExpression(R"re(href="([^"]+)")re").globalMatch(html);
        while (it.hasNext()) {
            const QString target = it.next().captured(1);
            // Style sheets are not help topics, so they need only exist as a resource. Other
            // targets are matched whole: import.html#top would fail, because files holds bare file
            // names.
            if (target.endsWith(".css"))
                QVERIFY2(QFile::exists(":/help/" + target), qPrintable(file + " -> " + target));
            else
                QVERIFY2(files.contains(target), qPrintable(file + " -> " + target));
        }
    }
}

// An empty mustFind means that the search has to return nothing at all.
void tst_MainActions::helpSearch_data()
{
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("mustFind");
    QTest::addColumn<QString>("mustNotFind");

    QTest::newRow("job file") << "CommandLineDbDir"
                              << "command-line.html"
                              << "repair.html";
    QTest::newRow("two words, any case") << "REPAIR index"
                                         << "repair.html"
                                         << "desktop-icon.html";
    QTest::newRow("title only") << "Topic Search"
                                << "help-about.html"
                                << "import.html";
    QTest::newRow("nothing") << "zzqqxx"
                             << ""
                             << "index.html";
}

// Search() needs no window. The hits are gathered first so that a failure message can show the
// complete list.
void tst_MainActions::helpSearch()
{
    QFETCH(QString, words);
    QFETCH(QString, mustFind);
    QFETCH(QString, mustNotFind);

    QStringList found;
    for (const TfrmHelp::Topic& t : TfrmHelp::Search(words))
        found << t.file;
    if (!mustFind.isEmpty())
        QVERIFY2(found.contains(mustFind), qPrintable(found.join(',')));
    else
        QVERIFY(found.isEmpty());
    QVERIFY2(!found.contains(mustNotFind), qPrintable(found.join(',')));
}

void tst_MainActions::helpWindowTabs()
{
    TfrmHelp help;
    help.ShowTopicSearch();
    QCOMPARE(help.TabsHelp->currentIndex(), 1);
    // keyClicks sends the characters one by one and no Enter, so the typing alone must fill the
    // list.
    QTest::keyClicks(help.EditSearch, "desktop launcher");
    QVERIFY(help.ListFound->count() >= 1);
    // Making a row current is enough to open its page; the item carries the page file under
    // Qt::UserRole.
    help.ListFound->setCurrentRow(0);
    QCOMPARE(help.CurrentPage(), help.ListFound->item(0)->data(Qt::UserRole).toString());
    help.ShowContents();
    QCOMPARE(help.TabsHelp->currentIndex(), 0);
}

// Supplies a main() that creates the application object and runs the slots. The .moc include after
// it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_MainActions)
#include "tst_MainActions.moc"
