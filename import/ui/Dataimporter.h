#pragma once

#include "import/core/RelationImporter.h"
#include "widgets/QuorvaneBaseForm.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class ContentQueries;
class ProgressSink;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QToolButton;
class Query;
class RelationInserter;
class TDBGridWithDrag;
class TDBNavigator;
class TDM_BDE;
class TfrmMaintainLabels;
class TIncCombo;
class LazyTableModel;

// The repository content window: the relation table in a paged grid, filtered by base type,
// relation and target type and by the current row's names, searched by name, sorted by a
// click on a column title, with hidden and shown columns, deletion of selected rows, the
// rebuild of the secondary indexes and the import of relation files. One window serves the
// whole run in one of three modes: view, edit or import.
class TfrmDataimporter : public TfrmQuorvaneBaseForm, private ImportHost
{
    Q_OBJECT

public:
    enum class Mode
    {
        View,
        Edit,
        Import
    };

    TfrmDataimporter(TDM_BDE& dm, ProgressSink& progress, QWidget* mainWindow = nullptr);
    ~TfrmDataimporter() override;

    // ---- Opening ---------------------------------------------------------------------------
    void ShowForViewing(); // non-modal
    void ShowForEditing(); // modal
    void ShowForImport();  // modal
    Mode CurrentMode() const { return m_mode; }

    // ---- Import ----------------------------------------------------------------------------
    void ImportRelationFile(const QString& path);
    // Imports the queued files of the data module, then finishes the run (a deferred call
    // posted before the window opens).
    void ImportPendingFiles();
    void PostImportPendingFiles();
    // The export hint box, posted before ShowForViewing by "Export a subset of repository".
    void PostExportHint();
    void ShowExportHint();
    RelationImporter& Importer() { return *m_importer; }
    RelationInserter& Inserter() { return *m_inserter; }
    bool CloseWhenDone() const { return m_importer->CloseWhenDone; }
    bool IndexesPending() const { return m_importer->IndexesPending(); }

    // ---- Grid operations -------------------------------------------------------------------
    void Filter();
    void Locate(const QString& text);
    // Every change of EditLocate posts its locate; one made stale by a newer change before it
    // ran is dropped (for tests and the benchmark: how many were).
    int LocatesDropped() const { return m_locatesDropped; }
    // A click on the title of the column holding field.
    void SortByField(const QString& field);
    void HideColumnUnderCursor();
    void UnHideColumn();
    void BuildIndices();
    void AddRowToRoot();
    void CopyToClipboard();
    // "Export relations": the rows the filters leave to a relation file, then the window closes.
    void ExportRelations();
    // The data ownership table to a file, or with Ctrl held to the clipboard.
    void ExportOwnershipTable();
    // The break handler of the ownership table: asks, and on Yes ends it.
    void ConfirmBreak();
    // Visible columns from left to right by field name.
    QStringList VisibleFields() const;
    int VisualColumnOf(const QString& field) const;
    void SelectColumn(const QString& field);
    QString CurrentValue(const QString& field) const;
    LazyTableModel* Model() const { return m_model; }

    // ---- Controls --------------------------------------------------------------------------
    QMenuBar* MainMenu = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TIncCombo* IncCBaseType = nullptr;
    TIncCombo* IncCRelationsL = nullptr;
    TIncCombo* IncCTargetType = nullptr;
    QLabel* LabelLocate = nullptr;
    QToolButton* SpeedButtonLocate = nullptr;
    QLineEdit* EditLocate = nullptr;
    QPushButton* ButtonImport = nullptr;
    QPushButton* ButtonLabels = nullptr;
    QPushButton* ButtonStop = nullptr;
    TDBGridWithDrag* DBGridBaseDB = nullptr;
    TDBNavigator* DBNavigatorBaseDB = nullptr;
    QMenu* PopupMenu = nullptr;

    QAction* ActImportFile = nullptr;
    QAction* ActMaintainLabels = nullptr;
    QAction* ActFilterBase = nullptr;
    QAction* ActFilterTarget = nullptr;
    QAction* ActCopy = nullptr;
    QAction* ActHideColumn = nullptr;
    QAction* ActUnHideColumn = nullptr;
    QAction* ActStopImport = nullptr;
    QAction* ActBuildIndices = nullptr;
    QAction* ActAddRowToRoot = nullptr;
    QAction* ActExportDo = nullptr;
    QAction* ActExportSpecial = nullptr;
    QAction* Act(const QString& name) const;

    // ---- Links to the rest of the program -------------------------------------------------
    // The main window's import action: disabled and hidden in view and edit mode.
    void SetMainImportAction(QAction* action) { m_mainImport = action; }
    // The main window's flag of the network question.
    void SetNetworkWarnedFlag(bool* flag) { m_networkWarned = flag ? flag : &m_ownNetworkWarned; }
    void SetLabelWindow(TfrmMaintainLabels* w) { m_labels = w; }
    // The tree's root from the relation list query; "Add selected relation to tree" stays
    // disabled while it is not set.
    std::function<void(Query& allRows)> AddRootFromRelationQuery;
    // The new-relation window, opened by the navigator's insert.
    std::function<void()> ShowNewRelation;

signals:
    // The root selection's type list is stale.
    void ClearRootTypes();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool KeepsBounds() const override;

private:
    // ImportHost
    void IndexesPendingChanged(bool pending) override;
    void PlaceProgress() override;
    void RecordsStarted() override;
    void RecordsEnded() override;
    void RefreshFilterLists() override;

    void buildControls();
    QAction* makeAction(const char* name, const QString& caption, std::function<void()> handler);
    void formShow();
    // Gives the grid the relation model once; until then the grid reads nothing.
    void attachModel();
    void prepareMode(Mode mode);
    void arrangeColumns();
    void clearFilterLists();
    void fillFilterLists();
    void fitColumns();
    void shareWidthWithTargetName();
    int designWidth(const char* field) const;
    void showSortIndicator();
    void importChosenFiles();
    void importDroppedFiles(const QStringList& paths);
    void navigatorAction(int button);
    void deleteRows(const QList<int>& rows);
    void moveRows(int delta);
    int currentRow() const;
    void selectRow(int row);
    QVariant currentAutoKey() const;
    int rowOfAutoKey(const QVariant& autoKey) const;

    TDM_BDE& m_dm;
    ProgressSink& m_progress;
    QWidget* m_mainWindow;
    std::unique_ptr<RelationInserter> m_inserter;
    std::unique_ptr<RelationImporter> m_importer;
    std::unique_ptr<ContentQueries> m_queries;
    LazyTableModel* m_model = nullptr;
    QPointer<QAction> m_mainImport;
    bool m_ownNetworkWarned = false;
    bool* m_networkWarned = &m_ownNetworkWarned;
    TfrmMaintainLabels* m_labels = nullptr;
    Mode m_mode = Mode::View;
    bool m_columnsArranged = false;
    bool m_applyWidths = false;
    bool m_widthsApplied = false;
    bool m_mainWasMinimized = false;
    quint64 m_locateGeneration = 0;
    int m_locatesDropped = 0;
};
