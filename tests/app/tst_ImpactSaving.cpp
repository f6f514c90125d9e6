#include "impact/ui/ImpactAnalysis.h"
#include "tests/app/ProgramWindows.h"
#include "tests/support/FullDisk.h"
#include "widgets/MyStatusBar.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

// The impact window on a repository where MAIN calls A and B, run backwards from B, and
// its "Save result to file" on each page.
struct ImpactSaving : ProgramWindows
{
    std::unique_ptr<TfrmImpactAnalysis> window;

    ImpactSaving()
    {
        window = std::make_unique<TfrmImpactAnalysis>(*dm, progress, main.get());
        window->SetMainMessages(main->MyStB);
        main->show(); // opens the repository
        Engine& db = dm->ParadoxDB();
        db.Exec("insert into Types_LDB (Type_Code, Type_SName, Type_LName) values (1, 'PGM', 'Program')");
        db.Exec(
            "insert into Relations_LDB (Relation_Code, Relation_Type_Code, Relation_SName, Relation_LName, "
            "Relation_LName_Rev) values (1, 1, 'CALL', 'calls', 'called by')");
        db.Exec("insert into QuorvaneBaseDB (AutoHash, Source_Type, Source_Name, Relation, Target_Type, "
                "Target_Name) values ('1', 1, 'MAIN', 1, 1, 'A'), ('2', 1, 'MAIN', 1, 1, 'dir/sub\\na<1>')");
        dm->ReloadLookups();
    }
    ~ImpactSaving() { main->hide(); }

    // Opens the window on the entity, runs it, then runs check and closes the window.
    void afterRun(const QString& entity, const std::function<void(TfrmImpactAnalysis&)>& check)
    {
        QTimer::singleShot(0, window.get(), [this, check] {
            window->BtnStart->click();
            check(*window);
            window->reject();
        });
        window->OpenImpactWindow(false, 1, entity, QPoint());
    }
};

class tst_ImpactSaving : public QObject
{
    Q_OBJECT

private slots:
    void proposedNameIsAFileName();
    void dotAsksAboutTheDot_data();
    void dotAsksAboutTheDot();
    void fullDisk_data();
    void fullDisk();
};

void tst_ImpactSaving::proposedNameIsAFileName()
{
    ImpactSaving p;
    const QString folder = p.env.path("out");
    QDir().mkpath(folder);
    p.afterRun("dir/sub\\na<1>", [&](TfrmImpactAnalysis& w) {
        p.dialogs.expectSaveFile(folder + "/dir_sub_na(1)_Impact_BWD.xml");
        w.BtnSaveToFile->click();
        QVERIFY_DIALOGS(p.dialogs);
        QCOMPARE(p.dialogs.lastFileOptions().fileName, QStringLiteral("dir_sub_na(1)_Impact_BWD"));
        QCOMPARE(p.dialogs.lastFileOptions().filter, QStringLiteral("XML files(*.xml)"));
    });
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"dir_sub_na(1)_Impact_BWD.xml"});
}

// The picture saved as DOT under a name that still ends in ".svg": the file written is the
// ".dot", and an existing one is replaced only when the user says so.
void tst_ImpactSaving::dotAsksAboutTheDot_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("replaced") << int(MsgButton::Yes);
    QTest::newRow("kept") << int(MsgButton::No);
}

void tst_ImpactSaving::dotAsksAboutTheDot()
{
    QFETCH(int, answer);
    ImpactSaving p;
    const QString dot = p.env.writeFile("out/A_Impact_BWD.dot", "old picture");
    p.afterRun("A", [&](TfrmImpactAnalysis& w) {
        w.PageControlImpactOutput->setCurrentWidget(w.TabSheetPicture);
        p.dialogs.expectSaveFile(p.env.path("out/A_Impact_BWD.svg"), 1);
        p.dialogs.expectMessage("A_Impact_BWD.dot already exists.", MsgButton(answer));
        w.BtnSaveToFile->click();
        QVERIFY_DIALOGS(p.dialogs);
        const FileDialogOptions& asked = p.dialogs.lastFileOptions();
        QCOMPARE(asked.filter, QStringLiteral("SVG files(*.svg);;DOT files(*.dot)"));
        QCOMPARE(asked.filterSuffixes, (QStringList{"svg", "dot"}));
    });
    QFile f(dot);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    if (answer == int(MsgButton::Yes)) {
        QVERIFY2(text.startsWith("digraph"), text.constData());
    } else {
        QCOMPARE(text, QByteArray("old picture"));
        QCOMPARE(p.main->MyStB->text(), QStringLiteral("Save cancelled!"));
    }
    QCOMPARE(QDir(p.env.path("out")).entryList(QDir::Files), QStringList{"A_Impact_BWD.dot"});
}

// Each page saved over the earlier file of a full file system: the error names the file and
// the reason, and the file stays as it was.
void tst_ImpactSaving::fullDisk_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("file");
    QTest::newRow("XML") << "TabSheetXML" << 0 << "old.xml";
    QTest::newRow("CSV") << "TabSheetCSV" << 0 << "old.csv";
    QTest::newRow("SVG") << "TabSheetPicture" << 0 << "old.svg";
    QTest::newRow("DOT") << "TabSheetPicture" << 1 << "old.dot";
}

void tst_ImpactSaving::fullDisk()
{
    QFETCH(QString, page);
    QFETCH(int, filter);
    QFETCH(QString, file);
    FullDisk disk(file);
    FULL_DISK_OR_SKIP(disk);
    ImpactSaving p;
    p.afterRun("A", [&](TfrmImpactAnalysis& w) {
        w.PageControlImpactOutput->setCurrentWidget(w.findChild<QWidget*>(page));
        p.dialogs.expectSaveFile(disk.oldFile(), filter);
        p.dialogs.expectMessage(
            QStringLiteral("Cannot write file %1: No space left on device").arg(disk.oldFile()));
        w.BtnSaveToFile->click();
        QVERIFY_DIALOGS(p.dialogs);
    });
    QCOMPARE(disk.oldContent(), QByteArray(FullDisk::OldContent));
    QCOMPARE(disk.names(), QStringList{file});
}

QTEST_MAIN(tst_ImpactSaving)
#include "tst_ImpactSaving.moc"
