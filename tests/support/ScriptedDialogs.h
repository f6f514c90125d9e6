#pragma once

#include "base/Dialogs.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <variant>

// A Dialogs for tests: each expected dialog is queued with the text it must show (a
// substring is enough) and the answer to give. A dialog that was not expected, or whose text
// does not match, is recorded as a failure and answered with Cancel/No/nothing.
class ScriptedDialogs : public Dialogs
{
public:
    struct Shown
    {
        QString kind; // "message", "open", "save", "directory", "font", "password"
        QString text; // message text or dialog title
        MsgIcon icon = MsgIcon::None;
        MsgButtons buttons;
    };

    ScriptedDialogs& expectMessage(const QString& textPart, MsgButton answer = MsgButton::Ok);
    ScriptedDialogs& expectOpenFile(const QStringList& files, int filterIndex = 0); // empty: cancel
    // The same, answering with the dialog's check box checked or not; a dialog without one is
    // a failure.
    ScriptedDialogs& expectOpenFileChecking(const QStringList& files, bool checked);
    ScriptedDialogs& expectSaveFile(const QString& file, int filterIndex = 0); // empty: cancel
    ScriptedDialogs& expectDirectory(const QString& dir);                      // empty: cancel
    ScriptedDialogs& expectFont(const FontChoice& font);
    ScriptedDialogs& expectPassword(const QString& textPart, const QString& password); // empty: cancel

    MsgButton Message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& caption) override;
    FileDialogResult OpenFile(const FileDialogOptions& options) override;
    FileDialogResult SaveFile(const FileDialogOptions& options) override;
    std::optional<QString> ChooseDirectory(const QString& title, const QString& start) override;
    std::optional<FontChoice> ChooseFont(const FontChoice& initial) override;
    std::optional<QString> AskPassword(const QString& text) override;

    // Everything shown, in order.
    const QList<Shown>& shown() const { return m_shown; }
    QStringList messages() const;
    // Failures so far plus the expectations never used; empty when the script ran exactly.
    QStringList problems() const;
    int pending() const { return static_cast<int>(m_script.size()); }
    // The last options a file dialog was opened with.
    const FileDialogOptions& lastFileOptions() const { return m_lastOptions; }

private:
    struct Step
    {
        QString kind;
        QString textPart;
        MsgButton answer = MsgButton::NoButton;
        QStringList files;
        int filterIndex = 0;
        FontChoice font;
        std::optional<bool> checked = std::nullopt;
    };
    bool take(const QString& kind, const QString& text, Step& step);

    std::deque<Step> m_script;
    QList<Shown> m_shown;
    QStringList m_failures;
    FileDialogOptions m_lastOptions;
};

// Fails the current test unless the dialogs ran exactly as scripted.
#define QVERIFY_DIALOGS(d)                                                                                   \
    do {                                                                                                     \
        const QStringList problems__ = (d).problems();                                                       \
        QVERIFY2(problems__.isEmpty(), qPrintable(problems__.join(QLatin1Char('\n'))));                      \
    } while (false)
