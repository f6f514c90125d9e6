/*
 * Runs the file and password dialogs, and connecting, creating and starting, with repositories on
 * a PostgreSQL server addressed by URL. Two tests operate the real QtDialogs from a callback that
 * runs while the dialog is open; the others script the answers. The server URL is fetched once for
 * the whole run, while each test gets a new environment with its own settings. URLs from the
 * server carry the password, so the tests derive a form without it and expect that form in the
 * title, in the data module's path and in "DBPath".
 */
#include "app/QuorvaneMain.h"
#include "app/RepositoryCommands.h"
#include "base/Settings.h"
#include "store/BDE_Data.h"
#include "store/CreateDB.h"
#include "store/Engine.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServer.h"
#include "widgets/QtDialogs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtTest>

// The connect and create commands of the main window on repositories of the private
// PostgreSQL server: a connection URL given in their dialogs, the password dialog when the
// server wants a password given nowhere, and the remembered repository without the password.

namespace {

QString withoutPassword(const QString& url)
{
    QUrl u(url);
    u.setPassword(QString());
    return u.toString();
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs once the next modal dialog is up.
void whenDialogShows(std::function<void(QWidget*)> act)
{
    // A modal dialog blocks its caller in an event loop of its own, so this is called before the
    // dialog is opened and the timer fires inside that loop. The callback is captured by value
    // because the parameter is gone by then. If no dialog appears within 5 seconds, the check
    // leaves the lambda and act does not run; callers notice by what act would have done.
    QTimer::singleShot(0, qApp, [act] {
        QWidget* dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = QApplication::activeModalWidget()) != nullptr, 5000);
        act(dialog);
    });
}

// Where a screenshot of a dialog goes when QUORVANE_SHOTS names a directory.
void saveShot(QWidget* w, const QString& name)
{
    // Without the variable, or if the directory cannot be made, nothing is saved and the test goes
    // on.
    const QString dir = qEnvironmentVariable("QUORVANE_SHOTS");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        w->grab().save(QDir(dir).filePath(name));
}

} // namespace

class TestRepositoryServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fileDialogTakesAUrl_data();
    void fileDialogTakesAUrl();
    void passwordDialogHidesTheText();
    void connectByUrl_data();
    void connectByUrl();
    void createByUrl();
    void startOnUrl_data();
    void startOnUrl();

private:
    // A repository in a new schema of the server; its URL holds the password.
    QString buildServerRepository();

    // Includes the password. Set once in initTestCase and then only read.
    QString m_server;
    // Replaced for each test, so settings written by one are not seen by the next.
    std::unique_ptr<TestEnv> m_env;
};

void TestRepositoryServer::initTestCase()
{
    // Separates two cases with an empty URL: no server was asked for, which skips the tests, and
    // one was asked for but did not start, which fails them.
    bool asked = false;
    m_server = TestServer::Url(&asked);
    if (!asked)
        QSKIP("no test server: ctest starts one (scripts/pg-test-server.sh)");
    QVERIFY2(!m_server.isEmpty(), "the test server did not start");
    // The tests need a password to leave out. An empty one would also break the checks that the
    // settings do not contain it, as every string contains the empty string.
    QVERIFY(!TestServer::PasswordOf(m_server).isEmpty());
    // No password from the environment: only the URL or the dialog gives one.
    qunsetenv("PGPASSWORD");
}

void TestRepositoryServer::init()
{
    m_env = std::make_unique<TestEnv>();
    // Names a file that is not created, so libpq cannot take a password from the user's own
    // password file. Set for each test because the path lies in the new environment.
    qputenv("PGPASSFILE", m_env->path("no-pgpass").toLocal8Bit());
    QDir().mkpath(m_env->path("bin"));
    QFile::copy(TestEnv::buildDir() + "/Quorvane.scr", m_env->path("bin/Quorvane.scr"));
    m_env->writeFile("bin/Quorvane.INI", "PDOXUSRLocation=*\r\nDefaultDatabase=" +
                                             QDir::toNativeSeparators(m_env->path("DefaultRepo")) + "\r\n");
}

