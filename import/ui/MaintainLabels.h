#pragma once

#include "import/core/LabelMaintenance.h"
#include "widgets/QuorvaneBaseForm.h"

class LazyTableModel;
class NewRowModel;
class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabWidget;
class QWidget;
class TDBGridWithDrag;
class TDBNavigator;
class TDM_BDE;

// The label window: the readable names of types and relations and the views a type shows
// in, edited in two grids, applied to the repository, and read from or written to label
// files so that one set of labels serves several repositories.
class TfrmMaintainLabels : public TfrmQuorvaneBaseForm
{
    Q_OBJECT

public:
    explicit TfrmMaintainLabels(TDM_BDE& dm, QWidget* parent = nullptr);
    ~TfrmMaintainLabels() override;

    LabelMaintenance& Labels() { return m_labels; }
    LabelMaintenance::Page CurrentPage() const;
    void SetCurrentPage(LabelMaintenance::Page page);

    // Apply (also run by the main window after an import, without the window shown).
    void ActApplyExecute();
    void ImportLabelFile(const QString& path);
    void RefreshTables();

    QMenuBar* MainMenu = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheetObjects = nullptr;
    QWidget* TabSheetRelations = nullptr;
    TDBGridWithDrag* DBGridTypes = nullptr;
    TDBGridWithDrag* DBGridRelations = nullptr;
    TDBNavigator* DBNavigatorTypes = nullptr;
    TDBNavigator* DBNavigatorRelations = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QPushButton* ButtonApply = nullptr;
    QPushButton* ButtonOK = nullptr;
    QMenu* PopupMenu = nullptr;

    QAction* ActApply = nullptr;
    QAction* ActImportLabelFile = nullptr;
    QAction* ActClearTable = nullptr;
    QAction* ActExportLabelFile = nullptr;

signals:
    void ClearRootTypes();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QAction* makeAction(const char* name, const QString& caption, std::function<void()> handler);
    TDBGridWithDrag* makeGrid(QWidget* page, const char* name, TDBNavigator*& navigator, const char* navName);
    void setUpTypesGrid();
    void setUpRelationsGrid();
    void formShow();
    void fitGrids();
    void insertRow(LabelMaintenance::Page page);
    void deleteRow(LabelMaintenance::Page page, int row);
    // Stores the page's new row when it has a short name; a refusal is shown and the row stays.
    enum class PostResult
    {
        Stored, // or there was no new row
        NoShortName,
        Refused
    };
    PostResult postNewRow(LabelMaintenance::Page page);
    // The current row left the new row: stored when it has a short name, else dropped.
    void leaveNewRow(LabelMaintenance::Page page, const QVariantList& nextKey);
    LazyTableModel* modelOf(LabelMaintenance::Page page) const;
    NewRowModel* viewOf(LabelMaintenance::Page page) const;
    TDBGridWithDrag* gridOf(LabelMaintenance::Page page) const;

    TDM_BDE& m_dm;
    LabelMaintenance m_labels;
    LazyTableModel* m_types = nullptr;
    LazyTableModel* m_relations = nullptr;
    NewRowModel* m_typesView = nullptr;
    NewRowModel* m_relationsView = nullptr;
    bool m_applyWidths = false;
    bool m_widthsApplied = false;
};
