/*
 * Holds the process-wide pointer to the installed dialogs and the non-interactive object that
 * answers while it is null.
 */
#include "base/Dialogs.h"

#include <cstdio>

namespace {
NonInteractiveDialogs& fallback()
{
    static NonInteractiveDialogs d;
    return d;
}
Dialogs* g_current = nullptr;
} // namespace

Dialogs& Dialogs::Current()
{
    return g_current ? *g_current : fallback();
}

Dialogs* Dialogs::Install(Dialogs* d)
{
    Dialogs* previous = g_current;
    g_current = d;
    return previous;
}

MsgButton NonInteractiveDialogs::Message(const QString& text, MsgIcon, MsgButtons buttons, const QString&)
{
    if (!m_quiet)
        std::fprintf(stderr, "%s\n", qPrintable(text));
    // The order decides: Yes with No gives Yes, while a box with just Cancel gives NoButton.
    for (MsgButton b : {MsgButton::Ok, MsgButton::Yes, MsgButton::Retry, MsgButton::Ignore})
        if (buttons.testFlag(b))
            return b;
    return MsgButton::NoButton;
}
