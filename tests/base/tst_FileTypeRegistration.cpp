#include "base/FileTypeRegistration.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QtTest>

class TestFileTypeRegistration : public QObject
{
    Q_OBJECT

private slots:
    void registrationWritesXdgFiles();
    void registrationFailsOnUnwritableDir();
};

void TestFileTypeRegistration::registrationWritesXdgFiles()
{
    TestEnv env;
    const QString type = QStringLiteral("QX Quorvane Job Definition");
    QVERIFY(RegisterFileType(QStringLiteral(".Quorvane"), type));
    QVERIFY(RegisterFileIcon(type, QStringLiteral("/opt/q/quorvane,0")));
    QVERIFY(RegisterShellVerb(type, QStringLiteral("Open"), QStringLiteral("Start job"),
                              QStringLiteral("\"/opt/q/quorvane\" -PrJob \"%1\"")));
    QFile pkg(env.path(QStringLiteral("xdg-data/mime/packages/qx-quorvane-job-definition.xml")));
    QVERIFY(pkg.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(pkg.readAll());
    QVERIFY(xml.contains(QStringLiteral("type=\"application/x-qx-quorvane-job-definition\"")));
    QVERIFY(xml.contains(QStringLiteral("<comment>QX Quorvane Job Definition</comment>")));
    QVERIFY(xml.contains(QStringLiteral("pattern=\"*.Quorvane\"")));
    QVERIFY(xml.contains(QStringLiteral("<icon name=\"/opt/q/quorvane\"/>")));

    QFile entry(env.path(QStringLiteral("xdg-data/applications/qx-quorvane-job-definition-open.desktop")));
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QString desktop = QString::fromUtf8(entry.readAll());
    QVERIFY(desktop.contains(QStringLiteral("Name=Start job\n")));
    QVERIFY(desktop.contains(QStringLiteral("Exec=\"/opt/q/quorvane\" -PrJob %f\n")));
    QVERIFY(desktop.contains(QStringLiteral("MimeType=application/x-qx-quorvane-job-definition;\n")));

    // Registering again keeps one default entry.
    QVERIFY(
        RegisterShellVerb(type, QStringLiteral("Open"), QStringLiteral("Start job"), QStringLiteral("q %1")));
    QFile list(env.path(QStringLiteral("xdg-data/applications/mimeapps.list")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(list.readAll());
    QCOMPARE(lines.count(QStringLiteral("application/x-qx-quorvane-job-definition=")), 1);
}

void TestFileTypeRegistration::registrationFailsOnUnwritableDir()
{
    TestEnv env;
    // A plain file where the data directory should be: every routine reports failure.
    const QString blocker = env.writeFile(QStringLiteral("blocker"), QStringLiteral("x"));
    SetRegistrationDataDir(blocker);
    QVERIFY(!RegisterFileType(QStringLiteral(".Quorvane"), QStringLiteral("T")));
    QVERIFY(!RegisterFileIcon(QStringLiteral("T"), QStringLiteral("i,0")));
    QVERIFY(!RegisterShellVerb(QStringLiteral("T"), QStringLiteral("Open"), QStringLiteral("c"),
                               QStringLiteral("x")));
}

QTEST_GUILESS_MAIN(TestFileTypeRegistration)
#include "tst_FileTypeRegistration.moc"
