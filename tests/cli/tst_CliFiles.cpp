/*
 * Checks what the commands do when their output cannot be written, and which stream gets results
 * and which gets messages. The data functions hold argument lists with "{}" for the output,
 * because Qt calls them before init, when no path is known yet. The test puts the path in with
 * withTarget, and run adds the repository that init made for this data row. A failed write or an
 * entity or relation that is not found is expected to give status 1, wrong usage 2.
 */
#include "tests/cli/CliTestFixture.h"
#include "tests/support/FullDisk.h"

#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

using Run = CliRun;

// The arguments after the command's repository, "{}" standing for the file written.
QStringList withTarget(const QStringList& args, const QString& target)
{
    // Only an argument that is exactly "{}" is replaced. A list without one passes unchanged, as
    // the rows with an empty output name need.
    QStringList out;
    for (const QString& a : args)
        out << (a == QLatin1String("{}") ? target : a);
    return out;
}

// Starts with the command's own name, as run expects; the tests append the output options.
const QStringList BackwardFromCopybook{"impact", "--bwd", "--type", "CPY", "--name", "PRICEREC"};

} // namespace

// The files and standard output the commands write: a failing write is a failure that changes
// no file, and the results on standard output stay apart from the messages.
class TestCliFiles : public QObject, public CliTestFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void fullDisk_data();
    void fullDisk();
    void fullDevice_data();
    void fullDevice();
    void severalFilesNoneChanged_data();
    void severalFilesNoneChanged();
    void summaryOnStandardError_data();
    void summaryOnStandardError();
    void inputsCheckedFirst_data();
    void inputsCheckedFirst();

private:
    // Puts the repository after the command's name: export --out x becomes export, the repository,
    // --out x. The list must not be empty, since its first element is taken.
    Run run(const QStringList& args) { return cli(QStringList{args.first(), m_dir} + args.mid(1)); }
    QString m_dir;
};

void TestCliFiles::init()
{
    SetUpCli();
    m_dir = portfolioRepo();
    // If this fails, Qt skips the test for this row and goes on with the next.
    QVERIFY(!m_dir.isEmpty());
}

void TestCliFiles::cleanup()
{
    TearDownCli();
}

// Each command that writes a file, once onto the earlier file of a full file system and once
// onto a new name there.
void TestCliFiles::fullDisk_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("written"); // the file the message names, "{}" the target
    const QList<std::pair<const char*, QStringList>> commands{
        {"impact --xml", BackwardFromCopybook + QStringList{"--xml", "{}"}},
        {"impact --csv", BackwardFromCopybook + QStringList{"--csv", "{}"}},
        {"impact --dot", BackwardFromCopybook + QStringList{"--dot", "{}"}},
        {"impact --svg", BackwardFromCopybook + QStringList{"--svg", "{}"}},
        {"tree", {"tree", "--fwd", "--type", "PGM", "--name", "ORDERS", "--out", "{}"}},
        {"path --csv",
         {"path", "--from-type", "PGM", "--from", "ORDERS", "--to-type", "CPY", "--to", "PRICEREC", "--csv",
          "{}"}},
        {"labels export", {"labels", "export", "{}", "--types"}},
        {"export", {"export", "--out", "{}"}},
        {"export --form clipboard", {"export", "--form", "clipboard", "--out", "{}"}},
        {"ownership", {"ownership", "--out", "{}"}},
        {"node-export", {"node-export", "--type", "CPY", "--name", "PRICEREC", "--out", "{}"}},
    };
    // Two rows for each command: old.txt is on the full file system already and must keep its
    // content, new.out is not there and must not appear.
    for (const auto& [name, args] : commands) {
        QTest::addRow("%s, the earlier file", name) << args << "old.txt";
        QTest::addRow("%s, a new file", name) << args << "new.out";
    }
    // impact-many takes a folder and names the files in it itself, so it has a row of its own in
    // which the written file differs from the target.
    QTest::newRow("impact-many") << QStringList{"impact-many", "--type", "PGM",   "--name", "ORDERS",
                                                "--relation",  "CALL",   "--out", "{}"}
                                 << "many/PRICING_Impact_FWD.xml";
}

