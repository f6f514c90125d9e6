/*
 * Opens source and comment files from tree nodes, in pages of the main window or in an external
 * editor, and checks how the libraries that hold those files are asked for, kept and searched.
 * ViewerProgram builds a tree for the program PAY01 and writes matching files under lib. A test
 * places the mouse on a node with point(), scripts the dialogs, queues an answer for the library
 * window where one is due, and then triggers the action. That order matters, because the library
 * window holds the trigger until it is closed.
 */
#include "app/QuorvaneMain.h"
#include "app/ViewerCommands.h"
#include "base/Configuration.h"
#include "tests/app/ProgramWindows.h"
#include "tree/core/RelationTree.h"
#include "tree/ui/QueryLibrary.h"
#include "tree/ui/RelationTreeModel.h"
#include "tree/ui/TreePanel.h"
#include "widgets/FrameFindDirectory.h"
#include "widgets/FrameSimpleViewer.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SourceView.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

namespace {
// Type codes and relation codes in one list. PGM also appears as a plain 1 in the SQL of row() and
// of the root query, so a new value has to be changed there as well.
enum : int
{
    PGM = 1,
    SRC = 5,
    DOC = 6,
    USES = 11,
    ISAT = 20,
    SRCREL = 21
};
} // namespace

// The program's windows with the viewer commands on a repository of two programs with their
// source and comment files, and a library of those files.
struct ViewerProgram : ProgramWindows
{
    std::unique_ptr<TViewerCommands> commands;
    TTreeNode* root = nullptr;

    ViewerProgram()
    {
        commands = std::make_unique<TViewerCommands>(*main);
        // A fixed size, set before showing, gives the tree and the pages room that does not depend
        // on the desktop.
        main->resize(600, 500);
        main->show();
        Engine& db = dm->ParadoxDB();
        const auto type = [&](int code, const char* s, const char* l) {
            db.Exec("insert into Types_LDB (Type_Code, Type_SName, Type_LName, isLayer1, isLayer2, isLayer3, "
                    "isLayer4, isSource_type, isTarget_type) values (:c, :s, :l, 1, 1, 1, 0, 1, 1)",
                    {{"c", code}, {"s", s}, {"l", l}});
        };
        // The reverse name is made from the long one: "uses" becomes "uses of".
        const auto relation = [&](int code, const char* s, const char* l) {
            db.Exec("insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, "
                    "Relation_LName, "
                    "Relation_LName_Rev) values (:c, 1, :s, :l, :r)",
                    {{"c", code}, {"s", s}, {"l", l}, {"r", QString(l) + " of"}});
        };
        // The source is a program in each row. The hash joins source, relation and target, as in
        // "PAY0121PAY01", and leaves out the target type. Two rows that differ only in that type
        // would get the same hash.
        const auto row = [&](const char* source, int relation, int targetType, const char* target) {
            db.Exec(
                "insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
                "Target_Name) values (:h, 1, :sn, :r, :tt, :tn)",
                {{"h", QString("%1%2%3").arg(QString(source), QString::number(relation), QString(target))},
                 {"sn", source},
                 {"r", relation},
                 {"tt", targetType},
                 {"tn", target}});
        };
        type(PGM, "PGM", "Program");
        type(SRC, "SRC", "Source");
        type(DOC, "DOC", "Comment");
        relation(USES, "USES", "uses");
        relation(ISAT, "ISAT", "is at");
        relation(SRCREL, "SRC", "source");
        // PAY01 has both a source and a comment file. PAY02.cbl has no file in the library, and
        // DATEUTIL is a plain program, for the cases that must be refused.
        row("PAY01", SRCREL, SRC, "PAY01");
        row("PAY01", ISAT, DOC, "docs\\PAY01.txt");
        row("PAY01", SRCREL, SRC, "PAY02.cbl");
        row("PAY01", USES, PGM, "DATEUTIL");
        dm->ReloadLookups();

        Query& q = *dm->QBaseDB_L2;
        q.Close();
        // Sorting by relation puts the groups in the order uses, is at, source.
        q.SetSQL("select Target_type,Target_Name,AutoKey,Source_Type,Source_Name,Relation,Target_Descr from "
                 "quorvanebasedb where Source_Type=1 and Source_Name=:Source_Name order by "
                 "Relation,Target_Type,Target_Name");
        q.SetParam("Source_Name", "PAY01");
        q.Open();
        main->TreePanel()->AddRootFromRelationQuery(q, TRelationTree::RootMode::AllRows);
        q.Close();
        root = main->Tree().Root(0);
        // The entities need a place on the screen for point() to find, so each group is expanded
        // and the view is given time to take this in.
        for (int i = 0; i < root->ChildCount(); ++i)
            main->Tree().SetExpanded(root->Child(i), true);
        QApplication::processEvents();

        // The file differs from the entity PAY01 in case, has an extension and lies in a
        // subfolder. The search has to bridge all three.
        env.writeFile("lib/src/a/pay01.cbl",
                      "       IDENTIFICATION DIVISION.\r\n       PROGRAM-ID. PAY01.\r\n");
        env.writeFile("lib/doc/PAY01.TXT", "Pays the first run.\r\n");
    }
    ~ViewerProgram() { main->hide(); }

