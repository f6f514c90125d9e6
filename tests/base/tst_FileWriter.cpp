#include "base/FileWriter.h"
#include "base/QuorvaneErrors.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The message of the EQuorvaneError that write raises; empty when it raises none.
QString failureOf(const std::function<void()>& write)
{
    try {
        write();
    } catch (const EQuorvaneError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// The writer of every file the program makes.
class TestFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void replacesWholeAndLeavesNothingBeside();
    void fullDisk_data();
    void fullDisk();
    void deviceAndMissingFolder_data();
    void deviceAndMissingFolder();
    void severalFilesAllOrNone();
    void discardedWithoutCommit();
};

void TestFileWriter::replacesWholeAndLeavesNothingBeside()
{
    TestEnv env;
    const QString target = env.writeFile(QStringLiteral("out/result.csv"), QStringLiteral("old"));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    QVERIFY(QFile::link(target, env.path(QStringLiteral("out/link.csv"))));
    {
        FileWriter writer(env.path(QStringLiteral("out/link.csv")));
        writer.Write(QByteArray("first;"));
        writer.Write(QStringLiteral("second\r\n"));
        QCOMPARE(readAll(target), QByteArray("old")); // in place only when whole
        writer.Commit();
    }
    QCOMPARE(readAll(target), QByteArray("first;second\r\n"));
    QVERIFY(QFileInfo(env.path(QStringLiteral("out/link.csv"))).isSymLink()); // the link stays a link
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    QCOMPARE(QFile::permissions(target) & others,
             QFile::Permissions(QFile::ReadGroup)); // kept, not made anew
    QCOMPARE(QDir(env.path(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"link.csv", "result.csv"}));
}

void TestFileWriter::fullDisk_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<int>("pieces"); // 0: the whole text at once through WriteTextFile
    QTest::newRow("the earlier file, one text") << true << 0;
    QTest::newRow("the earlier file, streamed") << true << 40;
    QTest::newRow("a new file, one text") << false << 0;
    QTest::newRow("a new file, streamed") << false << 40;
}

void TestFileWriter::fullDisk()
{
    QFETCH(bool, replacing);
    QFETCH(int, pieces);
    FullDisk disk;
    FULL_DISK_OR_SKIP(disk);
    const QString target = replacing ? disk.oldFile() : disk.path(QStringLiteral("new.csv"));
    const QByteArray piece(2048, 'y');
    const QString message = failureOf([&] {
        if (pieces == 0) {
            WriteTextFile(target, QString(100, QLatin1Char('z')));
            return;
        }
        FileWriter writer(target);
        for (int i = 0; i < pieces; ++i)
            writer.Write(piece);
        writer.Commit();
    });
    QCOMPARE(message, QStringLiteral("Cannot write file %1: No space left on device").arg(target));
    QCOMPARE(disk.oldContent(), QByteArray(FullDisk::OldContent));
    QCOMPARE(disk.names(), QStringList{"old.txt"});
}

void TestFileWriter::deviceAndMissingFolder_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a device that is full") << "/dev/full"
                                           << "No space left on device";
    QTest::newRow("a folder that is not there") << "missing/out.xml"
                                                << "No such file or directory";
    QTest::newRow("a folder as the target") << "."
                                            << "Is a directory";
}

void TestFileWriter::deviceAndMissingFolder()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    TestEnv env;
    const QString path = target.startsWith(QLatin1Char('/')) ? target : env.path(target);
    const QString message = failureOf([&] { WriteTextFile(path, QStringLiteral("text\r\n")); });
    QCOMPARE(message, QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), reason));
    QCOMPARE(QDir(env.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
}

void TestFileWriter::severalFilesAllOrNone()
{
    FullDisk disk;
    FULL_DISK_OR_SKIP(disk);
    TestEnv env;
    const QString first = env.writeFile(QStringLiteral("a.xml"), QStringLiteral("old a"));
    const QString message = failureOf([&] {
        FileWriter a(first);
        a.Write(QByteArray("new a"));
        FileWriter b(disk.oldFile());
        b.Write(QByteArray(8192, 'b'));
        FileWriter::CommitAll({&a, &b});
    });
    QVERIFY2(message.endsWith(QStringLiteral(": No space left on device")), qPrintable(message));
    QCOMPARE(readAll(first), QByteArray("old a"));
    QCOMPARE(disk.oldContent(), QByteArray(FullDisk::OldContent));
    QCOMPARE(QDir(env.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"a.xml"});
}

void TestFileWriter::discardedWithoutCommit()
{
    TestEnv env;
    const QString target = env.path(QStringLiteral("never.csv"));
    {
        FileWriter writer(target);
        writer.Write(QByteArray("half"));
    }
    QVERIFY(!QFileInfo::exists(target));
    QCOMPARE(QDir(env.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
}

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_FileWriter.moc"
