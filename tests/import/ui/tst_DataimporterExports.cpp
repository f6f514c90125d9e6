/*
 * Runs the two exports of a relation window against scripted dialogs: the filtered rows as CSV,
 * and a table of field and structure names with their owners, sent to a file or to the clipboard.
 * A test builds a Window over its own repository, scripts the dialogs, triggers an action and then
 * checks the dialogs, the output and whether the window is still open. The script has to be in
 * place before the trigger, because the dialogs come up while the action runs. The break test gets
 * into a running count through a progress sink that calls the window's own break handler.
 */
#include "base/Configuration.h"
#include "base/Settings.h"
#include "import/ui/Dataimporter.h"
#include "store/BDE_Data.h"
#include "tests/import/ImportTestSupport.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ScriptedDialogs.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QtTest>

namespace {
// A progress display whose break is pressed at one step of every count.
class BreakingProgress : public NullProgressSink
{
public:
    void StartProgress(int, const QString& caption) override
    {
        captions << caption;
        m_steps = 0;
    }
    void StepProgress() override { step(); }
    void StepProgressBackAndForth(bool reset) override
    {
        // A call with reset set is not counted, so it cannot use up the first step, the one that
        // breaks.
        if (!reset)
            step();
    }
    void SetOnBreak(std::function<void()> handler) override { m_onBreak = std::move(handler); }
    QString breakIn; // the caption of the count in which to break
    QStringList captions;

private:
    void step()
    {
        // StartProgress sets m_steps back to 0, so the handler runs once per matching count; later
        // steps find 2 or more. The isEmpty check keeps last() off an empty list, which a test
        // gets by clearing captions.
        if (++m_steps == 1 && m_onBreak && !captions.isEmpty() && captions.last() == breakIn)
            m_onBreak();
    }
    std::function<void()> m_onBreak;
    int m_steps = 0;
};

// Base type and name, relation, target type and name, target description. M owns A, A owns B and B
// owns F, a chain three links deep; the two PROG rows add nothing to kTable.
const QStringList kRows{"MODU;M;OWNS;STRU;A;", "STRU;A;OWNS;STRU;B;bee", "STRU;B;OWNS;DATA;F;field f",
                        "PROG;P;CALL;PROG;Q;", "PROG;P;OWNS;DATA;D;"};
// B lies directly under A and is "top". F lies under B, so its next higher name is B and its whole
// path is A / B. The last line has no line end, as on the clipboard; the file has one more.
const QString kTable =
    "Field/Structure Name;Type;Data description;Level;Next higher lever name;All higher "
    "levels;Copy/Module name of top structure;Copy/Module name of the first available level\r\n"
    "B;STRU;bee;top;A;A;MODU:M;\r\nF;DATA;field f;elementary;B;A / B;MODU:M;";

QString ReadText(const QString& path)
{
    QFile f(path);
    // A missing file gives a text no expected content equals, so it cannot pass for an empty file.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<no file>");
}

// The content window in view mode over a small repository.
struct Window
{
    // The order matters: w is built from repo and progress and scope from dialogs, and destruction
    // in reverse order takes w down first.
    TestRepository repo;
    BreakingProgress progress;
    ScriptedDialogs dialogs;
    DialogsScope scope{&dialogs};
    TfrmDataimporter w{*repo.dm, progress};

    explicit Window(const QStringList& rows = kRows)
    {
        // The default configuration is set before the import, so settings left by an earlier test
        // do not reach it.
        Configuration::SetCurrent(Configuration());
        // The rows go in first, then the indices are built over them, and the window is shown
        // last.
        w.ImportRelationFile(repo.writeRelations(QStringLiteral("rel.csv"), rows));
        w.BuildIndices();
        w.ShowForViewing();
    }
    // The body runs before the members are destroyed, so the window is hidden while everything it
    // refers to still exists.
    ~Window() { w.hide(); }
    void pick(TIncCombo* combo, const QString& text)
    {
        const int i = combo->findText(text);
        // A failure returns from pick alone; the calling test runs on, already marked as failed.
        QVERIFY2(i >= 0, qPrintable(text));
        combo->setCurrentIndex(i);
    }
    bool barShows(const QString& text) const
    {
        // A message counts whether it is on display or just in the list.
        return w.MyStB->shownText().contains(text) || w.MyStB->messageList().contains(text);
    }
};
} // namespace

