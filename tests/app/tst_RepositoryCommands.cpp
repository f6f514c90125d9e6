#include "app/RepositoryCommands.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "tests/store/StoreTestUtil.h"
#include "tests/support/ScriptedDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using StoreTest::Creation;

// The creation of a new repository as the command asks for it: the save dialog, then the
// build at the chosen place.
class TestRepositoryCommands : public QObject
{
    Q_OBJECT

private slots:
    void createNewRepositoryAsksAndRemembers();
    void createNewRepositoryCancelled();
    void createNewRepositoryWithoutScript();
    void existingRepositoryReplacedThroughSaveDialog();
};

void TestRepositoryCommands::createNewRepositoryAsksAndRemembers()
{
    Creation s(true);
    s.dm.DefaultDatabaseDir = s.env.path(QStringLiteral("default/first"));
    const QString target = s.env.path(QStringLiteral("chosen/QuorvaneBaseDB.DB"));
    QDir().mkpath(s.env.path(QStringLiteral("chosen")));
    s.dialogs.expectSaveFile(target);
    QVERIFY(TRepositoryCommands::CreateNewRepository(s.creator));
    QVERIFY_DIALOGS(s.dialogs);
    const FileDialogOptions& asked = s.dialogs.lastFileOptions();
    QCOMPARE(asked.title, QStringLiteral("Define location for a new Quorvane Database!"));
    QCOMPARE(asked.fileName, QStringLiteral("QuorvaneBaseDB.DB"));
    QCOMPARE(asked.defaultSuffix, QStringLiteral("DB"));
    QVERIFY(asked.overwritePrompt);
    // Nothing remembered yet: the dialog starts in the default directory, which it made.
    QCOMPARE(QDir::cleanPath(asked.directory), s.env.path(QStringLiteral("default/first")));
    QVERIFY(QFileInfo(s.env.path(QStringLiteral("default/first"))).isDir());
    QVERIFY(Engine::IsRepository(s.env.path(QStringLiteral("chosen"))));
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), s.env.path(QStringLiteral("chosen")));
}

void TestRepositoryCommands::createNewRepositoryCancelled()
{
    Creation s(true);
    const QString remembered = s.env.path(QStringLiteral("old/repo"));
    WriteSetting(QString::fromLatin1(Setting::DBPath), remembered);
    s.dialogs.expectSaveFile(QString());
    QVERIFY(!TRepositoryCommands::CreateNewRepository(s.creator));
    QVERIFY_DIALOGS(s.dialogs);
    QCOMPARE(QDir::cleanPath(s.dialogs.lastFileOptions().directory), s.env.path(QStringLiteral("old")));
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), remembered);
}

void TestRepositoryCommands::createNewRepositoryWithoutScript()
{
    Creation s(false);
    const QString remembered = s.env.path(QStringLiteral("old/repo"));
    WriteSetting(QString::fromLatin1(Setting::DBPath), remembered);
    const QString target = s.env.path(QStringLiteral("chosen/QuorvaneBaseDB.DB"));
    s.dialogs.expectSaveFile(target).expectMessage(
        QStringLiteral("Quorvane.scr is missing, cannot continue"));
    QVERIFY_EXCEPTION_THROWN(TRepositoryCommands::CreateNewRepository(s.creator), ESilentAbort);
    QVERIFY_DIALOGS(s.dialogs);
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::DBPath)), remembered);
}

void TestRepositoryCommands::existingRepositoryReplacedThroughSaveDialog()
{
    Creation s(true);
    const QString dir = s.OpenRepositoryWithOneRow();
    s.dialogs.expectSaveFile(Engine::DatabaseFileIn(dir));
    QVERIFY(TRepositoryCommands::CreateNewRepository(s.creator));
    QVERIFY_DIALOGS(s.dialogs);
    Engine e(QStringLiteral("check"));
    e.SetPath(dir);
    QCOMPARE(e.SelectValue(QStringLiteral("select count(*) from QuorvaneBaseDB")).toInt(), 0);
    QCOMPARE(e.IntegrityCheck(), QStringLiteral("ok"));
    QVERIFY(e.IndexExists(QStringLiteral("AutoHash_I")));
}

QTEST_GUILESS_MAIN(TestRepositoryCommands)
#include "tst_RepositoryCommands.moc"
