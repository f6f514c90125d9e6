/*
 * Checks that VersionInfoValue knows the product name and some file version, and gives an empty
 * string for a name it does not know.
 */
#include "base/VersionRecord.h"

#include <QtTest>

class TestVersionRecord : public QObject
{
    Q_OBJECT

private slots:
    void versionInfo();
};

void TestVersionRecord::versionInfo()
{
    QVERIFY(!VersionInfoValue(QStringLiteral("FileVersion")).isEmpty());
    QCOMPARE(VersionInfoValue(QStringLiteral("ProductName")), QStringLiteral("Quorvane"));
    QCOMPARE(VersionInfoValue(QStringLiteral("NoSuchValue")), QString());
}

QTEST_GUILESS_MAIN(TestVersionRecord)
#include "tst_VersionRecord.moc"
