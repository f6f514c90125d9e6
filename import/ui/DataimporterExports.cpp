// The exports of the content window: the relation file of the rows the filters leave, the copy
// of those rows to the clipboard and the data ownership table of the whole repository. The
// files and texts are made by export_core; the window asks for the file and shows the result.
#include "import/ui/Dataimporter.h"

#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/Settings.h"
#include "export/core/DataOwnershipTable.h"
#include "export/core/RelationExport.h"
#include "impact/core/PellamXML.h"
#include "widgets/MyStatusBar.h"
#include "widgets/Progress.h"
#include "widgets/SharedRoutinesUi.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

// A save dialog for a CSV file that starts at the last export file (or at the default).
FileDialogResult AskCsvFile(const QString& title, const QString& defaultName)
{
    FileDialogOptions options;
    options.title = title;
    options.filter = QStringLiteral("CSV files(*.csv)");
    options.defaultSuffix = QStringLiteral("csv");
    options.overwritePrompt = true;
    const QFileInfo last(ReadSettingDefault(QLatin1String(Setting::LastExportFile),
                                            QDir(DocumentsFolder()).filePath(defaultName)));
    options.directory = last.absolutePath();
    options.fileName = last.fileName();
    const FileDialogResult result = Dialogs::Current().SaveFile(options);
    if (result.accepted && !result.file().isEmpty())
        WriteSetting(QLatin1String(Setting::LastExportFile), result.file());
    return result;
}

struct OverrideCursor
{
    explicit OverrideCursor(const QCursor& c) { QApplication::setOverrideCursor(c); }
    ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TfrmDataimporter::ExportRelations()
{
    const FileDialogResult file = AskCsvFile(QStringLiteral("Specify a CSV file to save the exported data"),
                                             QStringLiteral("Nodeexport.csv"));
    if (file.accepted && !file.file().isEmpty()) {
        OverrideCursor wait(Qt::WaitCursor);
        // A file that cannot be made ends the command here, with the window still open.
        RelationExport(m_dm).WriteFile(file.file(), RelationExport::TableSelection(m_dm));
    }
    close();
}

void TfrmDataimporter::CopyToClipboard()
{
    QStringList lines;
    const auto setClipboard =
        qScopeGuard([&] { QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n"))); });
    RelationExport(m_dm).CollectLines(RelationExport::TableSelection(m_dm), RelationExport::Form::Clipboard,
                                      lines);
}

void TfrmDataimporter::ConfirmBreak()
{
    if (Dialogs::Current().Message(QStringLiteral("Do you really want to break the current processing?"),
                                   MsgIcon::Warning, MsgButton::Yes | MsgButton::No) == MsgButton::Yes)
        MyStB->ShowError(QStringLiteral("Process cancelled!"), false);
}

void TfrmDataimporter::ExportOwnershipTable()
{
    const bool ctrlAtStart = CtrlDown();
    OverrideCursor busy(ScreenCursor(1));
    DataOwnershipTable table(m_dm, m_progress);
    const std::optional<DataOwnershipTable::Codes> codes = table.FindCodes();
    if (!codes) {
        Dialogs::Warning(DataOwnershipTable::MissingCodesMessage());
        return;
    }
    QStringList lines;
    {
        PlaceProgress();
        const BreakGuard onBreak(m_progress, [this] { ConfirmBreak(); });
        const auto hide = qScopeGuard([this] { m_progress.HideProgress(); });
        lines = table.Build(*codes, Configuration::Current().TooManyRelations);
    }
    const auto* progressWindow = dynamic_cast<const TfrmProgress*>(&m_progress);
    if (ctrlAtStart || (progressWindow && progressWindow->CtrlDown())) {
        QApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
        Dialogs::Info(QStringLiteral("Result is placed in the clipboard (%1 lines)").arg(lines.size()));
        return;
    }
    const FileDialogResult file =
        AskCsvFile(QStringLiteral("Specify a CSV file to save the raw data names table"),
                   QStringLiteral("DataNameTable.csv"));
    if (!file.accepted || file.file().isEmpty())
        return;
    WriteTextFile(file.file(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}