    // The entity node with the caption, under the mouse.
    TTreeNode* point(const QString& caption)
    {
        // Walks all the nodes in tree order and takes the first with this caption. If there is
        // none, it returns null and leaves the mouse position as it was, which is why many callers
        // check the result.
        for (TTreeNode* n = main->Tree().FirstNode(); n; n = TRelationTree::NextNode(n)) {
            if (n->Caption() == caption) {
                TTreePanel* panel = main->TreePanel();
                // The commands work on the node at this position. Nothing is selected here.
                panel->TreeMousePos = panel->TreeViewMain->visualRect(panel->Model()->IndexOf(n)).center();
                return n;
            }
        }
        return nullptr;
    }
    // Answers the library window once it shows: the directory and OK, or Cancel (empty).
    void answerLibrary(const QString& dir)
    {
        // Queued before the trigger and run once the event loop turns. The directory is copied
        // into the lambda, because this method has returned by then.
        QTimer::singleShot(0, main.get(), [this, dir] {
            TfrmQueryLibrary& w = commands->LibraryWindow();
            QTRY_VERIFY(w.isVisible());
            // Noted before anything is typed, so it shows what the window offered, for example
            // "Directory for source files []" when no library was set.
            asked << w.FrameFindDirectoryLib->LabelCaption->text() + " [" +
                         w.FrameFindDirectoryLib->Edit->text() + "]";
            if (dir.isEmpty()) {
                w.reject();
                return;
            }
            w.FrameFindDirectoryLib->Edit->setText(dir);
            w.BitBtnOK->click();
        });
    }
    void trigger(const char* action) { main->Act(action)->trigger(); }
    QTabWidget* pages() const { return main->PageControlEditor; }
    // The viewer on the page with this index. The index has to be one of an existing page.
    TFrameSimpleViewer* frame(int i) const { return pages()->widget(i)->findChild<TFrameSimpleViewer*>(); }

    QStringList asked;
};

class tst_ViewerCommands : public QObject
{
    Q_OBJECT

private slots:
    void sourceAsksForTheLibraryThenShowsAPage();
    void reopenAsksOnlyWhenTheFileChanged();
    void commentComesFromTheCommentLibrary();
    void missingFile_data();
    void missingFile();
    void nodesWithoutFile();
    void externalEditorGetsThePath();
    void libraryActionsFillTheOther();
    void missingLibraryNeverStored();
    void fontGoesToPagesAndSettings();
    void xmlPageIsIndentedWithTabs();
};