void TestCliFiles::fullDisk()
{
    QFETCH(QStringList, args);
    QFETCH(QString, written);
    FullDisk disk;
    FULL_DISK_OR_SKIP(disk);
    // For impact-many the argument is the folder many, while the message is expected to name the
    // file inside it.
    const QString target =
        disk.path(written.startsWith(QLatin1String("many/")) ? QStringLiteral("many") : written);
    const Run r = run(withTarget(args, target));
    // The whole of standard error is compared, so a second message would fail the test too. It
    // comes before the status because it tells more when it differs.
    QCOMPARE(r.err,
             QStringLiteral("Cannot write file %1: No space left on device\n").arg(disk.path(written)));
    QCOMPARE(r.status, 1);
    QVERIFY2(!r.out.contains(QLatin1String("written")), qPrintable(r.out));
    QCOMPARE(disk.oldContent(), QByteArray(FullDisk::OldContent));
    // No new file and no half-written one may stay behind on the full file system.
    QCOMPARE(disk.names(), QStringList{"old.txt"});
    // The folder itself may have been made; it must hold no file, hidden ones included. A folder
    // that does not exist gives an empty list as well.
    if (written.startsWith(QLatin1String("many/")))
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{});
}

// A device that takes no byte, named as the output or behind standard output.
void TestCliFiles::fullDevice_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("err");
    // On Linux each write to /dev/full fails as on a full disk. The test puts standard output on
    // it for all rows, yet a row that names the device as its file expects the message about the
    // file alone.
    const QString device = QStringLiteral("Cannot write file /dev/full: No space left on device\n");
    const QString standardOutput =
        QStringLiteral("Cannot write to standard output: No space left on device\n");
    QTest::newRow("node-export --out")
        << QStringList{"node-export", "--type", "CPY", "--name", "PRICEREC", "--out", "/dev/full"} << device;
    QTest::newRow("impact --csv") << BackwardFromCopybook + QStringList{"--csv", "/dev/full"} << device;
    QTest::newRow("impact --csv -") << BackwardFromCopybook + QStringList{"--csv", "-"} << standardOutput;
    QTest::newRow("impact --svg -") << BackwardFromCopybook + QStringList{"--svg", "-"} << standardOutput;
    QTest::newRow("tree") << QStringList{"tree", "--fwd", "--type", "PGM", "--name", "ORDERS"}
                          << standardOutput;
    QTest::newRow("path") << QStringList{"path",      "--from-type", "PGM",  "--from",  "ORDERS",
                                         "--to-type", "CPY",         "--to", "PRICEREC"}
                          << standardOutput;
    QTest::newRow("export") << QStringList{"export"} << standardOutput;
    QTest::newRow("ownership") << QStringList{"ownership"} << standardOutput;
    QTest::newRow("node-export") << QStringList{"node-export", "--type", "CPY", "--name", "PRICEREC"}
                                 << standardOutput;
}

void TestCliFiles::fullDevice()
{
    QFETCH(QStringList, args);
    QProcess p;
    // Set before the start, as a process gets its output when it is started. The test starts the
    // process itself because the output has to go to the device.
    p.setStandardOutputFile(QStringLiteral("/dev/full"));
    startCli(p, QStringList{args.first(), m_dir} + args.mid(1));
    QVERIFY(p.waitForFinished(120000));
    // After a crash the exit code means nothing, so the way the process ended is checked first.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QTEST(QString::fromUtf8(p.readAllStandardError()), "err");
    QCOMPARE(p.exitCode(), 1);
}

// impact with two files, one of them on a full file system: neither is changed, whichever
// comes first.
void TestCliFiles::severalFilesNoneChanged_data()
{
    QTest::addColumn<bool>("fullFirst");
    QTest::newRow("the full one first") << true;
    QTest::newRow("the full one last") << false;
}

void TestCliFiles::severalFilesNoneChanged()
{
    QFETCH(bool, fullFirst);
    FullDisk disk;
    FULL_DISK_OR_SKIP(disk);
    // This file could be written without trouble. It must still read "before" afterwards, even
    // when it is named first, so the command may not replace one file before it knows that the
    // others can be written.
    const QString good = m_env->writeFile(QStringLiteral("result.xml"), QStringLiteral("before"));
    const QStringList files = fullFirst ? QStringList{"--xml", disk.oldFile(), "--csv", good}
                                        : QStringList{"--xml", good, "--csv", disk.oldFile()};
    const Run r = run(BackwardFromCopybook + files);
    QCOMPARE(r.err, QStringLiteral("Cannot write file %1: No space left on device\n").arg(disk.oldFile()));
    QCOMPARE(r.status, 1);
    QCOMPARE(readText(good), QStringLiteral("before"));
    QCOMPARE(disk.oldContent(), QByteArray(FullDisk::OldContent));
    QCOMPARE(disk.names(), QStringList{"old.txt"});
    // The pattern also finds hidden files and names with something before or after result.xml, so
    // a temporary file left beside it is noticed.
    QCOMPARE(QDir(m_env->path()).entryList({QStringLiteral("*result.xml*")}, QDir::Files | QDir::Hidden),
             QStringList{"result.xml"});
}

