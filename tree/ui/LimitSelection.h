#pragma once

#include "tree/core/LimitChooser.h"
#include "widgets/QuorvaneBaseForm.h"

#include <QItemSelectionModel>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class LazyTableModel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class Query;
class TDBGridWithDrag;
class TDBNavigator;
class TDM_BDE;

// The limit window: shown when opening a relation group would load more than
// TooManyRelations rows. The analyst accepts every row ("Select all entities") or marks the
// rows to show with Ctrl and Shift ("Display selected"); Cancel abandons the opening. The
// window shows the caller's query and does not own it.
//
// For the tree it is a TLimitChooser: the tree sets where the window appears
// (SetLimitPosition, a screen point: TreeMousePos mapped to the screen), then asks
// ChooseRows(rows, "Target_Name" | "Source_Name"), which runs PrepareLimit, SetLimitNameField
// and ShowLimitAt and returns All, Selected with the marked rows' AutoKeys as text, or Cancel.
class TfrmLimitSelection : public TfrmQuorvaneBaseForm, public TLimitChooser
{
    Q_OBJECT

public:
    // What ShowLimitAt returns (QDialog::exec results).
    enum LimitResult
    {
        LimitCancel = 0,  // QDialog::Rejected: Cancel, Esc, the window closed
        LimitAll = 2,     // "Select all entities"
        LimitSelected = 3 // "Display selected": LimitSelection() holds the AutoKeys
    };

    explicit TfrmLimitSelection(TDM_BDE& dm, QWidget* parent = nullptr);
    ~TfrmLimitSelection() override;

    // ---- TLimitChooser ---------------------------------------------------------------------
    Choice ChooseRows(Query& rows, const QString& nameField) override;
    // The screen point the window's top-left corner goes to at the next ChooseRows; without
    // one the window keeps its place.
    void SetLimitPosition(const QPoint& screenPoint) { m_position = screenPoint; }
    void ClearLimitPosition() { m_position.reset(); }

    // ---- Operations ------------------------------------------------------------------------
    // LimitQuery := query, shown in the grid; LimitSelection is dropped.
    void PrepareLimit(Query& query);
    // LimitNameField := name ("Target_Name", "Source_Name"): the grid shows the type long
    // name "l_<part before the first _>_Type" and the name; LimitSelection is dropped.
    void SetLimitNameField(const QString& name);
    // Places the top-left corner at a screen point and shows the window modally.
    int ShowLimitAt(const QPoint& screenPoint);
    // For the current row of LimitQuery: past the last row, drops LimitSelection and says
    // no; without LimitSelection yes; otherwise whether the row's AutoKey is in it.
    bool LimitAccepts();

    Query* LimitQuery() const { return m_query; }
    QString LimitNameField() const { return m_nameField; }
    const std::optional<QSet<QString>>& LimitSelection() const { return m_selection; }

    // ---- Commands --------------------------------------------------------------------------
    void ActDsplAllExecute();
    void ActDsplSelectedExecute();
    void EditSearchChange(const QString& text);

    // ---- Controls --------------------------------------------------------------------------
    QLabel* LabelNumOfEntities = nullptr;
    QLineEdit* EditNumOfEntities = nullptr;
    QLabel* LabelSearch = nullptr;
    QLineEdit* EditSearch = nullptr;
    TDBNavigator* DBNavigatorLimitSelection = nullptr;
    TDBGridWithDrag* DBGridLimitSelection = nullptr;
    QPushButton* BitBtnDsplSelected = nullptr;
    QPushButton* BitBtnDsplAll = nullptr;
    QPushButton* BitBtnCancel = nullptr;
    QMenu* PopupMenuLimit = nullptr;
    QAction* ActDsplAll = nullptr;
    QAction* ActDsplSelected = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildControls();
    void formShow();
    void arrangeColumns();
    int currentRow() const;
    // The current row; marks says what becomes of the marked rows (by default they stay).
    void moveCurrent(int row, QItemSelectionModel::SelectionFlags marks = QItemSelectionModel::NoUpdate);
    void moveRows(int delta);
    QStringList keyColumns() const;
    void goFirst();

    TDM_BDE& m_dm;
    Query* m_query = nullptr;
    QString m_nameField;
    LazyTableModel* m_model = nullptr;
    std::optional<QSet<QString>> m_selection;
    std::optional<QPoint> m_position;
};