void tst_ViewerCommands::sourceAsksForTheLibraryThenShowsAPage()
{
    ViewerProgram p;
    QVERIFY(p.point("Source - PAY01"));
    const QString lib = QDir::toNativeSeparators(p.env.path("lib/src"));
    p.answerLibrary(lib);
    p.trigger("ActOpenInInternalViewer");
    QCOMPARE(p.asked, QStringList{"Directory for source files []"});
    // The directory was entered without a separator at its end and is kept with one.
    QCOMPARE(p.dm->SourceLib, lib + QDir::separator());
    QCOMPARE(p.main->Act("ActGetSourcelib")->text(),
             "Define \"Source\"  library - " + lib + QDir::separator());
    QCOMPARE(p.pages()->count(), 1);
    QVERIFY(p.pages()->isVisible());
    // Pages are numbered from 0, and the viewer's name starts with that of its page.
    QCOMPARE(p.pages()->widget(0)->objectName(), QString("tsv0"));
    // The tab shows the path below the library, with the name as it is written on disk.
    QCOMPARE(p.pages()->tabText(0), QDir::toNativeSeparators("a/pay01.cbl"));
    TFrameSimpleViewer* frame = p.frame(0);
    QCOMPARE(frame->objectName(), QString("tsv0FrameSimpleViewer"));
    QCOMPARE(frame->RichEditSourceView->LineText(1), QString("       PROGRAM-ID. PAY01."));
    // Lets the layout settle before the width is measured.
    QApplication::processEvents();
    QVERIFY(p.pages()->width() > 200);

    // "&Close" asks the active window to close: the main window closes the page instead.
    p.main->activateWindow();
    // The button asks for the active window, so the main window is made active explicitly and does
    // not depend on the platform doing it.
    QApplication::setActiveWindow(p.main.get());
    frame->BitBtnClose->click();
    // The page goes with a delay, so the test waits. With the last page gone the page area is
    // hidden too.
    QTRY_COMPARE(p.pages()->count(), 0);
    QVERIFY(p.main->isVisible());
    QVERIFY(!p.pages()->isVisible());
    QVERIFY_DIALOGS(p.dialogs);
}

void tst_ViewerCommands::reopenAsksOnlyWhenTheFileChanged()
{
    ViewerProgram p;
    // With the library set beforehand, opening does not ask for it.
    p.dm->SetSourceLib(p.env.path("lib/src") + "/");
    p.point("Source - PAY01");
    p.trigger("ActOpenInInternalViewer");
    // The file is unchanged, so the second opening keeps the one page and asks nothing.
    p.trigger("ActOpenInInternalViewer");
    QCOMPARE(p.pages()->count(), 1);

    const QString file = p.env.path("lib/src/a/pay01.cbl");
    p.env.writeFile("lib/src/a/pay01.cbl", "       CHANGED.\r\n");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The rewritten file could carry the same time as before if the clock is coarse. A time 60
        // seconds ahead makes the change certain to be seen.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    }
    const QString question = TViewerCommands::ReloadQuestion(QDir::toNativeSeparators(file));
    QCOMPARE(question, "Module " + QDir::toNativeSeparators(file) + "'s date/time changed. Reload?");
    p.dialogs.expectMessage(question, MsgButton::No);
    p.trigger("ActOpenInInternalViewer");
    QCOMPARE(p.pages()->count(), 1);
    // No keeps the page with the text read at first.
    QCOMPARE(p.frame(0)->RichEditSourceView->LineText(0), QString("       IDENTIFICATION DIVISION."));

    p.dialogs.expectMessage(question, MsgButton::Yes);
    p.trigger("ActOpenInInternalViewer");
    QVERIFY_DIALOGS(p.dialogs);
    QCOMPARE(p.pages()->count(), 1);
    // Yes puts a new page in place of the old one. The count stays at 1, but the number in the
    // name moves on from 0 to 1.
    QCOMPARE(p.pages()->widget(0)->objectName(), QString("tsv1"));
    QCOMPARE(p.frame(0)->RichEditSourceView->LineText(0), QString("       CHANGED."));
}

