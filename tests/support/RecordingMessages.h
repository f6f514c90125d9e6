#pragma once

#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"

#include <QString>
#include <QStringList>

// A status bar for tests: every message in order as "kind: text". keepGoing false ends the
// operation as the real one does.
class RecordingMessages : public MessageSink
{
public:
    void ClearMessages() override { log.append(QStringLiteral("clear")); }
    void AddInfo(const QString& text) override { log.append(QStringLiteral("info: ") + text); }
    void AddWarning(const QString& text) override { log.append(QStringLiteral("warning: ") + text); }
    void AddError(const QString& text, bool keepGoing) override
    {
        log.append(QStringLiteral("error: ") + text);
        if (!keepGoing)
            throw ESilentAbort();
    }
    void ShowError(const QString& text, bool keepGoing) override { AddError(text, keepGoing); }
    void ShowInfo(const QString& text) override { AddInfo(text); }
    [[noreturn]] void ShowFatal(const QString& text) override
    {
        log.append(QStringLiteral("fatal: ") + text);
        throw ESilentAbort();
    }
    void ShowWarning(const QString& text) override { AddWarning(text); }

    // Messages of one kind ("error", "warning"), text only.
    QStringList of(const QString& kind) const
    {
        QStringList out;
        for (const QString& l : log) {
            if (l.startsWith(kind + QStringLiteral(": ")))
                out.append(l.mid(kind.size() + 2));
        }
        return out;
    }

    QStringList log;
};
