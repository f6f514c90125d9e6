// What the process list shows of a running quorvane-cli.
#include "tests/cli/CliRunner.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

class TestCliProcessList : public QObject
{
    Q_OBJECT

private slots:
    void urlPasswordIsNotShown();
};

void TestCliProcessList::urlPasswordIsNotShown()
{
    TestEnv env;
    CliRunner runner;
    runner.Install(env);

    // A "server" that takes the connection and never answers: the program waits in its
    // connect, long after its start.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(listener >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 4) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    const QString url = QStringLiteral("postgresql://ana:Secret%25pw@127.0.0.1:%1/team?schema=payroll")
                            .arg(ntohs(address.sin_port));

    QProcess cli;
    runner.Start(cli, {QStringLiteral("info"), url});
    QVERIFY(cli.waitForStarted());
    pollfd waiting{listener, POLLIN, 0};
    QVERIFY2(::poll(&waiting, 1, 60000) == 1, "the program never connected");
    const int connection = ::accept(listener, nullptr, nullptr);
    QVERIFY(connection >= 0);

    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(cli.processId()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    const QList<QByteArray> shown = cmdline.readAll().split('\0');
    cli.kill();
    cli.waitForFinished();
    ::close(connection);
    ::close(listener);
    QVERIFY2(shown.size() >= 3, shown.join(' ').constData());
    QCOMPARE(shown.at(1), QByteArray("info"));
    QCOMPARE(shown.at(2), QByteArray("postgresql://ana:***********@127.0.0.1:") +
                              QByteArray::number(ntohs(address.sin_port)) + "/team?schema=payroll");
}

QTEST_GUILESS_MAIN(TestCliProcessList)
#include "tst_CliProcessList.moc"