void tst_ViewerCommands::commentComesFromTheCommentLibrary()
{
    ViewerProgram p;
    p.dm->SetSourceLib(p.env.path("lib/src") + "/");
    p.dm->SetCommentLib(p.env.path("lib/doc") + "/");
    // The entity names a folder "docs" that does not exist in the comment library. The file is
    // found there all the same, by its name and without regard to case.
    QVERIFY(p.point("Comment - docs\\PAY01.txt"));
    p.trigger("ActOpenInInternalViewer");
    QCOMPARE(p.pages()->count(), 1);
    QCOMPARE(p.pages()->tabText(0), QString("PAY01.TXT"));
    QCOMPARE(p.frame(0)->RichEditSourceView->LineText(0), QString("Pays the first run."));
    QVERIFY_DIALOGS(p.dialogs);
}

void tst_ViewerCommands::missingFile_data()
{
    // The columns are the answer to the message, the library given after it, and the pages and
    // status expected at the end.
    QTest::addColumn<MsgButton>("answer");
    QTest::addColumn<QString>("otherLibrary"); // asked after OK; empty: cancelled
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("status");
    // Only this answer leaves the error in the status bar. After OK it stays empty, even if the
    // library window is then cancelled.
    QTest::newRow("cancel") << MsgButton::Cancel << "" << 0 << "File PAY02.cbl doesn't exist!";
    QTest::newRow("OK, no other library") << MsgButton::Ok << "" << 0 << "";
    QTest::newRow("OK, found in the other") << MsgButton::Ok << "lib/more" << 1 << "";
}

void tst_ViewerCommands::missingFile()
{
    QFETCH(MsgButton, answer);
    QFETCH(QString, otherLibrary);
    QFETCH(int, pages);
    QFETCH(QString, status);
    ViewerProgram p;
    // Lies outside the library set below, so it is found only once the other directory has been
    // given.
    p.env.writeFile("lib/more/PAY02.CBL", "x\r\n");
    const QString lib = p.env.path("lib/src") + "/";
    p.dm->SetSourceLib(lib);
    QVERIFY(p.point("Source - PAY02.cbl"));
    p.dialogs.expectMessage("File PAY02.cbl doesn't exist.\r\nSourcelib: " + lib +
                                "\r\nHit OK to define a different source library",
                            answer);
    // The library window follows only after OK. An empty directory makes answerLibrary() cancel
    // it.
    if (answer == MsgButton::Ok)
        p.answerLibrary(otherLibrary.isEmpty() ? QString() : p.env.path(otherLibrary));
    p.trigger("ActOpenInInternalViewer");
    QVERIFY_DIALOGS(p.dialogs);
    // The window starts with the library that failed.
    if (answer == MsgButton::Ok)
        QCOMPARE(p.asked, QStringList{"Directory for source files [" + lib + "]"});
    QCOMPARE(p.pages()->count(), pages);
    QCOMPARE(p.main->MyStB->shownText(), status);
}

void tst_ViewerCommands::nodesWithoutFile()
{
    ViewerProgram p;
    p.dm->SetSourceLib(p.env.path("lib/src") + "/");
    // A group node stands for a relation and not for an entity, so there is nothing to open.
    p.point("uses");
    p.trigger("ActOpenInInternalViewer");
    QCOMPARE(p.main->MyStB->shownText(), QString("This operation is not allowed here!"));
    QVERIFY(p.point("Program - DATEUTIL"));
    p.trigger("ActOpenInExternalEditor");
    // DATEUTIL is a program reached by "uses", so neither its relation nor its type leads to a
    // file.
    QCOMPARE(p.main->MyStB->shownText(),
             QString("This operation is allowed for \"isat/Library \"relations or \"Source\" types only"));
    // The refusal still leaves the details of the node pointed at in the panel.
    QCOMPARE(p.main->TreePanel()->EditTarget->text(), QString("DATEUTIL"));
    QCOMPARE(p.pages()->count(), 0);
    QVERIFY_DIALOGS(p.dialogs);
}

