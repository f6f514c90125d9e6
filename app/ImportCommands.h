#pragma once

#include <QObject>
#include <QStringList>

class TfrmDataimporter;
class TfrmMaintainLabels;
class TfrmQuorvaneMain;

// The main window's commands of the import and repository content: importing relation
// files (chosen in a dialog or dropped on the import button), viewing and editing the
// repository content and customizing the labels.
class TImportCommands : public QObject
{
    Q_OBJECT

public:
    TImportCommands(TfrmQuorvaneMain& main, TfrmDataimporter& content, TfrmMaintainLabels& labels);

    // "Import data file(s) to the repository": withDialog from the menu, without from a click
    // on the import button.
    void LoadDatabase(bool withDialog);
    void DropOnImportButton(const QStringList& paths);
    void InspectDB();
    void EditDB();
    void ExportFiltered();
    void MaintainLabels();

private:
    void runImport();
    void afterLabelsOrImport();

    TfrmQuorvaneMain& m_main;
    TfrmDataimporter& m_content;
    TfrmMaintainLabels& m_labels;
};