void TestRepositoryServer::cleanup()
{
    // Windows, data modules and dialog scopes are locals of the tests, so they are gone before
    // their environment is.
    m_env.reset();
}

QString TestRepositoryServer::buildServerRepository()
{
    // Built by the command line tool, so that this process has not seen the password yet.
    const QString url = TestServer::FreshSchemaUrl(m_server);
    // Kept and written back after the tool has run, so the caller finds the setting as it was.
    const QString dbPath = ReadSetting(Setting::DBPath);
    QProcess cli;
    cli.start(TestEnv::buildDir() + "/quorvane-cli", {"create", url});
    // QVERIFY returns without a value and does not fit in this function, so a failure only warns
    // with the tool's error output. The URL is returned all the same, and the calling test then
    // fails on its own checks.
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0)
        qWarning("quorvane-cli create: %s", cli.readAllStandardError().constData());
    WriteSetting(Setting::DBPath, dbPath);
    return url;
}

void TestRepositoryServer::fileDialogTakesAUrl_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("connect: open dialog") << false;
    QTest::newRow("create: save dialog") << true;
}

void TestRepositoryServer::fileDialogTakesAUrl()
{
    QFETCH(bool, save);
    QtDialogs dialogs;
    FileDialogOptions options;
    options.title = save ? "Define location for a new Quorvane Database!" : "Search for a Quorvane Database";
    options.filter = "Quorvane Databases (QuorvaneBaseDB.DB)";
    options.fileName = "QuorvaneBaseDB.DB";
    options.directory = m_env->path();
    options.offerServerUrl = true;
    // No connection is made to this address; the dialog only hands the text back.
    const QString url = "postgresql://ann@db.example:5433/team?schema=q";
    bool seen = false;
    whenDialogShows([&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("ServerUrlEdit");
        auto* use = dialog->findChild<QPushButton*>("ServerUrlButton");
        QVERIFY(edit && use);
        // The button is off while the field is empty and comes on with the typed URL.
        QVERIFY(!use->isEnabled());
        QTest::keyClicks(edit, url);
        QVERIFY(use->isEnabled());
        dialog->resize(900, 520);
        saveShot(dialog, save ? "create-dialog-url.png" : "connect-dialog-url.png");
        // Set after the checks: a failing QVERIFY in here leaves only the lambda, so the flag
        // tells the test that the callback got this far.
        seen = true;
        use->click();
    });
    // Blocks until the callback clicks the button; the URL then comes back as the only entry of
    // files, just as a chosen path would.
    const FileDialogResult r = save ? dialogs.SaveFile(options) : dialogs.OpenFile(options);
    QVERIFY(seen);
    QVERIFY(r.accepted);
    QCOMPARE(r.files, QStringList{url});

    // Without the option the dialog is the plain file dialog.
    options.offerServerUrl = false;
    seen = false;
    whenDialogShows([&](QWidget* dialog) {
        seen = true;
        QVERIFY(!dialog->findChild<QLineEdit*>("ServerUrlEdit"));
        // Closes the dialog so that the blocked call returns, this time as not accepted.
        static_cast<QDialog*>(dialog)->reject();
    });
    QVERIFY(!(save ? dialogs.SaveFile(options) : dialogs.OpenFile(options)).accepted);
    QVERIFY(seen);
}

