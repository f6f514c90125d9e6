#pragma once

#include "base/Dialogs.h"

#include <QFont>

class QWidget;

// The program's dialog seam: Qt's message boxes and file, directory and font dialogs, parented
// to the active window.
class QtDialogs : public Dialogs
{
public:
    MsgButton Message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& caption) override;
    FileDialogResult OpenFile(const FileDialogOptions& options) override;
    FileDialogResult SaveFile(const FileDialogOptions& options) override;
    std::optional<QString> ChooseDirectory(const QString& title, const QString& start) override;
    std::optional<FontChoice> ChooseFont(const FontChoice& initial) override;
    std::optional<QString> AskPassword(const QString& text) override;
};

QFont FontFromChoice(const FontChoice& choice);
FontChoice ChoiceFromFont(const QFont& font);
