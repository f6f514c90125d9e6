/*
 * Answers dialogs from a first-in, first-out queue, so that code under test runs without a user.
 * The expect methods append steps and return the object for chaining; they must run before the
 * dialogs they answer. Each dialog override first logs what it was asked, then has take() consume
 * the front step and compare it. Mismatches never stop the run: they collect as text, and
 * problems() reports them together with the steps left over.
 */
#include "tests/support/ScriptedDialogs.h"

ScriptedDialogs& ScriptedDialogs::expectMessage(const QString& textPart, MsgButton answer)
{
    m_script.push_back({QStringLiteral("message"), textPart, answer, {}, 0, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectOpenFile(const QStringList& files, int filterIndex)
{
    m_script.push_back({QStringLiteral("open"), QString(), MsgButton::NoButton, files, filterIndex, {}});
    return *this;
}

// Queues a plain open step, then sets the check box state on that same step, which is the last one
// in the queue. Steps from expectOpenFile leave the state unset, and OpenFile then keeps the
// dialog's own default.
ScriptedDialogs& ScriptedDialogs::expectOpenFileChecking(const QStringList& files, bool checked)
{
    expectOpenFile(files);
    m_script.back().checked = checked;
    return *this;
}

// An empty name becomes an empty list rather than a list holding one empty string, because
// SaveFile takes an empty list as cancel. expectDirectory and expectPassword do the same.
ScriptedDialogs& ScriptedDialogs::expectSaveFile(const QString& file, int filterIndex)
{
    m_script.push_back({QStringLiteral("save"),
                        QString(),
                        MsgButton::NoButton,
                        file.isEmpty() ? QStringList() : QStringList{file},
                        filterIndex,
                        {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectDirectory(const QString& dir)
{
    m_script.push_back({QStringLiteral("directory"),
                        QString(),
                        MsgButton::NoButton,
                        dir.isEmpty() ? QStringList() : QStringList{dir},
                        0,
                        {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectFont(const FontChoice& font)
{
    m_script.push_back({QStringLiteral("font"), QString(), MsgButton::NoButton, {}, 0, font});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expectPassword(const QString& textPart, const QString& password)
{
    m_script.push_back({QStringLiteral("password"),
                        textPart,
                        MsgButton::NoButton,
                        password.isEmpty() ? QStringList() : QStringList{password},
                        0,
                        {}});
    return *this;
}

// Returns true only when the front step fits the dialog. The step is removed even when kind or
// text is wrong, so one wrong dialog costs one expectation. With "open" and "message" queued, a
// message box arriving first uses up the "open" step and fails; the "message" step stays for the
// next dialog.
bool ScriptedDialogs::take(const QString& kind, const QString& text, Step& step)
{
    if (m_script.empty()) {
        m_failures << QStringLiteral("unexpected %1: %2").arg(kind, text);
        return false;
    }
    step = m_script.front();
    m_script.pop_front();
    if (step.kind != kind) {
        m_failures << QStringLiteral("expected a %1 dialog, got %2: %3").arg(step.kind, kind, text);
        return false;
    }
    // An empty textPart accepts every text, which is how the file, directory and font steps match
    // whatever title they get.
    if (!step.textPart.isEmpty() && !text.contains(step.textPart)) {
        m_failures
            << QStringLiteral("expected a message containing \"%1\", got \"%2\"").arg(step.textPart, text);
        return false;
    }
    return true;
}

MsgButton ScriptedDialogs::Message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString&)
{
    m_shown.append({QStringLiteral("message"), text, icon, buttons});
    Step step;
    // No is preferred when the box offers it; otherwise the answer is Cancel, even for a box
    // without a Cancel button.
    if (!take(QStringLiteral("message"), text, step))
        return buttons.testFlag(MsgButton::No) ? MsgButton::No : MsgButton::Cancel;
    // The scripted answer is still returned after this failure, so the code under test carries on
    // with it.
    if (!buttons.testFlag(step.answer))
        m_failures << QStringLiteral("scripted answer not offered by the box \"%1\"").arg(text);
    return step.answer;
}

FileDialogResult ScriptedDialogs::OpenFile(const FileDialogOptions& options)
{
    m_lastOptions = options;
    m_shown.append({QStringLiteral("open"), options.title, MsgIcon::None, {}});
    Step step;
    // take() must come first: it consumes the step and fills in the files, and only then does an
    // empty list mean a scripted cancel. A cancel records no failure.
    if (!take(QStringLiteral("open"), options.title, step) || step.files.isEmpty())
        return {};
    FileDialogResult result{true, step.files, step.filterIndex};
    result.checked = options.checkBoxChecked;
    // This tests whether a state was scripted, not whether it is true: a scripted false also gets
    // in here and unchecks the box.
    if (step.checked) {
        if (options.checkBoxText.isEmpty())
            m_failures.append(QStringLiteral("open dialog \"%1\" has no check box").arg(options.title));
        else
            result.checked = *step.checked;
    }
    return result;
}

FileDialogResult ScriptedDialogs::SaveFile(const FileDialogOptions& options)
{
    m_lastOptions = options;
    m_shown.append({QStringLiteral("save"), options.title, MsgIcon::None, {}});
    Step step;
    if (!take(QStringLiteral("save"), options.title, step) || step.files.isEmpty())
        return {};
    return {true, step.files, step.filterIndex};
}

std::optional<QString> ScriptedDialogs::ChooseDirectory(const QString& title, const QString&)
{
    m_shown.append({QStringLiteral("directory"), title, MsgIcon::None, {}});
    Step step;
    if (!take(QStringLiteral("directory"), title, step) || step.files.isEmpty())
        return std::nullopt;
    return step.files.first();
}

std::optional<FontChoice> ScriptedDialogs::ChooseFont(const FontChoice&)
{
    m_shown.append({QStringLiteral("font"), QString(), MsgIcon::None, {}});
    Step step;
    // A font step has no cancel form, so nullopt comes back only when the step did not match.
    if (!take(QStringLiteral("font"), QString(), step))
        return std::nullopt;
    return step.font;
}

std::optional<QString> ScriptedDialogs::AskPassword(const QString& text)
{
    m_shown.append({QStringLiteral("password"), text, MsgIcon::None, {}});
    Step step;
    if (!take(QStringLiteral("password"), text, step) || step.files.isEmpty())
        return std::nullopt;
    return step.files.first();
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const Shown& s : m_shown)
        if (s.kind == QLatin1String("message"))
            out << s.text;
    return out;
}

// Works on a copy of the failures and leaves the queue alone, so it can be called repeatedly and
// in mid-test, where steps still waiting count as never shown.
QStringList ScriptedDialogs::problems() const
{
    QStringList out = m_failures;
    for (const Step& s : m_script)
        out << QStringLiteral("expected %1 \"%2\" never shown").arg(s.kind, s.textPart);
    return out;
}