void TestRepositoryServer::passwordDialogHidesTheText()
{
    QtDialogs dialogs;
    whenDialogShows([](QWidget* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        QVERIFY(input);
        QCOMPARE(input->objectName(), QStringLiteral("PasswordDialog"));
        QCOMPARE(input->textEchoMode(), QLineEdit::Password);
        QVERIFY(input->labelText().contains("db.example:5432"));
        // Typed text comes back unchanged when the dialog is accepted.
        input->setTextValue("s3cret");
        saveShot(input, "password-dialog.png");
        input->accept();
    });
    QCOMPARE(dialogs.AskPassword("The server did not accept the password.\r\nPassword of ann for the "
                                 "database team on the PostgreSQL server db.example:5432:"),
             std::optional<QString>("s3cret"));
    whenDialogShows([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    // A cancel gives nullopt, which keeps it apart from an accepted but empty password.
    QCOMPARE(dialogs.AskPassword("again"), std::nullopt);
}

void TestRepositoryServer::connectByUrl_data()
{
    QTest::addColumn<bool>("passwordInUrl");
    QTest::addColumn<bool>("cancelPassword");
    QTest::addColumn<QString>("wrongPassword");
    QTest::newRow("password in the URL") << true << false << QString();
    QTest::newRow("password typed in the dialog") << false << false << QString();
    QTest::newRow("password dialog cancelled") << false << true << QString();
    // A refused password asks again, saying so, until the right one or a cancel.
    QTest::newRow("wrong password typed, then the right one") << false << false << "not-it";
    // The password in the URL is tried first, so the first prompt of this row already says that it
    // was refused.
    QTest::newRow("wrong password in the URL, then typed") << true << false << "not-it";
    QTest::newRow("wrong password typed, then cancelled") << false << true << "not-it";
}

void TestRepositoryServer::connectByUrl()
{
    QFETCH(bool, passwordInUrl);
    QFETCH(bool, cancelPassword);
    QFETCH(QString, wrongPassword);
    const QString url = buildServerRepository();
    const QString shown = withoutPassword(url);
    const QString password = TestServer::PasswordOf(url);
    // A repository directory is open before.
    const QString local = QDir::toNativeSeparators(m_env->path("Local"));
    {
        // Built with a data module of its own and closed again, so the window below opens the
        // directory as at any start.
        TDM_BDE dm;
        dm.ExeDir = m_env->path("bin") + "/";
        ::CreateDB creation(dm);
        creation.BuildRepository(local + "/QuorvaneBaseDB.DB");
        dm.CloseAll();
    }
    WriteSetting(Setting::DBPath, local);

    ScriptedDialogs scripted;
    DialogsScope scope(&scripted);
    TDM_BDE dm;
    auto w = std::make_unique<TfrmQuorvaneMain>(dm, m_env->path("bin/quorvane"), QStringList{});
    w->show();
    // Confirms the starting point: the local repository is open, and a cancelled connect has to
    // come back to it.
    QCOMPARE(dm.DatabasePath(), local);

    const QString serverName = QUrl(url).host() + ":" + QString::number(QUrl(url).port());
    QUrl withWrong(url);
    withWrong.setPassword(wrongPassword);
    // The URL given in the dialog has one of three forms: without a password, with the right one,
    // or with the wrong one put in its place.
    scripted.expectOpenFile({!passwordInUrl ? shown : wrongPassword.isEmpty() ? url : withWrong.toString()});
    if (!wrongPassword.isEmpty()) {
        // For "wrong password typed, then the right one" two prompts follow: the first names host
        // and port and gets "not-it", the second begins with the refusal and gets the real
        // password. With the wrong password in the URL, the first prompt is left out.
        if (!passwordInUrl)
            scripted.expectPassword(serverName, wrongPassword);
        scripted.expectPassword("The server did not accept the password.\r\nPassword of",
                                cancelPassword ? QString() : password);
    } else if (!passwordInUrl) {
        // A null string stands for a cancelled password dialog.
        scripted.expectPassword(serverName, cancelPassword ? QString() : password);
    }
    w->Act("ActConnectToDb")->trigger();
    QVERIFY_DIALOGS(scripted);
    QVERIFY(scripted.lastFileOptions().offerServerUrl);
    QCOMPARE(scripted.lastFileOptions().title, QStringLiteral("Search for a Quorvane Database"));

    if (cancelPassword) {
        // The local repository is open again and still remembered, although the connect had got as
        // far as the server.
        QVERIFY(dm.ParadoxDB().IsOpen());
        QCOMPARE(dm.DatabasePath(), local);
        QCOMPARE(ReadSetting(Setting::DBPath), local);
        return;
    }
    QVERIFY(dm.ParadoxDB().IsOpen());
    QVERIFY(dm.ParadoxDB().IsServer());
    // The connection was made with the password, but the path kept for it is the form without one.
    QCOMPARE(dm.DatabasePath(), shown);
    QVERIFY(dm.ParadoxDB().TableExists("QuorvaneBaseDB"));
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + shown);
    // Remembered by its URL, and the password is nowhere in the settings file.
    QCOMPARE(ReadSetting(Setting::DBPath), shown);
    // The window is destroyed before the file is read, so that anything written on closing is
    // covered too.
    w.reset();
    const QString settings = readText(m_env->settingsFile());
    // Proves that there was text to search: readText gives an empty string for an unreadable file,
    // and the password would be absent from that as well.
    QVERIFY2(settings.contains(QUrl(url).host()), qPrintable(settings));
    QVERIFY2(!settings.contains(password), qPrintable(settings));
}

void TestRepositoryServer::createByUrl()
{
    const QString url = TestServer::FreshSchemaUrl(m_server);
    ScriptedDialogs scripted;
    DialogsScope scope(&scripted);
    TDM_BDE dm;
    dm.ExeDir = m_env->path("bin") + "/";
    ::CreateDB creation(dm);
    scripted.expectSaveFile(url);
    // The command is called without a main window. The URL takes the place of the file name from
    // the save dialog and already has the password, so no password prompt is scripted.
    QVERIFY(TRepositoryCommands::CreateNewRepository(creation));
    QVERIFY_DIALOGS(scripted);
    QVERIFY(scripted.lastFileOptions().offerServerUrl);
    // Asked with the full URL, since the server wants the password for this check too.
    QVERIFY(Engine::IsRepository(url));
    QCOMPARE(ReadSetting(Setting::DBPath), withoutPassword(url));
    QVERIFY(!readText(m_env->settingsFile()).contains(TestServer::PasswordOf(url)));
}

void TestRepositoryServer::startOnUrl_data()
{
    QTest::addColumn<bool>("fromCommandLine");
    QTest::newRow("-DB=URL") << true;
    QTest::newRow("remembered URL") << false;
}

// The program started on a server repository whose password was given nowhere: the password
// dialog, then the repository opens; "DBPath" never holds the password.
void TestRepositoryServer::startOnUrl()
{
    QFETCH(bool, fromCommandLine);
    const QString url = buildServerRepository();
    const QString shown = withoutPassword(url);
    if (!fromCommandLine)
        WriteSetting(Setting::DBPath, shown);
    ScriptedDialogs scripted;
    DialogsScope scope(&scripted);
    // The start itself asks, so the answer is scripted before the window is shown. It is expected
    // under host and port, as in "localhost:5433".
    scripted.expectPassword(QUrl(url).host() + ":" + QString::number(QUrl(url).port()),
                            TestServer::PasswordOf(url));
    TDM_BDE dm;
    auto w = std::make_unique<TfrmQuorvaneMain>(
        dm, m_env->path("bin/quorvane"), fromCommandLine ? QStringList{"-DB=" + shown} : QStringList{});
    w->show();
    QVERIFY_DIALOGS(scripted);
    QVERIFY(dm.ParadoxDB().IsOpen());
    QCOMPARE(dm.DatabasePath(), shown);
    QCOMPARE(w->windowTitle(), "Quorvane -  Database : " + shown);
    // In the "-DB" row the test has not stored this URL, so the start has remembered it by itself,
    // without the password that was typed.
    QCOMPARE(ReadSetting(Setting::DBPath), shown);
    w.reset();
    QVERIFY(!readText(m_env->settingsFile()).contains(TestServer::PasswordOf(url)));
}

QTEST_MAIN(TestRepositoryServer)
#include "tst_RepositoryServer.moc"
