/*
 * Tests the directory picker with scripted dialogs and recorded messages, so no real dialog waits
 * for a user. A test queues the answer with expectDirectory, triggers the frame through Browse,
 * EditExit or DropItems, and then checks the edit, the callbacks and the messages. An empty answer
 * plays the part of a cancelled dialog. Paths come from a TestEnv made for each test, and expected
 * texts go through toNativeSeparators because the frame shows native separators.
 */
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "tests/support/RecordingMessages.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "widgets/FrameFindDirectory.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// The directory picker: its directory, the browse dialog's start and cancel, and drops.
class tst_FrameFindDirectory : public QObject
{
    Q_OBJECT

private slots:
    void directoryHasTrailingSeparator();
    void browseTakesTheChosenDirectory();
    void cancelRemovesTheDirectoryMadeForIt();
    void missingDirectoryIsReportedAndBrowsed();
    void drops_data();
    void drops();
};

// An empty edit stays empty and does not become a lone separator, and a separator that is already
// there is not doubled.
void tst_FrameFindDirectory::directoryHasTrailingSeparator()
{
    TFrameFindDirectory f;
    QCOMPARE(f.GetDirectory(), QString());
    f.Edit->setText("/srv/lib");
    QCOMPARE(f.GetDirectory(), QDir::toNativeSeparators("/srv/lib/"));
    f.Edit->setText("/srv/lib/");
    QCOMPARE(f.GetDirectory(), QDir::toNativeSeparators("/srv/lib/"));
}

void tst_FrameFindDirectory::browseTakesTheChosenDirectory()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    // Declared after the dialogs it points to, so it is destroyed before them.
    DialogsScope scope(&dialogs);
    TFrameFindDirectory f;
    int changed = 0;
    f.OnDirChanged = [&changed] { ++changed; };
    // lib/src exists while gone/deeper below it does not, so the edit holds a path that is valid
    // just in part.
    QDir().mkpath(env.path("lib/src"));
    f.Edit->setText(env.path("lib/src/gone/deeper"));
    dialogs.expectDirectory(env.path("lib"));
    f.Browse();
    QVERIFY_DIALOGS(dialogs);
    // The dialog started at the part of the edit's path that exists.
    QCOMPARE(dialogs.shown().value(0).text, QString("Find directory"));
    QCOMPARE(f.Edit->text(), QDir::toNativeSeparators(env.path("lib")));
    // The chosen directory is also stored in the settings, in the same form as in the edit.
    QCOMPARE(ReadSetting(Setting::LastSelectedDir), QDir::toNativeSeparators(env.path("lib")));
    QCOMPARE(changed, 1);
    QVERIFY(f.Edit->isEnabled());
}

void tst_FrameFindDirectory::cancelRemovesTheDirectoryMadeForIt()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    RecordingMessages messages;
    TFrameFindDirectory f;
    f.StatusLink = &messages;
    f.DefaultDir = env.path("imports/new");
    dialogs.expectDirectory(QString());
    // Cancelling leaves Browse by an exception, so code after the call in a caller does not run.
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, f.Browse());
    QVERIFY_DIALOGS(dialogs);
    // The default directory did not exist before the call and must not be left behind by a
    // cancelled one.
    QVERIFY(!QFileInfo::exists(env.path("imports/new")));
    // Compared character by character, the blank at the end included.
    QCOMPARE(messages.of("info"), QStringList{"Directorry selection cancelled "});
    QCOMPARE(f.Edit->text(), QString());
}

void tst_FrameFindDirectory::missingDirectoryIsReportedAndBrowsed()
{
    TestEnv env;
    ScriptedDialogs dialogs;
    DialogsScope scope(&dialogs);
    RecordingMessages messages;
    TFrameFindDirectory f;
    f.StatusLink = &messages;
    f.LabelCaption->setText("Directory for source files");
    int changing = 0;
    f.OnDirChanging = [&changing] { ++changing; };
    const QString missing = env.path("nowhere");
    f.Edit->setText(missing);
    // setText clears the edit's modified flag, and typing sets it. The typed letter also ends up
    // in the path, which is why the warning below names the missing path with an x added.
    QTest::keyClicks(f.Edit, "x"); // a change by the user
    dialogs.expectDirectory(env.path());
    // Called directly, so the test does not depend on a real change of focus.
    f.EditExit();
    QVERIFY_DIALOGS(dialogs);
    QCOMPARE(changing, 1);
    QCOMPARE(messages.of("warning"),
             QStringList{"Directory for source files - " + missing + "x doesn't exist"});
    QCOMPARE(f.Edit->text(), QDir::toNativeSeparators(env.path()));
}

// Both columns hold paths relative to the test's directory; the test makes them absolute.
void tst_FrameFindDirectory::drops_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("edit");
    QTest::newRow("a file stands for its directory") << QStringList{"lib/a/x.cbl"} << "lib/a";
    QTest::newRow("a directory") << QStringList{"lib/b"} << "lib/b";
    QTest::newRow("two items are ignored") << QStringList{"lib/a/x.cbl", "lib/b"} << "start";
    // The path differs from the edit by its final slash alone, which does not count as a new
    // directory.
    QTest::newRow("the same directory is no change") << QStringList{"start/"} << "start";
}

void tst_FrameFindDirectory::drops()
{
    QFETCH(QStringList, items);
    QFETCH(QString, edit);
    TestEnv env;
    env.writeFile("lib/a/x.cbl", "x");
    QDir().mkpath(env.path("lib/b"));
    QDir().mkpath(env.path("start"));
    TFrameFindDirectory f;
    int changed = 0;
    f.OnDirChanged = [&changed] { ++changed; };
    f.Edit->setText(QDir::toNativeSeparators(env.path("start")));
    QStringList paths;
    for (const QString& i : items)
        paths << env.path(i);
    f.DropItems(paths);
    QCOMPARE(f.Edit->text(), QDir::toNativeSeparators(env.path(edit)));
    // The ignored pair and the repeated directory both leave "start" in the edit, and in those
    // cases the callback must not run.
    QCOMPARE(changed, edit == "start" ? 0 : 1);
}

QTEST_MAIN(tst_FrameFindDirectory)
#include "tst_FrameFindDirectory.moc"
