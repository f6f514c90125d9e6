#pragma once

#include <QString>

// The operations of a window's message status bar, as core classes see them. A call with
// keepGoing false ends the caller's operation with ESilentAbort after showing the message;
// ShowFatal always does.
class MessageSink
{
public:
    virtual ~MessageSink() = default;

    virtual void ClearMessages() = 0;
    virtual void AddInfo(const QString& text) = 0;
    virtual void AddWarning(const QString& text) = 0;
    virtual void AddError(const QString& text, bool keepGoing) = 0;
    virtual void ShowError(const QString& text, bool keepGoing) = 0;
    virtual void ShowInfo(const QString& text) = 0;
    [[noreturn]] virtual void ShowFatal(const QString& text) = 0;
    virtual void ShowWarning(const QString& text) = 0;
};
