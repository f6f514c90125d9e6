#pragma once

#include "tree/core/RootSelection.h"
#include "tree/ui/EntityLists.h"

#include <QPoint>
#include <QRect>

class LazyTableModel;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TDBGridWithDrag;
class TDM_BDE;
class TIncCombo;

// The root selection window: the analyst narrows the repository down by base type, relation
// kind and target type, picks a base entity in the source list and one of its relations (or
// all of them) in the relation list, and the tree makes the choice a new root. The lists are
// the data module's QBaseDB_L1 and QBaseDB_L2 (the relation list follows the source list);
// they stay open, positioned on the chosen row, when the window closes, and the window keeps
// its combo contents and list positions between showings until ClearRootTypes.
class TfrmRootSelect : public TfrmEntityLists
{
    Q_OBJECT

public:
    // What ShowRootSelection returns (QDialog::exec results).
    enum RootResult
    {
        RootCancel = 0, // QDialog::Rejected: Cancel, Esc, the window closed; nothing to build
        RootOK = 1,     // QDialog::Accepted: "Add selected relation", build the root PathOnly
        RootYes = 2     // "Add all related": build the root AllRows
    };

    // view: the current view's fragments, kept by the caller and read at every statement.
    TfrmRootSelect(TDM_BDE& dm, const TViewFilters& view, QWidget* parent = nullptr);
    ~TfrmRootSelect() override;

    // Places the window just below anchorButton (its left and bottom edges on the screen;
    // moved left to end at the button's right edge when it would reach beyond the screen's
    // right edge) and shows it modally. anchorButton may be null: the window keeps its place.
    int ShowRootSelection(QWidget* anchorButton);
    // The top-left corner for a window of windowWidth below anchorOnScreen on a screen whose
    // right edge (exclusive) is screenRight.
    static QPoint PlaceBelow(const QRect& anchorOnScreen, int windowWidth, int screenRight);

    // Reopens the relation list for one base entity (relation, targetType below 0: any).
    void SetRelationListFor(int sourceType, int targetType, int relation, const QString& sourceName);
    TRootSelection& Selection() { return m_selection; }

    // ---- Handlers --------------------------------------------------------------------------
    void IncCTypesChange();
    void IncCRelationsChange();
    void IncCTargetsChange();
    void EditSearchSourceChange(const QString& text) override;
    void EditSearchTargetChange(const QString& text) override;
    void ActAddPathExecute();
    void ActAddSubtreeExecute();

    // ---- Controls --------------------------------------------------------------------------
    QLabel* LabelTypes = nullptr;
    QLabel* LabelRelations = nullptr;
    QLabel* LabelTargets = nullptr;
    TIncCombo* IncCTypes = nullptr;
    TIncCombo* IncCRelations = nullptr;
    TIncCombo* IncCTargets = nullptr;
    QPushButton* BitBtnAddPath = nullptr;
    QPushButton* BitBtnAddSubtree = nullptr;
    QPushButton* BitBtnCancel = nullptr;

    QAction* ActAddPath = nullptr;
    QAction* ActAddSubtree = nullptr;

public slots:
    // Empties IncCTypes: the next showing builds the combos and the lists anew. After a view
    // change, a connect, a label change and "Add selected relation to tree".
    void ClearRootTypes();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildControls();
    void formShow();
    void attachLists();
    void arrangeRelationColumns();
    void showListRow(TDBGridWithDrag* grid, int row);
    void moveGrid(TDBGridWithDrag* grid, int row);
    void stepGrid(TDBGridWithDrag* grid, int delta) override;
    void sourceRowChanged(int row);
    void relationRowChanged(int row);

    TDM_BDE& m_dm;
    TRootSelection m_selection;
    LazyTableModel* m_sources = nullptr;
    LazyTableModel* m_relations = nullptr;
    SelectionControls::ComboWatch m_typesWatch;
    SelectionControls::ComboWatch m_relationsWatch;
    SelectionControls::ComboWatch m_targetsWatch;
    bool m_syncing = false; // a grid shows the row its list stands on: no move back
};
