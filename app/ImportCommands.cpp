/*
 * Runs the import, content and label commands of the main window. Files from the dialog or from a
 * drop are appended to the data module's pending list, and runImport then drives the content
 * window and applies the labels. Imports and label maintenance both finish in afterLabelsOrImport,
 * which closes the data module's open data and refreshes what depends on it.
 */
#include "app/ImportCommands.h"

#include "app/QuorvaneMain.h"
#include "import/core/RelationImporter.h"
#include "import/ui/Dataimporter.h"
#include "import/ui/ImportDialogs.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "tree/ui/TreePanel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DropTargets.h"
#include "widgets/MyStatusBar.h"

#include <QAction>

TImportCommands::TImportCommands(TfrmQuorvaneMain& main, TfrmDataimporter& content,
                                 TfrmMaintainLabels& labels)
    : QObject(&main), m_main(main), m_content(content), m_labels(labels)
{
    m_content.SetMainImportAction(main.Act(QStringLiteral("ActLoadDatabase")));
    // The content window gets the flag's address, so it shares one value with the target checks
    // made here.
    m_content.SetNetworkWarnedFlag(&main.NetworkWarned);
    m_content.SetLabelWindow(&labels);

    auto bind = [this](const char* name, std::function<void()> handler) {
        QAction* a = m_main.Act(QString::fromLatin1(name));
        a->setEnabled(true);
        ActionDispatcher::Connect(a, m_main.MyStB, std::move(handler));
    };
    bind("ActLoadDatabase", [this] { LoadDatabase(true); });
    bind("ActInspectDB", [this] { InspectDB(); });
    bind("ActEditDB", [this] { EditDB(); });
    bind("ActExportFiltered", [this] { ExportFiltered(); });
    bind("ActMaintainLabels", [this] { MaintainLabels(); });
    // Connect and create close the content window before the repository changes under it.
    connect(&main, &TfrmQuorvaneMain::RepositorySwitching, this, [this] {
        if (m_content.isVisible())
            m_content.close();
    });

    // A click on the import button runs the import without the dialog.
    TBitBtnWM_Drop* button = m_main.TreePanel()->BitBtnWM_Drop_ImportToDB;
    // Without this, a click would also trigger the action and so start a second import, with the
    // dialog.
    disconnect(button, &QPushButton::clicked, m_main.Act(QStringLiteral("ActLoadDatabase")),
               &QAction::trigger);
    connect(button, &QPushButton::clicked, this,
            [this] { ActionDispatcher::Run(m_main.MyStB, [this] { LoadDatabase(false); }); });
    // The paths are captured by value in the inner lambda, so they do not depend on the lifetime
    // of the drop's list.
    button->OnWMDropFileMessage = [this](QObject*, const QStringList& paths) {
        ActionDispatcher::Run(m_main.MyStB, [this, paths] { DropOnImportButton(paths); });
    };
}

void TImportCommands::LoadDatabase(bool withDialog)
{
    TDM_BDE& dm = m_main.DM();
    if (withDialog) {
        const QStringList files = TImportDialogs::ChooseRelationFiles();
        if (files.isEmpty())
            m_main.MyStB->ShowError(QStringLiteral("No files have been selected for import!"), false);
        // The target is checked before the files are remembered or queued, so an exception from
        // the check leaves the pending list unchanged.
        TImportDialogs::CheckImportTarget(dm.DatabasePath(), m_main.NetworkWarned, *m_main.MyStB);
        RememberImportedFiles(files);
        dm.PendingImportFiles.append(files);
    }
    // Without the dialog, only files that are already pending can be imported.
    runImport();
}

void TImportCommands::DropOnImportButton(const QStringList& paths)
{
    TImportDialogs::CheckImportTarget(m_main.DM().DatabasePath(), m_main.NetworkWarned, *m_main.MyStB);
    // A drop without relation files ends here, and the content window is not shown.
    const QStringList files = DroppedRelationFiles(paths);
    if (files.isEmpty())
        return;
    m_main.DM().PendingImportFiles.append(files);
    runImport();
}

void TImportCommands::runImport()
{
    // The import request is made before the window is shown; with nothing pending, the window is
    // shown without one.
    if (!m_main.DM().PendingImportFiles.isEmpty())
        m_content.PostImportPendingFiles();
    m_content.ShowForImport();
    m_labels.ActApplyExecute();
    afterLabelsOrImport();
}

void TImportCommands::afterLabelsOrImport()
{
    // The order matters: open data is closed first, then the processing display runs, and the
    // listeners of ClearRootTypes are told last.
    m_main.DM().CloseAll();
    m_main.RunShowProcessing();
    emit m_labels.ClearRootTypes();
}

void TImportCommands::InspectDB()
{
    m_content.ShowForViewing();
}

void TImportCommands::EditDB()
{
    m_content.ShowForEditing();
}

void TImportCommands::ExportFiltered()
{
    m_content.PostExportHint();
    m_content.ShowForViewing();
}

void TImportCommands::MaintainLabels()
{
    // The result of exec is not used, so the refresh follows however the dialog was closed.
    m_labels.exec();
    afterLabelsOrImport();
}