class TestDataimporterExports : public QObject
{
    Q_OBJECT

private slots:
    void exportWritesTheFilteredRowsAndCloses();
    void exportCancelledCloses();
    void exportToAFileThatCannotBeMadeKeepsTheWindow();
    void exportsOntoAFullDisk_data();
    void exportsOntoAFullDisk();
    void ownershipTableToFile();
    void ownershipTableWithCtrlToClipboard();
    void ownershipTableBreak_data();
    void ownershipTableBreak();
    void ownershipTableWithoutItsTypes();
};

void TestDataimporterExports::exportWritesTheFilteredRowsAndCloses()
{
    Window t;
    // Of the five rows four have OWNS, and two of these have STRU as base type: A to B and B to F.
    t.pick(t.w.IncCRelationsL, "OWNS");
    t.pick(t.w.IncCBaseType, "STRU");
    const QString file = t.repo.env.path("export.csv");
    t.dialogs.expectSaveFile(file);
    t.w.ActExportDo->trigger();
    QVERIFY_DIALOGS(t.dialogs);
    QCOMPARE(t.dialogs.lastFileOptions().title,
             QStringLiteral("Specify a CSV file to save the exported data"));
    QCOMPARE(t.dialogs.lastFileOptions().fileName, QStringLiteral("Nodeexport.csv"));
    QCOMPARE(ReadText(file), QStringLiteral("Type;Base Entity;Rel;Type;Target Entity;Target Description;\r\n"
                                            "STRU;A;OWNS;STRU;B;bee;\r\nSTRU;B;OWNS;DATA;F;field f;\r\n"));
    QCOMPARE(ReadSetting(Setting::LastExportFile), file);
    QVERIFY(!t.w.isVisible());
}

void TestDataimporterExports::exportCancelledCloses()
{
    Window t;
    // No file name stands for a cancelled dialog, and the window closes just as after an export.
    t.dialogs.expectSaveFile(QString());
    t.w.ActExportDo->trigger();
    QVERIFY_DIALOGS(t.dialogs);
    QVERIFY(!t.w.isVisible());
}

void TestDataimporterExports::exportToAFileThatCannotBeMadeKeepsTheWindow()
{
    Window t;
    // The directory does not exist, so the file cannot be created. The message has to name the
    // path.
    const QString file = t.repo.env.path("no/such/dir/export.csv");
    t.dialogs.expectSaveFile(file).expectMessage(file);
    t.w.ActExportDo->trigger();
    QVERIFY_DIALOGS(t.dialogs);
    QVERIFY(t.w.isVisible());
}

// Both files of the window saved over the earlier file of a full file system: the error names
// the file and the reason, the file stays as it was and the window stays open.
void TestDataimporterExports::exportsOntoAFullDisk_data()
{
    QTest::addColumn<bool>("ownership");
    QTest::newRow("relations") << false;
    QTest::newRow("ownership table") << true;
}

void TestDataimporterExports::exportsOntoAFullDisk()
{
    QFETCH(bool, ownership);
    FullDisk disk(QStringLiteral("export.csv"));
    // Comes before the Window, so a skipped run does not build one.
    FULL_DISK_OR_SKIP(disk);
    Window t;
    t.dialogs.expectSaveFile(disk.oldFile())
        .expectMessage(QStringLiteral("Cannot write file %1: No space left on device").arg(disk.oldFile()));
    (ownership ? t.w.ActExportSpecial : t.w.ActExportDo)->trigger();
    QVERIFY_DIALOGS(t.dialogs);
    QVERIFY(t.w.isVisible());
    QCOMPARE(disk.oldContent(), QByteArray(FullDisk::OldContent));
    // The listing shows that no partial or temporary file is left beside the old one.
    QCOMPARE(disk.names(), QStringList{"export.csv"});
}

