/*
 * Drives the node export window over a small repository, with scripted answers in place of the
 * file dialogs. Each test builds an ExportWindow, prepares the window for program P.1 and then
 * looks at its list of types or triggers the export. Results are read from the window, the saved
 * file, the stored settings and the status bar of the main window.
 */
#include "base/Configuration.h"
#include "base/Settings.h"
#include "export/ui/ExportNode.h"
#include "tests/export/ExportFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QtTest>

namespace {
const QMap<QString, QString> kLabels{
    {"PROG", "Program"}, {"STRU", "Structure"}, {"DATA", "Field"}, {"COPY", "Copy"}};

// The node export window over a small repository, beside a stand-in for the main window.
struct ExportWindow
{
    // The order of the members matters: they are destroyed from the last to the first, so the
    // export window goes before the main window, the dialogs and the repository it was built with.
    ExportRepo r;
    ScriptedDialogs dialogs;
    DialogsScope scope{&dialogs};
    TfrmQuorvaneBaseForm main;
    TfrmExportNode w{r.dm(), r.progress, &main};

    ExportWindow()
    {
        // The current configuration is shared by the whole program, so each fixture starts from a
        // default one.
        Configuration::SetCurrent(Configuration());
        // Every type owns something, so that the list above PROG holds three types.
        r.seedTypes({"PROG", "STRU", "DATA", "COPY"});
        // Types are seeded before the rows are loaded, PROG first, because the list takes only
        // types with codes above that of PROG. The rows of F and C are there to make DATA and COPY
        // owners too.
        r.load({"PROG;P.1;OWNS;STRU;S;", "STRU;S;OWNS;DATA;F;", "DATA;F;OWNS;DATA;G;", "COPY;C;OWNS;STRU;S;",
                "PROG;P.1;CALL;PROG;Q;"},
               kLabels);
    }
    // Found by its object name; if the window renames the list, this returns null and the tests
    // crash.
    QListWidget* list() const { return w.findChild<QListWidget*>(QStringLiteral("CLBSelectedTypes")); }
    QStringList checks() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i)
            out << (list()->item(i)->checkState() == Qt::Checked ? "x" : "-");
        return out;
    }
    QString mainBarText() const { return main.MyStB->hint().replace("\r\n", ""); }
};
} // namespace

class TestExportNode : public QObject
{
    Q_OBJECT

private slots:
    void opensForTheEntity();
    void checkingChecksTheTypesAbove();
    void exportSavesTheDocument();
    void cancelledSaveWritesNothing();
};

void TestExportNode::opensForTheEntity()
{
    ExportWindow t;
    t.w.PrepareExportWindow(t.r.typeCode("PROG"), "P.1", {}, {40, 50});
    QCOMPARE(t.w.windowTitle(), QStringLiteral("Export of node Program P.1"));
    QCOMPARE(t.w.ExportTypeName, QStringLiteral("Program"));
    QCOMPARE(t.w.OwnsRelation, t.r.relationCode("OWNS"));
    QStringList expected;
    // Leaves out types with codes below PROG, so the test holds for any numbering.
    for (const char* s : {"STRU", "DATA", "COPY"})
        if (t.r.typeCode(s) > t.r.typeCode("PROG"))
            expected << kLabels.value(s) + "=" + QString::number(t.r.typeCode(s));
    QStringList items;
    for (int i = 0; i < t.list()->count(); ++i)
        items << t.list()->item(i)->text();
    // Equal sizes and every expected item found make the two lists the same, whatever their order.
    QCOMPARE(items.size(), expected.size());
    for (const QString& e : expected)
        QVERIFY2(items.contains(e), qPrintable(e));
    QCOMPARE(t.checks(), QStringList(items.size(), "-"));
}

void TestExportNode::checkingChecksTheTypesAbove()
{
    ExportWindow t;
    t.w.PrepareExportWindow(t.r.typeCode("PROG"), "P.1", {}, {});
    QCOMPARE(t.list()->count(), 3);
    // Checking the last type checks the two above it as well.
    t.list()->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(t.checks(), (QStringList{"x", "x", "x"}));
    // Unchecking changes this item alone.
    t.list()->item(1)->setCheckState(Qt::Unchecked);
    QCOMPARE(t.checks(), (QStringList{"x", "-", "x"}));
    // Leaves "-", "-", "x"; checking item 1 then brings back item 0 above it, while item 2 has
    // kept its mark.
    t.list()->item(0)->setCheckState(Qt::Unchecked);
    t.list()->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(t.checks(), (QStringList{"x", "x", "x"}));
}

void TestExportNode::exportSavesTheDocument()
{
    ExportWindow t;
    const QString file = t.r.repo.env.path("node.xml");
    // The answer has to be in place before the action is triggered, as the dialog opens during the
    // trigger.
    t.dialogs.expectSaveFile(file);
    t.w.PrepareExportWindow(t.r.typeCode("PROG"), "P.1", {}, {});
    t.w.show();
    t.w.ActStartExport->trigger();
    QVERIFY_DIALOGS(t.dialogs);
    QVERIFY(!t.w.isVisible());
    // The dot in P.1 cuts the proposal: "Program_P.1_node_export" ends before its last dot.
    QCOMPARE(t.dialogs.lastFileOptions().fileName, QStringLiteral("Program_P"));
    QCOMPARE(t.dialogs.lastFileOptions().title,
             QStringLiteral("Specify a file to save the exported relations"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // No type was checked, which exports every owned type down to G. Q is only called by P.1 and
    // so is missing.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QStringLiteral("<Node_tree>\r\n  <Program Name=\"P.1\">\r\n    <Structure Name=\"S\">\r\n"
                            "      <Field Name=\"F\">\r\n        <Field Name=\"G\"></Field>\r\n"
                            "      </Field>\r\n    </Structure>\r\n  </Program>\r\n</Node_tree>\r\n"));
    // The path and the file type are remembered only after a save; the cancelled one below leaves
    // the type unset.
    QCOMPARE(ReadSetting(Setting::LastExportFile), file);
    QCOMPARE(ReadSettingInt(Setting::LastExportFileType, 0), 1);
}

void TestExportNode::cancelledSaveWritesNothing()
{
    ExportWindow t;
    // An empty file name stands for a dialog that was cancelled.
    t.dialogs.expectSaveFile(QString());
    t.w.PrepareExportWindow(t.r.typeCode("PROG"), "P.1", {}, {});
    t.w.show();
    t.w.ActStartExport->trigger();
    QVERIFY_DIALOGS(t.dialogs);
    // The window closes after a cancelled save too, so the notice goes to the main window's status
    // bar.
    QVERIFY(!t.w.isVisible());
    QCOMPARE(t.mainBarText(), QStringLiteral("Save cancelled!"));
    // 0 is the default passed in, so nothing was stored. The test before this one stores 1, so the
    // check relies on settings that start afresh with each fixture.
    QCOMPARE(ReadSettingInt(Setting::LastExportFileType, 0), 0);
}

// Unlike the tests of the core classes, this one shows widgets and needs a full QApplication.
QTEST_MAIN(TestExportNode)
#include "tst_ExportNode.moc"
