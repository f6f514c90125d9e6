/*
 * Checks what the file choosers for relations and labels offer, return and remember, with scripted
 * dialogs in place of real ones. A remembered path is written to the settings first, the chooser
 * is called, and the options it passed to the dialog are compared with the parts of that path. The
 * two kinds differ in when a choice is remembered: the label export stores it at once, the
 * relation chooser leaves that to a later call.
 */
#include "base/Settings.h"
#include "import/core/RelationImporter.h"
#include "import/ui/ImportDialogs.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"

#include <QtTest>

using Form = LabelMaintenance::FileForm;

class TestImportDialogs : public QObject
{
    Q_OBJECT

private slots:
    void chooseFilesRemembersLastFile();
    void labelFileDialogs();
};

void TestImportDialogs::chooseFilesRemembersLastFile()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    WriteSetting(QLatin1String(Setting::LastImportedFile), env.path("old/last.csv"));
    // An empty list is a cancelled dialog: the result is empty and the setting keeps its old path.
    dialogs.expectOpenFile({});
    QVERIFY(TImportDialogs::ChooseRelationFiles().isEmpty());
    QCOMPARE(dialogs.lastFileOptions().title, QStringLiteral("Search for an importable CSV file"));
    QCOMPARE(dialogs.lastFileOptions().directory, env.path("old"));
    QCOMPARE(dialogs.lastFileOptions().fileName, QStringLiteral("last.csv"));
    QVERIFY(dialogs.lastFileOptions().allowMultiple);
    QCOMPARE(ReadSetting(QLatin1String(Setting::LastImportedFile)), env.path("old/last.csv"));
    const QStringList chosen{env.path("a.csv"), env.path("b.csv")};
    dialogs.expectOpenFile(chosen);
    QCOMPARE(TImportDialogs::ChooseRelationFiles(), chosen);
    // Remembered only once the import takes them (after the non-local drive check).
    QCOMPARE(ReadSetting(QLatin1String(Setting::LastImportedFile)), env.path("old/last.csv"));
    // Of several files the last one is kept, here b.csv.
    RememberImportedFiles(chosen);
    QCOMPARE(ReadSetting(QLatin1String(Setting::LastImportedFile)), env.path("b.csv"));
    QVERIFY_DIALOGS(dialogs);
}

void TestImportDialogs::labelFileDialogs()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    WriteSetting(QLatin1String(Setting::LastLabeFile), env.path("labels/types.csv"));
    dialogs.expectSaveFile(env.path("out.sql"), 1);
    // Starts as Csv, so Sql afterwards can come only from the call, which turns filter index 1
    // into the form.
    Form form = Form::Csv;
    QCOMPARE(TImportDialogs::ChooseLabelFileToExport(form), env.path("out.sql"));
    QCOMPARE(form, Form::Sql);
    QCOMPARE(dialogs.lastFileOptions().title, QStringLiteral("Specify export file name"));
    // The export offers types.csv without its extension, as the chosen type decides that; the
    // import below offers out.sql in full.
    QCOMPARE(dialogs.lastFileOptions().fileName, QStringLiteral("types"));
    QCOMPARE(dialogs.lastFileOptions().directory, env.path("labels"));
    QCOMPARE(ReadSetting(QLatin1String(Setting::LastLabeFile)), env.path("out.sql"));
    // A name without extension gets the one of the chosen type.
    dialogs.expectSaveFile(env.path("plain"), 1);
    QCOMPARE(TImportDialogs::ChooseLabelFileToExport(form), env.path("plain.sql"));
    QCOMPARE(form, Form::Sql);
    // Index 0 also has to bring form back from Sql to Csv.
    dialogs.expectSaveFile(env.path("plain"), 0);
    QCOMPARE(TImportDialogs::ChooseLabelFileToExport(form), env.path("plain.csv"));
    QCOMPARE(form, Form::Csv);
    WriteSetting(QLatin1String(Setting::LastLabeFile), env.path("out.sql"));
    dialogs.expectOpenFile({});
    QVERIFY(TImportDialogs::ChooseLabelFileToImport().isEmpty());
    QCOMPARE(dialogs.lastFileOptions().title, QStringLiteral("Search for an importable CSV or SQL file"));
    QCOMPARE(dialogs.lastFileOptions().fileName, QStringLiteral("out.sql"));
    QCOMPARE(ReadSetting(QLatin1String(Setting::LastLabeFile)), env.path("out.sql"));
    QVERIFY_DIALOGS(dialogs);
}

// No GUI application is needed, as the scripted dialogs open no windows.
QTEST_GUILESS_MAIN(TestImportDialogs)
#include "tst_ImportDialogs.moc"