void tst_ViewerCommands::externalEditorGetsThePath()
{
    ViewerProgram p;
    const QString lib = p.env.path("lib/src") + "/";
    p.dm->SetSourceLib(lib);
    // Stands in for an editor. It writes the number of its arguments, the first argument and its
    // working directory to a file beside itself, joined by bars.
    const QString script =
        p.env.writeBytes("bin/ed", "#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$PWD\" > \"$0.out\"\n");
    // A file just written is not executable, and the script could not be started without this.
    QVERIFY(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner));
    Configuration config = Configuration::Current();
    // The placeholder is replaced by the path of the file.
    config.ExternalEditor = script + " <filename>";
    Configuration::SetCurrent(config);
    p.point("Source - PAY01");
    p.trigger("ActOpenInExternalEditor");
    QFile out(script + ".out");
    // The editor is a process of its own and the trigger does not wait for it. The shell creates
    // the output file before anything is in it, so the size is checked too.
    QTRY_VERIFY_WITH_TIMEOUT(out.exists() && out.size() > 0, 10000);
    // Leaves the script a moment to finish writing.
    QTest::qWait(50);
    QVERIFY(out.open(QIODevice::ReadOnly));
    // One argument, the full path, and the library itself as the working directory, not the
    // subfolder "a" that holds the file.
    QCOMPARE(QString::fromUtf8(out.readAll()),
             "1|" + QDir::toNativeSeparators(p.env.path("lib/src/a/pay01.cbl")) + "|" +
                 p.env.path("lib/src"));
    QCOMPARE(p.pages()->count(), 0);
}

void tst_ViewerCommands::libraryActionsFillTheOther()
{
    ViewerProgram p;
    const QString lib = QDir::toNativeSeparators(p.env.path("lib/doc"));
    p.answerLibrary(lib);
    p.trigger("ActGetCommentlib");
    QCOMPARE(p.asked, QStringList{"Directory for extracted comments []"});
    // Neither library was set, so the directory given for the comments fills the source library as
    // well.
    QCOMPARE(p.dm->CommentLib, lib + QDir::separator());
    QCOMPARE(p.dm->SourceLib, lib + QDir::separator());
    // Cancelled: the libraries stay.
    p.answerLibrary(QString());
    p.trigger("ActGetSourcelib");
    // The window for sources already offers the directory that was entered for comments.
    QCOMPARE(p.asked.last(), "Directory for source files [" + lib + QDir::separator() + "]");
    QCOMPARE(p.dm->SourceLib, lib + QDir::separator());
    QCOMPARE(p.main->Act("ActGetCommentlib")->text(),
             "Define \"Comment\"  library - " + lib + QDir::separator());
}

void tst_ViewerCommands::missingLibraryNeverStored()
{
    ViewerProgram p;
    const QString lib = QDir::toNativeSeparators(p.env.path("lib/src")) + QDir::separator();
    p.answerLibrary(lib);
    // A valid library is stored first, so that the end of the test can tell a kept value from an
    // empty one.
    p.trigger("ActGetSourcelib");
    QCOMPARE(p.dm->SourceLib, lib);
    const QString missing = QDir::toNativeSeparators(p.env.path("no/such/folder"));
    bool openAfterEnter = false;
    bool openAfterOk = false;
    QString refusal;
    bool closedByEsc = false;
    // The flags are set while the window is open and checked after the trigger, when the window is
    // closed.
    QTimer::singleShot(0, p.main.get(), [&] {
        TfrmQueryLibrary& w = p.commands->LibraryWindow();
        QTRY_VERIFY(w.isVisible());
        QLineEdit* edit = w.FrameFindDirectoryLib->Edit;
        edit->setFocus();
        // The typed text has to replace the offered directory and not be added to it.
        edit->selectAll();
        QTest::keyClicks(edit, missing);
        // Enter checks the folder and browses for one; the browsing is cancelled.
        p.dialogs.expectDirectory(QString());
        QTest::keyClick(edit, Qt::Key_Return);
        openAfterEnter = w.isVisible();
        // The missing directory is still in the field, so OK has to refuse it and keep the window
        // open.
        w.BitBtnOK->click();
        openAfterOk = w.isVisible();
        // A message too long for the bar is cut; its hint holds the whole text.
        refusal = w.MyStB->hint().isEmpty() ? w.MyStB->shownText() : w.MyStB->hint().remove("\r\n");
        QTest::keyClick(edit, Qt::Key_Escape);
        closedByEsc = !w.isVisible();
        // If Escape did not close the window, this does. Otherwise the trigger would never return
        // and the test would hang instead of failing.
        if (w.isVisible())
            w.reject();
    });
    p.trigger("ActGetSourcelib");
    QVERIFY(openAfterEnter);
    QVERIFY(openAfterOk);
    QCOMPARE(refusal, "Directory for source files - " + missing + " doesn't exist");
    QVERIFY(closedByEsc);
    // Both the field and its getter still give the first library.
    QCOMPARE(p.dm->SourceLib, lib);
    QCOMPARE(p.dm->GetSourceLib(), lib);
}

