#pragma once

#include "widgets/QuorvaneBaseForm.h"

#include <QPoint>
#include <QString>
#include <memory>

class NodeOwnershipExport;
class ProgressSink;
class QAction;
class QListWidget;
class QPushButton;
class TDM_BDE;

// The node ownership export window: the owned types to include, checked in a list, and the
// button that exports the ownership tree of the node's entity to an XML file. It is opened for
// an entity of the main tree by the main window's command, which hands in the entity and
// where its node stands.
class TfrmExportNode : public TfrmQuorvaneBaseForm
{
    Q_OBJECT

public:
    // The main window is minimised while the export runs; its status bar receives "Save
    // cancelled!".
    TfrmExportNode(TDM_BDE& dm, ProgressSink& progress, TfrmQuorvaneBaseForm* mainWindow = nullptr);
    ~TfrmExportNode() override;

    // Prepares the window for the entity (type code, name) of a node whose text rectangle
    // begins at treeCorner in the tree's coordinates and at screenCorner on the screen: its
    // place, caption and type list. OpenExportWindow then shows it modally.
    void PrepareExportWindow(int type, const QString& name, const QPoint& treeCorner,
                             const QPoint& screenCorner);
    void OpenExportWindow(int type, const QString& name, const QPoint& treeCorner,
                          const QPoint& screenCorner);
    // The handler of ActStartExport.
    void StartExport();

    // ---- Controls --------------------------------------------------------------------------
    QListWidget* CLBSelectedTypes = nullptr;
    QPushButton* BtnStart = nullptr;
    QAction* ActStartExport = nullptr;

    // ---- State -----------------------------------------------------------------------------
    QString ExportTypeName;
    QString ExportName;
    int OwnsRelation = -1;
    int ItemHeight = 0;

private:
    void buildControls();
    void itemChecked(int row);
    void placeProgress();
    QList<int> checkedTypes() const;

    TDM_BDE& m_dm;
    ProgressSink& m_progress;
    TfrmQuorvaneBaseForm* m_mainWindow;
    std::unique_ptr<NodeOwnershipExport> m_export;
    int m_exportType = 0;
    QPoint m_treeCorner;
};
