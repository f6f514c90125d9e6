#pragma once

#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstring>

// What the core benchmarks share: their command line options, the memory figures of the
// process and a status bar that keeps only the last error.
namespace BenchSupport {

// The argument after name on the command line, else fallback.
inline QString option(const QStringList& args, const QString& name, const QString& fallback)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
}

// Resident and peak memory of this process, in MiB.
inline double memoryMiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Keeps the last error; one that does not let the operation go on ends it, as the real status bar does.
class QuietMessages : public MessageSink
{
public:
    void ClearMessages() override { last.clear(); }
    void AddInfo(const QString&) override {}
    void AddWarning(const QString&) override {}
    void AddError(const QString& text, bool keepGoing) override { report(text, keepGoing); }
    void ShowError(const QString& text, bool keepGoing) override { report(text, keepGoing); }
    void ShowInfo(const QString&) override {}
    [[noreturn]] void ShowFatal(const QString& text) override
    {
        last = text;
        throw ESilentAbort();
    }
    void ShowWarning(const QString&) override {}
    QString last;

private:
    void report(const QString& text, bool keepGoing)
    {
        last = text;
        if (!keepGoing)
            throw ESilentAbort();
    }
};

} // namespace BenchSupport
