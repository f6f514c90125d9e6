#include "base/Settings.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QtTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void settingsStore();
};

void TestSettings::settingsStore()
{
    TestEnv env;
    SetSettingsSection(QStringLiteral("LocationInfo"));
    QCOMPARE(ReadSetting(QStringLiteral("DBPath")), QString());
    WriteSetting(QStringLiteral("DBPath"), QStringLiteral("/repo/one"));
    QCOMPARE(ReadSetting(QStringLiteral("DBPath")), QStringLiteral("/repo/one"));

    // An absent value takes the default, which is stored.
    QCOMPARE(ReadSettingDefault(QStringLiteral("X"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    WriteSetting(QStringLiteral("X"), QString());
    QCOMPARE(ReadSettingDefault(QStringLiteral("X"), QStringLiteral("again")), QStringLiteral("again"));
    QCOMPARE(ReadSetting(QStringLiteral("X")), QStringLiteral("again"));

    QCOMPARE(ReadSettingBool(QStringLiteral("B"), true), true);
    QCOMPARE(ReadSetting(QStringLiteral("B")), QStringLiteral("1")); // stored as "1"
    WriteSettingBool(QStringLiteral("B"), false);
    QCOMPARE(ReadSettingBool(QStringLiteral("B"), true), false);
    WriteSetting(QStringLiteral("B"), QStringLiteral("yes")); // only "1" is true
    QCOMPARE(ReadSettingBool(QStringLiteral("B"), true), false);

    QCOMPARE(ReadSettingInt(QStringLiteral("TreeIndent"), 19), 19);
    WriteSettingInt(QStringLiteral("TreeIndent"), 33);
    QCOMPARE(ReadSettingInt(QStringLiteral("TreeIndent"), 19), 33);
    WriteSetting(QStringLiteral("TreeIndent"), QStringLiteral("abc"));
    QCOMPARE(ReadSettingInt(QStringLiteral("TreeIndent"), 19), 19);

    // The values live in the store pointed at, under the section.
    QFile ini(env.settingsFile());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    QVERIFY(text.contains("[LocationInfo]"));
    QVERIFY(text.contains("/repo/one"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_Settings.moc"
