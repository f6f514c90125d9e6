#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

class MessageSink;
class QAction;

// The one place where the program's actions run: it clears the window's status bar, runs
// the handler, swallows ESilentAbort (its message was shown already) and shows any other
// failure once, in an error box.
class ActionDispatcher
{
public:
    // Runs handler; true when it ended normally. bar may be null.
    static bool Run(MessageSink* bar, const std::function<void()>& handler);
    // Connects the action's triggered signal to Run(bar, handler).
    static void Connect(QAction* action, MessageSink* bar, std::function<void()> handler);

    // The text shown for a failure that escaped its operation.
    static QString ErrorText(const std::exception_ptr& e);
    // Shows the current exception (inside a catch block) once; nothing for ESilentAbort.
    static void ReportCurrentException();
};

// The program's application object: the last net under the event loop, so that no exception
// leaves an event handler. Failures are reported as by the dispatcher.
class QuorvaneApplication : public QApplication
{
    Q_OBJECT

public:
    QuorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
