#pragma once

#include <QStringList>
#include <QtTest>

// The impact walks compared with the expected XML and CSV files of the CLI fixtures: the
// command's options and the expected files' base name.
inline void AddImpactOutputCases()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("expected");
    QTest::newRow("backward from a copybook")
        << QStringList{"--bwd", "--type", "CPY", "--name", "PRICEREC"} << "bwd_pricerec";
    QTest::newRow("forward, calls only")
        << QStringList{"--fwd", "--type", "PGM", "--name", "ORDERS", "--relations", "CALL"}
        << "fwd_orders_calls";
    QTest::newRow("forward, depth 1")
        << QStringList{"--fwd", "--type", "PGM", "--name", "ORDERS", "--depth", "1"} << "fwd_orders_depth1";
    QTest::newRow("no rows") << QStringList{"--fwd", "--type", "PGM", "--name", "O NEIL"} << "fwd_leaf";
}
