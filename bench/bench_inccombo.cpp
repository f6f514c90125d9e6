// The import resolves every type and relation word through a hidden TIncCombo. This measures
// the combo as a name-to-code map against a bare QHash doing the same work, for growing maps,
// so that a step that is not O(1) per word shows as a per-word time that grows with n.
//
//     bench_inccombo [n ...]      (default 10000 100000 1000000)

#include "widgets/IncCombo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

namespace {

QStringList MakeWords(int n)
{
    QRandomGenerator rng(42);
    QStringList words;
    words.reserve(n);
    for (int i = 0; i < n; ++i)
        words << QStringLiteral("%1-%2")
                     .arg(QString(QChar(u'A' + rng.bounded(26))),
                          QStringLiteral("%1").arg(i, 7, 36, QLatin1Char('0')))
                     .toUpper();
    return words;
}

struct Times
{
    double add = 0;    // ns per new word
    double lookup = 0; // ns per lookup (half hits in another case, half misses)
};

Times RunCombo(const QStringList& words)
{
    TIncCombo combo;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < words.size(); ++i)
        combo.AddItem(words.at(i), QString::number(i + 1));
    Times r;
    r.add = double(t.nsecsElapsed()) / words.size();
    qint64 found = 0;
    t.restart();
    for (int i = 0; i < words.size(); ++i) {
        const QString probe = (i & 1) ? words.at(i).toLower() : words.at(i) + QLatin1Char('X');
        found += combo.CodeOf(probe).isEmpty() ? 0 : 1;
    }
    r.lookup = double(t.nsecsElapsed()) / words.size();
    if (found != words.size() / 2)
        std::fprintf(stderr, "unexpected hit count %lld\n", static_cast<long long>(found));
    return r;
}

// The least a map must do: upper-case the key and hash it, keep the text and the code.
Times RunHash(const QStringList& words)
{
    QHash<QString, int> positions;
    QStringList items;
    QStringList codes;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < words.size(); ++i) {
        const QString upper = words.at(i).toUpper();
        if (positions.contains(upper))
            continue;
        positions.insert(upper, int(items.size()));
        codes << QString::number(items.size()) + QLatin1Char('=') + QString::number(i + 1);
        items << words.at(i);
    }
    Times r;
    r.add = double(t.nsecsElapsed()) / words.size();
    qint64 found = 0;
    t.restart();
    for (int i = 0; i < words.size(); ++i) {
        const QString probe = (i & 1) ? words.at(i).toLower() : words.at(i) + QLatin1Char('X');
        const int p = positions.value(probe.toUpper(), -1);
        found += p < 0 ? 0 : (codes.at(p).isEmpty() ? 0 : 1);
    }
    r.lookup = double(t.nsecsElapsed()) / words.size();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000, 1000000};
    std::printf("%10s %14s %14s %8s %14s %14s %8s\n", "words", "combo add ns", "hash add ns", "ratio",
                "combo find ns", "hash find ns", "ratio");
    for (int n : sizes) {
        const QStringList words = MakeWords(n);
        const Times c = RunCombo(words);
        const Times h = RunHash(words);
        std::printf("%10d %14.0f %14.0f %8.2f %14.0f %14.0f %8.2f\n", n, c.add, h.add, c.add / h.add,
                    c.lookup, h.lookup, c.lookup / h.lookup);
    }
    return 0;
}