// With any result on standard output, the summary goes to standard error, and the results
// are what the files hold.
void TestCliFiles::summaryOnStandardError_data()
{
    QTest::addColumn<QString>("option");
    for (const char* option : {"--xml", "--csv", "--dot", "--svg"})
        QTest::newRow(option) << option;
}

void TestCliFiles::summaryOnStandardError()
{
    QFETCH(QString, option);
    const QString file = m_env->path(QStringLiteral("result.out"));
    // The first run writes to a file and shows where the summary goes without a result in the way:
    // to standard output. Its text is what the second run must print on standard error.
    const Run toFile = run(BackwardFromCopybook + QStringList{option, file});
    QCOMPARE(toFile.status, 0);
    QCOMPARE(toFile.err, QString());
    QVERIFY2(toFile.out.endsWith(QLatin1String(" result records\n")), qPrintable(toFile.out));
    const Run toStdout = run(BackwardFromCopybook + QStringList{option, QStringLiteral("-")});
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.err, toFile.out);
    QCOMPARE(toStdout.out, readText(file));
    // Only these two formats are XML. The reader also stops at the first error, so hasError is
    // asked after the loop, and the count of elements keeps a nearly empty document from passing.
    if (option == QLatin1String("--svg") || option == QLatin1String("--xml")) {
        QXmlStreamReader xml(toStdout.out);
        int elements = 0;
        while (!xml.atEnd())
            elements += xml.readNext() == QXmlStreamReader::StartElement ? 1 : 0;
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(elements > 3);
    }
}

// Usage and inputs are checked before anything is made.
void TestCliFiles::inputsCheckedFirst_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err"); // the first line of standard error
    // The rows with status 1 are well-formed commands whose entity or relation is not found in the
    // repository; those with status 2 have an empty output name.
    QTest::newRow("impact, an entity in no relation")
        << QStringList{"impact", "--fwd", "--type", "PGM", "--name", "NOBODY", "--csv", "{}"} << 1
        << "Program NOBODY is in no relation";
    QTest::newRow("impact-many, an entity in no relation")
        << QStringList{"impact-many", "--type", "PGM",   "--name", "NOBODY",
                       "--relation",  "CALL",   "--out", "{}"}
        << 1 << "Program NOBODY is in no relation";
    QTest::newRow("impact-many, an unknown relation")
        << QStringList{"impact-many", "--type", "PGM",   "--name", "ORDERS",
                       "--relation",  "NOSUCH", "--out", "{}"}
        << 1 << "Unknown relation 'NOSUCH'";
    QTest::newRow("impact-many, no such group")
        << QStringList{"impact-many", "--type", "PGM",   "--name", "ORDERS",
                       "--relation",  "USES",   "--out", "{}"}
        << 1 << "ORDERS has no forward relation USES";
    QTest::newRow("impact-many, --out empty")
        << QStringList{"impact-many", "--type", "PGM", "--name", "ORDERS", "--relation", "CALL", "--out", ""}
        << 2 << "quorvane-cli impact-many: --out needs a folder";
    QTest::newRow("impact, --csv empty")
        << BackwardFromCopybook + QStringList{"--csv", ""} << 2
        << "quorvane-cli impact: --csv needs a file name, or - for standard output";
    QTest::newRow("tree, --out empty")
        << QStringList{"tree", "--fwd", "--type", "PGM", "--name", "ORDERS", "--out", ""} << 2
        << "quorvane-cli tree: --out needs a file name, or - for standard output";
    QTest::newRow("labels export, an empty name") << QStringList{"labels", "export", "", "--types"} << 2
                                                  << "quorvane-cli labels: the label file needs a name";
    QTest::newRow("node-export, --out empty")
        << QStringList{"node-export", "--type", "CPY", "--name", "PRICEREC", "--out", ""} << 2
        << "quorvane-cli node-export: --out needs a file name, or - for standard output";
}

void TestCliFiles::inputsCheckedFirst()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    // A file for most commands and a folder for impact-many; QFileInfo::exists at the end notices
    // either.
    const QString target = m_env->path(QStringLiteral("made"));
    const Run r = run(withTarget(args, target));
    // Only the first line is compared, so a message may go on with further lines.
    QTEST(r.err.section(QLatin1Char('\n'), 0, 0), "err");
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, QString());
    QVERIFY(!QFileInfo::exists(target));
}

QTEST_GUILESS_MAIN(TestCliFiles)
#include "tst_CliFiles.moc"
