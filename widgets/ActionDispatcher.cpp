/*
 * Runs handlers behind a catch-all and turns what they throw into an error box. Run guards the
 * actions wired by Connect, and QuorvaneApplication::notify guards event delivery as a whole; both
 * report through ReportCurrentException, which works only while an exception is being handled.
 */
#include "widgets/ActionDispatcher.h"

#include "base/Dialogs.h"
#include "base/MessageSink.h"
#include "base/QuorvaneErrors.h"

#include <QAction>

QString ActionDispatcher::ErrorText(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const EQuorvaneError& err) {
        return err.message();
    } catch (const std::exception& err) {
        return QString::fromLocal8Bit(err.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void ActionDispatcher::ReportCurrentException()
{
    const std::exception_ptr e = std::current_exception();
    try {
        // Rethrown only to test its type; the saved pointer e still holds the exception for
        // ErrorText afterwards.
        std::rethrow_exception(e);
    } catch (const ESilentAbort&) {
        return;
    } catch (...) {
    }
    Dialogs::Current().Message(ErrorText(e), MsgIcon::Error, MsgButton::Ok);
}

bool ActionDispatcher::Run(MessageSink* bar, const std::function<void()>& handler)
{
    try {
        if (bar)
            bar->ClearMessages();
        handler();
        return true;
    } catch (...) {
        // Showing the box may itself fail (a dialog seam that raises); nothing may escape.
        try {
            ReportCurrentException();
        } catch (...) {
        }
        return false;
    }
}

void ActionDispatcher::Connect(QAction* action, MessageSink* bar, std::function<void()> handler)
{
    // The action is also the context object, so the connection ends with it. bar is captured as a
    // plain pointer and must outlive the connection.
    QObject::connect(action, &QAction::triggered, action,
                     [bar, handler = std::move(handler)] { Run(bar, handler); });
}

bool QuorvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        try {
            ActionDispatcher::ReportCurrentException();
        } catch (...) {
        }
        return false;
    }
}
