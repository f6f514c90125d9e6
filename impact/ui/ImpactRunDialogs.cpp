/*
 * Puts a run's two questions to the user through the current Dialogs object and turns the answers
 * into plain values: a bool for stopping and a folder path for the output.
 */
#include "impact/ui/ImpactRunDialogs.h"

#include "base/Dialogs.h"

#include <QFileInfo>

bool TImpactRunDialogs::ConfirmStop(TImpactEngine&)
{
    return Dialogs::Current().Message(QStringLiteral("Do you really want to break the current processing?"),
                                      MsgIcon::Warning, MsgButton::Yes | MsgButton::No) == MsgButton::Yes;
}

QString TImpactRunDialogs::AskManyOutputFolder(TImpactEngine& engine)
{
    FileDialogOptions options;
    options.title = QStringLiteral("Specify a file to save the impact results");
    options.filter = QStringLiteral("XML,CSV files(*.xml *.csv)");
    options.directory = TImpactEngine::SavedResultsFolder();
    options.fileName = engine.ResultFileName(QStringLiteral("_FWD"));
    options.defaultSuffix = QStringLiteral("xml");
    options.overwritePrompt = true;
    const FileDialogResult chosen = Dialogs::Current().SaveFile(options);
    // Leaving here on a cancel keeps the file remembered earlier, so a cancelled dialog does not
    // change it. The caller gets only the folder, not the chosen name.
    if (!chosen.accepted || chosen.file().isEmpty())
        return QString();
    TImpactEngine::RememberSavedFile(chosen.file());
    return QFileInfo(chosen.file()).path();
}
