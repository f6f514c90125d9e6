#pragma once

#include "tree/core/NewRelationQueries.h"
#include "tree/ui/EntityLists.h"

#include <QPoint>
#include <QRect>
#include <functional>

class LazyTableModel;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TDBGridWithDrag;
class TDM_BDE;
class TIncCombo;

// The new relation window ("Add a new relation"): the analyst picks a source type and entity,
// a relation and a target type and entity, or types new names (and, with the unused labels
// shown, picks type and relation labels the repository does not use yet), and adds the
// relation with "Add relation". The row is stored by InsertRelation of the import. The window
// keeps its lists between showings; opened at a tree node it starts with the presets.
class TfrmNewRelation : public TfrmEntityLists
{
    Q_OBJECT

public:
    // view: the current view's fragments, kept by the caller and read at every showing.
    TfrmNewRelation(TDM_BDE& dm, const TViewFilters& view, QWidget* parent = nullptr);
    ~TfrmNewRelation() override;

    // The top-left corner below a button: on its left edge, or, when the window is wider
    // than the room from there to panelRight (exclusive), with its right edge on the
    // button's.
    static QPoint PlaceBelow(const QRect& buttonOnScreen, int panelRight, int windowWidth);
    // Shows the window modally at a point of the screen; returns the QDialog result.
    int ShowAt(const QPoint& topLeft);

    // Presets of the next showing (display texts), cleared after it.
    QString PresetSourceType;
    QString PresetSourceName;
    QString PresetRelation;
    void ClearPresets();
    // Display texts selected again after the lists are rebuilt (set by an insert that made new
    // codes).
    QString KeepSourceType;
    QString KeepTargetType;
    QString KeepRelation;

    // The counters of the new codes: the highest codes in use while unused labels are offered.
    int MaxSourceType() const;
    int MaxRelationType() const;

    // Run when the window is hidden: the label window's "Apply changes to database".
    std::function<void()> ApplyLabels;
    // Relations stored since the window was last shown.
    int InsertedCount() const { return m_inserted; }

    TNewRelationQueries& Queries() { return m_queries; }

    // ---- Handlers --------------------------------------------------------------------------
    // The showing steps: the lists when they are empty, then the presets.
    void FormShow();
    void IncCAddNew_SourceTypesChange();
    void IncCAddNew_TargetTypesChange();
    void IncCAddNew_RelationsChange();
    void CheckBoxClick();
    void EditSearchSourceChange(const QString& text) override;
    void EditSearchTargetChange(const QString& text) override;
    void ActAddRelationExecute();

    // ---- Controls --------------------------------------------------------------------------
    QLabel* LabelSourceTypes = nullptr;
    QLabel* LabelRelations = nullptr;
    QLabel* LabelTargetTypes = nullptr;
    TIncCombo* IncCAddNew_SourceTypes = nullptr;
    TIncCombo* IncCAddNew_Relations = nullptr;
    TIncCombo* IncCAddNew_TargetTypes = nullptr;
    QCheckBox* CheckBoxRelations = nullptr;
    QCheckBox* CheckBoxTargets = nullptr;
    QGroupBox* GroupBoxNewNode = nullptr;
    QLabel* LSourceType = nullptr;
    QLabel* LTargetType = nullptr;
    QLabel* LInternalKey = nullptr;
    QLineEdit* EditSourceNewRelation = nullptr;
    QLineEdit* EditTargetNewRelation = nullptr;
    QLineEdit* EditRelation = nullptr;
    QLineEdit* EditDescrNewRelation = nullptr;
    QPushButton* BitBtnAddRelation = nullptr;
    QPushButton* BitBtnCancel = nullptr;

    QAction* ActAddRelation = nullptr;

public slots:
    // Empties the three combos: the next showing builds them anew (a repository connected).
    void ClearLists();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void buildControls();
    // Selects the entry with the text (none: the first) without a change event, then runs the
    // handler.
    void select(TIncCombo* combo, const QString& text, void (TfrmNewRelation::*handler)());
    void fillTypes();
    void fillRelations();
    void applyPresets();
    void attachGrid(TDBGridWithDrag* grid, LazyTableModel* model, bool source);
    void moveGrid(TDBGridWithDrag* grid, int row);
    void stepGrid(TDBGridWithDrag* grid, int delta) override;
    void sourceRowChanged(int row);
    void targetRowChanged(int row);
    static QString selectedText(const TIncCombo* combo);

    TDM_BDE& m_dm;
    TNewRelationQueries m_queries;
    SelectionControls::ComboWatch m_sourceWatch;
    SelectionControls::ComboWatch m_relationWatch;
    SelectionControls::ComboWatch m_targetWatch;
    int m_inserted = 0;
};
