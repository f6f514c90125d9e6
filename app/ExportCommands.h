#pragma once

#include <QObject>

class TfrmExportNode;
class TfrmQuorvaneMain;

// The main window's export commands: "Export node ownership in XML" opens the node export
// window for the entity of the tree's selected node.
class TExportCommands : public QObject
{
    Q_OBJECT

public:
    TExportCommands(TfrmQuorvaneMain& main, TfrmExportNode& exportNode);

    // The handler of ActExportNodeOwnership.
    void ExportNodeOwnership();

private:
    TfrmQuorvaneMain& m_main;
    TfrmExportNode& m_exportNode;
};
