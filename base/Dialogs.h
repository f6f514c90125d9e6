#pragma once

#include <QFlags>
#include <QString>
#include <QStringList>
#include <optional>

// The dialog seam: every message box, question and file, directory or font dialog of the
// program goes through the current Dialogs. The program installs one built on Qt's dialogs;
// tests install a scripted one that checks what is asked and answers as scripted.

enum class MsgIcon
{
    None,
    Information,
    Warning,
    Error,
    Question
};

enum class MsgButton
{
    NoButton = 0x0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Abort = 0x10,
    Retry = 0x20,
    Ignore = 0x40,
    YesToAll = 0x80,
    NoToAll = 0x100,
    All = 0x200, // "All", beside Cancel, where a large set is about to be loaded
};
Q_DECLARE_FLAGS(MsgButtons, MsgButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(MsgButtons)

struct FileDialogOptions
{
    QString title;
    QString filter;      // "Text files (*.txt);;All files (*)"
    int filterIndex = 0; // 0-based index into filter
    QString directory;   // start directory
    QString fileName;    // proposed file name
    QString defaultSuffix;
    // The default suffix of each filter entry: choosing an entry switches the default suffix.
    QStringList filterSuffixes;
    bool allowMultiple = false;  // open dialogs only
    bool overwritePrompt = true; // save dialogs only
    // Beside the files, a field for the connection URL of a repository on a server
    // (postgresql://...): a URL given there comes back as the one file chosen.
    bool offerServerUrl = false;
    // Beside the files, a check box with this text (none when empty), checked at first when
    // checkBoxChecked; its state comes back in the result.
    QString checkBoxText;
    bool checkBoxChecked = false;
};

struct FileDialogResult
{
    bool accepted = false;
    QStringList files; // absolute paths, in the order chosen
    int filterIndex = 0;
    bool checked = false; // the check box of the options, when it had one
    QString file() const { return files.value(0); }
};

// A font as a core class stores it: no QtGui type crosses the seam.
struct FontChoice
{
    QString name;
    int size = 0;   // points
    int height = 0; // pixels, when known
    int charSet = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const FontChoice&) const = default;
};

class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A message box with the text, an icon and the buttons; returns the button pressed
    // (the escape button, or NoButton, when the box was closed otherwise).
    virtual MsgButton Message(const QString& text, MsgIcon icon, MsgButtons buttons,
                              const QString& caption = QString()) = 0;
    virtual FileDialogResult OpenFile(const FileDialogOptions& options) = 0;
    virtual FileDialogResult SaveFile(const FileDialogOptions& options) = 0;
    virtual std::optional<QString> ChooseDirectory(const QString& title, const QString& start) = 0;
    virtual std::optional<FontChoice> ChooseFont(const FontChoice& initial) = 0;
    // A password typed without being shown, asked with the text; none when cancelled.
    virtual std::optional<QString> AskPassword(const QString& text) = 0;

    // The installed implementation. Before one is installed a non-interactive one answers:
    // it writes the text to standard error and presses the default button.
    static Dialogs& Current();
    // Installs d (not owned); nullptr restores the non-interactive one. Returns the previous.
    static Dialogs* Install(Dialogs* d);

    // Shorthands.
    static void Info(const QString& text) { Current().Message(text, MsgIcon::Information, MsgButton::Ok); }
    static void Warning(const QString& text) { Current().Message(text, MsgIcon::Warning, MsgButton::Ok); }
    static void Error(const QString& text) { Current().Message(text, MsgIcon::Error, MsgButton::Ok); }
    static bool AskYesNo(const QString& text, MsgIcon icon = MsgIcon::Question)
    {
        return Current().Message(text, icon, MsgButton::Yes | MsgButton::No) == MsgButton::Yes;
    }
};

// Answers without asking: the default (first) of Ok, Yes, Retry, Ignore present; Cancel for
// file and directory dialogs. Used by the command line tool and before the program installs
// its own. Every text is written to standard error unless quiet.
class NonInteractiveDialogs : public Dialogs
{
public:
    explicit NonInteractiveDialogs(bool quiet = false) : m_quiet(quiet) {}
    MsgButton Message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& caption) override;
    FileDialogResult OpenFile(const FileDialogOptions&) override { return {}; }
    FileDialogResult SaveFile(const FileDialogOptions&) override { return {}; }
    std::optional<QString> ChooseDirectory(const QString&, const QString&) override { return std::nullopt; }
    std::optional<FontChoice> ChooseFont(const FontChoice&) override { return std::nullopt; }
    std::optional<QString> AskPassword(const QString&) override { return std::nullopt; }

private:
    bool m_quiet;
};

// Installs a Dialogs for a scope and restores the previous one.
class DialogsScope
{
public:
    explicit DialogsScope(Dialogs* d) : m_previous(Dialogs::Install(d)) {}
    ~DialogsScope() { Dialogs::Install(m_previous); }
    DialogsScope(const DialogsScope&) = delete;
    DialogsScope& operator=(const DialogsScope&) = delete;

private:
    Dialogs* m_previous;
};