void tst_ViewerCommands::fontGoesToPagesAndSettings()
{
    ViewerProgram p;
    p.dm->SetSourceLib(p.env.path("lib/src") + "/");
    p.point("Source - PAY01");
    p.trigger("ActOpenInInternalViewer");
    // Italic is not set here, and the settings are expected to hold "0" for it.
    FontChoice chosen;
    chosen.name = "DejaVu Sans Mono";
    chosen.size = 13;
    chosen.bold = true;
    p.dialogs.expectFont(chosen);
    p.trigger("ActSelectFont");
    QVERIFY_DIALOGS(p.dialogs);
    // The font reaches the page that is already open.
    QCOMPARE(p.frame(0)->RichEditSourceView->font().pointSize(), 13);
    QVERIFY(p.frame(0)->RichEditSourceView->font().bold());
    QCOMPARE(ReadSetting("FontName"), QString("DejaVu Sans Mono"));
    QCOMPARE(ReadSetting("FontSize"), QString("13"));
    QCOMPARE(ReadSetting("FontBold"), QString("1"));
    QCOMPARE(ReadSetting("FontItalic"), QString("0"));
    // A new main window starts with it.
    TfrmQuorvaneMain again(*p.dm, p.env.path("bin/quorvane"), {});
    // This window has a font choice of its own, so the values can only have come from the
    // settings.
    QCOMPARE(again.FontDialog1.name, QString("DejaVu Sans Mono"));
    QCOMPARE(again.FontDialog1.size, 13);
    QVERIFY(again.FontDialog1.bold);
}

void tst_ViewerCommands::xmlPageIsIndentedWithTabs()
{
    ViewerProgram p;
    // The elements stand on a single line in the file, so any line break or tab found between them
    // was added for display.
    const QString path = p.env.writeFile(
        "out/impact.xml", "<?xml version=\"1.0\"?>\n<Impact Name=\"PAY01\"><Node Name=\"A\"><Leaf/>"
                          "</Node></Impact>\n");
    // Called directly with a path, so no node, library or question is involved.
    TFrameSimpleViewer* frame = p.commands->OpenViewerPage(path);
    QVERIFY(frame);
    QStringList lines;
    for (int i = 0; i < frame->RichEditSourceView->LineCount(); ++i)
        lines << frame->RichEditSourceView->LineText(i);
    // One tab for each level: Node lies in Impact and gets one, Leaf lies in Node and gets two.
    QVERIFY2(lines.contains("\t<Node Name=\"A\">") && lines.contains("\t\t<Leaf/>"),
             qPrintable(lines.join('|')));
    // A page opened by path shows that path in full on its tab.
    QCOMPARE(p.pages()->tabText(0), path);
}

QTEST_MAIN(tst_ViewerCommands)
#include "tst_ViewerCommands.moc"