void TestDataimporterExports::ownershipTableToFile()
{
    Window t;
    // The table covers the whole repository whatever the filters leave.
    t.pick(t.w.IncCBaseType, "PROG");
    const QString file = t.repo.env.path("table.csv");
    t.dialogs.expectSaveFile(file);
    t.w.ActExportSpecial->trigger();
    QVERIFY_DIALOGS(t.dialogs);
    QCOMPARE(t.dialogs.lastFileOptions().title,
             QStringLiteral("Specify a CSV file to save the raw data names table"));
    QCOMPARE(t.dialogs.lastFileOptions().fileName, QStringLiteral("DataNameTable.csv"));
    QCOMPARE(ReadText(file), kTable + "\r\n");
    QVERIFY(t.w.isVisible());
}

void TestDataimporterExports::ownershipTableWithCtrlToClipboard()
{
    Window t;
    // Emptied first, so text from an earlier copy cannot satisfy the comparison below.
    QApplication::clipboard()->clear();
    t.dialogs.expectMessage(QStringLiteral("Result is placed in the clipboard (3 lines)"));
    // The key goes down before the trigger and up after it, since the action itself carries no
    // modifier. The three lines announced are the header, B and F.
    QTest::keyPress(&t.w, Qt::Key_Control);
    t.w.ActExportSpecial->trigger();
    QTest::keyRelease(&t.w, Qt::Key_Control);
    QVERIFY_DIALOGS(t.dialogs);
    QCOMPARE(t.dialogs.shown().last().icon, MsgIcon::Information);
    QCOMPARE(QApplication::clipboard()->text(), kTable);
}

void TestDataimporterExports::ownershipTableBreak_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed: cancelled") << true;
    QTest::newRow("refused: goes on") << false;
}

void TestDataimporterExports::ownershipTableBreak()
{
    QFETCH(bool, confirmed);
    Window t;
    // Has to equal the caption of the count exactly, or the sink does not break and the question
    // is not asked.
    t.progress.breakIn = QStringLiteral("Combining field and structure names with owners....");
    const QString file = t.repo.env.path("table.csv");
    t.dialogs.expectMessage(QStringLiteral("Do you really want to break the current processing?"),
                            confirmed ? MsgButton::Yes : MsgButton::No);
    // Refusing the break lets the work go on to the file dialog; after a confirmed one no file is
    // asked for.
    if (!confirmed)
        t.dialogs.expectSaveFile(file);
    t.w.ActExportSpecial->trigger();
    QVERIFY_DIALOGS(t.dialogs);
    QCOMPARE(t.barShows(QStringLiteral("Process cancelled!")), confirmed);
    QCOMPARE(QFile::exists(file), !confirmed);
}

void TestDataimporterExports::ownershipTableWithoutItsTypes()
{
    // One row has OWNS, but there is neither a MODU nor a DATA entity, and the table is refused
    // with a warning.
    Window t({"STRU;A;OWNS;STRU;B;", "PROG;P;CALL;PROG;Q;"});
    t.dialogs.expectMessage(QStringLiteral("No such relations exist in the database"));
    // Drops the counts of the import and the indexing, so an empty list at the end shows that the
    // export started none.
    t.progress.captions.clear();
    t.w.ActExportSpecial->trigger();
    QVERIFY_DIALOGS(t.dialogs);
    QCOMPARE(t.dialogs.shown().last().icon, MsgIcon::Warning);
    QVERIFY(t.progress.captions.isEmpty());
}

QTEST_MAIN(TestDataimporterExports)
#include "tst_DataimporterExports.moc"
