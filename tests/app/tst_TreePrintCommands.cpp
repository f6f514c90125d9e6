/*
 * Saves, loads, prints and copies the tree through the actions of the main window and compares the
 * outcome with the tree's own text, the walk or the view. The tree file has a fixed name in the
 * current directory, so PrintProgram moves the whole process into the test's directory and back
 * again. Messages and file dialogs are scripted before the action that brings them up.
 */
#include "app/QuorvaneMain.h"
#include "app/TreePrintCommands.h"
#include "tests/app/ProgramWindows.h"
#include "tree/core/RelationTree.h"
#include "widgets/ReportOutput.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QtTest>

// The program's windows with the tree's file and print commands, run in a temporary current
// directory (where the saved tree file goes).
struct PrintProgram : ProgramWindows
{
    std::unique_ptr<TTreePrintCommands> commands;
    // Set before the constructor's body runs, and so still the directory from before the change.
    QString previousDir = QDir::currentPath();

    PrintProgram()
    {
        commands = std::make_unique<TTreePrintCommands>(*main, progress);
        QDir::setCurrent(env.path());
        main->show();
    }
    // Leaves the test's directory in the destructor's body, before the base with env is destroyed.
    // Without this the next test would start in a directory of the previous one.
    ~PrintProgram()
    {
        main->hide();
        QDir::setCurrent(previousDir);
    }
    void trigger(const char* action) { main->Act(action)->trigger(); }
    QString treeFile() const { return env.path("lotusz.txt"); }
};

class tst_TreePrintCommands : public QObject
{
    Q_OBJECT

private slots:
    void saveAndLoadThroughTheCurrentDirectory();
    void loadReportsTheLevelJumpOnce();
    void printWalkWithoutPrinterWritesPdf();
    void snapshotToClipboard();
};

void tst_TreePrintCommands::saveAndLoadThroughTheCurrentDirectory()
{
    PrintProgram p;
    // ActTreePreview is a hidden action, which Qt keeps disabled.
    for (const char* name : {"ActSaveTreeToFile", "ActLoadTreeFromFile", "ActTreeToClipboard", "ActTreePrint",
                             "ActPrintWalkPrev", "ActPrintWalk"})
        QVERIFY2(p.main->Act(name)->isEnabled(), name);
    TRelationTree& tree = p.main->Tree();
    TTreeNode* root = tree.AddCaptionNode(nullptr, "Program - MAIN");
    tree.AddCaptionNode(tree.AddCaptionNode(root, "calls"), "Program - SUB1");
    // Taken before saving, as the tree is cleared later and the same text has to serve for both
    // comparisons.
    const QString text = tree.TreeText();
    p.trigger("ActSaveTreeToFile");
    QFile saved(p.treeFile());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), text);

    tree.Clear();
    // Other content is put in, so that the load has to replace the tree and not merely add to it.
    tree.AddCaptionNode(nullptr, "something else");
    p.trigger("ActLoadTreeFromFile");
    QCOMPARE(tree.TreeText(), text);
    QVERIFY_DIALOGS(p.dialogs);
}

void tst_TreePrintCommands::loadReportsTheLevelJumpOnce()
{
    PrintProgram p;
    // Leading tabs give the level. "A" is at level 0, so the next line may be at level 1 at most,
    // but two tabs ask for level 2. That item is dropped and "A" stays.
    p.env.writeFile("lotusz.txt", "A\r\n\t\tdeep\r\n");
    p.dialogs.expectMessage("Invalid level (2) for item \"deep\"");
    p.trigger("ActLoadTreeFromFile");
    QVERIFY_DIALOGS(p.dialogs);
    QCOMPARE(p.main->Tree().TreeText(), QString("A\r\n"));

    // A missing file: its error, and the tree as it was.
    QFile::remove(p.treeFile());
    p.dialogs.expectMessage("lotusz.txt");
    p.trigger("ActLoadTreeFromFile");
    QVERIFY_DIALOGS(p.dialogs);
    QCOMPARE(p.main->Tree().TreeText(), QString("A\r\n"));
}

void tst_TreePrintCommands::printWalkWithoutPrinterWritesPdf()
{
    // With a printer the action would not ask for a PDF file, so the test only holds where none is
    // installed.
    if (TReportOutput::HasPrinter())
        QSKIP("a printer is installed here");
    PrintProgram p;
    TRelationTree& tree = p.main->Tree();
    TTreeNode* root = tree.AddCaptionNode(nullptr, "Program - MAIN");
    tree.AddCaptionNode(root, "calls");
    tree.AddCaptionNode(root, "uses");
    const QString pdf = p.env.path("walk.pdf");
    p.dialogs.expectSaveFile(pdf);
    p.trigger("ActPrintWalk");
    QVERIFY_DIALOGS(p.dialogs);
    QVERIFY(QFileInfo(pdf).size() > 0);
    // The root and its two children.
    QCOMPARE(p.commands->LastWalk().NodeCount(), 3);
    QCOMPARE(p.commands->LastWalk().Row(2), QString("1000"));

    // An empty tree prints nothing and asks nothing.
    tree.Clear();
    // No second file name is scripted, so a save dialog would be one that nobody expected.
    p.trigger("ActPrintWalk");
    QVERIFY_DIALOGS(p.dialogs);
}

void tst_TreePrintCommands::snapshotToClipboard()
{
    PrintProgram p;
    p.main->Tree().AddCaptionNode(nullptr, "Program - MAIN");
    // Emptied first, so that the image found afterwards can only come from the action.
    QGuiApplication::clipboard()->clear();
    p.trigger("ActTreeToClipboard");
    const QImage image = QGuiApplication::clipboard()->image();
    QVERIFY(!image.isNull());
    // The picture covers the whole view, not just the part that holds nodes.
    QCOMPARE(image.size(), p.main->findChild<QWidget*>("TreeViewMain")->size());
}

QTEST_MAIN(tst_TreePrintCommands)
#include "tst_TreePrintCommands.moc"
