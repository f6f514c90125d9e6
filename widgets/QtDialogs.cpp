#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget* dialogParent()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

struct ButtonMap
{
    MsgButton ours;
    QMessageBox::StandardButton qt;
};

constexpr ButtonMap kButtons[] = {
    {MsgButton::Ok, QMessageBox::Ok},           {MsgButton::Cancel, QMessageBox::Cancel},
    {MsgButton::Yes, QMessageBox::Yes},         {MsgButton::No, QMessageBox::No},
    {MsgButton::Abort, QMessageBox::Abort},     {MsgButton::Retry, QMessageBox::Retry},
    {MsgButton::Ignore, QMessageBox::Ignore},   {MsgButton::YesToAll, QMessageBox::YesToAll},
    {MsgButton::NoToAll, QMessageBox::NoToAll},
};

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

FileDialogResult runFileDialog(QFileDialog& dialog, const FileDialogOptions& options)
{
    const QStringList filters = options.filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(options.filterIndex, filters.first()));
    }
    if (!options.directory.isEmpty())
        dialog.setDirectory(options.directory);
    if (!options.fileName.isEmpty())
        dialog.selectFile(options.fileName);
    if (!options.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(options.defaultSuffix);
    if (!options.filterSuffixes.isEmpty()) {
        auto follow = [&dialog, &options, filters](const QString& filter) {
            const QString suffix = options.filterSuffixes.value(filters.indexOf(filter));
            if (!suffix.isEmpty())
                dialog.setDefaultSuffix(suffix);
        };
        follow(filters.value(options.filterIndex));
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
    }

    // A row below the files for a repository on a server: its button takes the URL typed.
    QLineEdit* serverUrl = nullptr;
    if (options.offerServerUrl) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            const int row = grid->rowCount();
            auto* label = new QLabel(QStringLiteral("Server URL:"), &dialog);
            serverUrl = new QLineEdit(&dialog);
            serverUrl->setObjectName(QStringLiteral("ServerUrlEdit"));
            serverUrl->setPlaceholderText(QStringLiteral("postgresql://user@host:port/dbname?schema=name"));
            label->setBuddy(serverUrl);
            auto* use = new QPushButton(QStringLiteral("Use server"), &dialog);
            use->setObjectName(QStringLiteral("ServerUrlButton"));
            use->setEnabled(false);
            QObject::connect(serverUrl, &QLineEdit::textChanged, use,
                             [use](const QString& text) { use->setEnabled(!text.trimmed().isEmpty()); });
            QObject::connect(use, &QPushButton::clicked, &dialog,
                             [&dialog] { static_cast<QDialog&>(dialog).done(QDialog::Accepted + 1); });
            grid->addWidget(label, row, 0);
            grid->addWidget(serverUrl, row, 1, 1, grid->columnCount() - 2);
            grid->addWidget(use, row, grid->columnCount() - 1);
        }
    }

    // A row below the files for the option the caller offers with them.
    QCheckBox* option = nullptr;
    if (!options.checkBoxText.isEmpty()) {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            option = new QCheckBox(options.checkBoxText, &dialog);
            option->setObjectName(QStringLiteral("FileDialogCheckBox"));
            option->setChecked(options.checkBoxChecked);
            grid->addWidget(option, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }

    FileDialogResult result;
    const int outcome = dialog.exec();
    if (serverUrl && outcome == QDialog::Accepted + 1) {
        result.accepted = true;
        result.files = QStringList{serverUrl->text().trimmed()};
        return result;
    }
    if (outcome != QDialog::Accepted)
        return result;
    result.accepted = true;
    result.checked = option ? option->isChecked() : options.checkBoxChecked;
    result.files = dialog.selectedFiles();
    result.filterIndex = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return result;
}

} // namespace

MsgButton QtDialogs::Message(const QString& text, MsgIcon icon, MsgButtons buttons, const QString& caption)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(qtIcon(icon), caption.isEmpty() ? QApplication::applicationName() : caption, shown,
                    QMessageBox::NoButton, dialogParent());
    box.setTextFormat(Qt::PlainText);
    bool any = false;
    for (const ButtonMap& b : kButtons)
        if (buttons.testFlag(b.ours)) {
            box.addButton(b.qt);
            any = true;
        }
    // No standard button says "All".
    QPushButton* all = nullptr;
    if (buttons.testFlag(MsgButton::All)) {
        all = box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
        all->setObjectName(QStringLiteral("All"));
        any = true;
    }
    if (!any)
        box.addButton(QMessageBox::Ok);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    if (all && box.clickedButton() == all)
        return MsgButton::All;
    for (const ButtonMap& b : kButtons)
        if (b.qt == pressed)
            return b.ours;
    return MsgButton::NoButton;
}

std::optional<QString> QtDialogs::AskPassword(const QString& text)
{
    QInputDialog dialog(dialogParent());
    dialog.setObjectName(QStringLiteral("PasswordDialog"));
    dialog.setWindowTitle(QApplication::applicationName());
    dialog.setLabelText(text);
    dialog.setTextEchoMode(QLineEdit::Password);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

FileDialogResult QtDialogs::OpenFile(const FileDialogOptions& options)
{
    QFileDialog dialog(dialogParent(), options.title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(options.allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    return runFileDialog(dialog, options);
}

FileDialogResult QtDialogs::SaveFile(const FileDialogOptions& options)
{
    QFileDialog dialog(dialogParent(), options.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.overwritePrompt);
    return runFileDialog(dialog, options);
}

std::optional<QString> QtDialogs::ChooseDirectory(const QString& title, const QString& start)
{
    const QString dir = QFileDialog::getExistingDirectory(dialogParent(), title, start);
    if (dir.isEmpty())
        return std::nullopt;
    return dir;
}

std::optional<FontChoice> QtDialogs::ChooseFont(const FontChoice& initial)
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, FontFromChoice(initial), dialogParent());
    if (!ok)
        return std::nullopt;
    FontChoice chosen = ChoiceFromFont(font);
    chosen.charSet = initial.charSet;
    return chosen;
}

QFont FontFromChoice(const FontChoice& choice)
{
    QFont font = QApplication::font();
    if (!choice.name.isEmpty())
        font.setFamily(choice.name);
    if (choice.size > 0)
        font.setPointSize(choice.size);
    else if (choice.height > 0)
        font.setPixelSize(choice.height);
    font.setBold(choice.bold);
    font.setItalic(choice.italic);
    font.setUnderline(choice.underline);
    font.setStrikeOut(choice.strikeOut);
    return font;
}

FontChoice ChoiceFromFont(const QFont& font)
{
    FontChoice choice;
    choice.name = font.family();
    const QFontInfo info(font);
    choice.size = font.pointSize() > 0 ? font.pointSize() : info.pointSize();
    choice.height = font.pixelSize() > 0 ? font.pixelSize() : info.pixelSize();
    choice.bold = font.bold();
    choice.italic = font.italic();
    choice.underline = font.underline();
    choice.strikeOut = font.strikeOut();
    return choice;
}
