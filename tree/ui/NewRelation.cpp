/*
 * Runs the dialog that stores new relations between a source and a target entity, one insert at a
 * time while the window stays open. Choosing a type in a combo opens its entity list, the model's
 * reset puts the grid on its first row, and the row change copies the name into the edit that the
 * insert reads. Combos are filled with their signals blocked, after which select() picks an entry
 * and runs its handler once. Entries without a stored code share NewCode; after an insert that
 * used one, the combos are emptied and read again, and the Keep texts restore the choice.
 */
#include "tree/ui/NewRelation.h"

#include "base/TextRoutines.h"
#include "import/core/RelationInserter.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "tree/ui/SelectionControls.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace SelectionControls;

namespace {
const char* const EntityName = "Entity_Name";

QString NewCodeText()
{
    // The combos hold their codes as text, so NewCode is added and compared in this form.
    return QString::number(TNewRelationQueries::NewCode);
}
} // namespace

TfrmNewRelation::TfrmNewRelation(TDM_BDE& dm, const TViewFilters& view, QWidget* parent)
    : TfrmEntityLists(parent), m_dm(dm), m_queries(dm, view)
{
    setObjectName(QStringLiteral("frmNewRelation"));
    setWindowTitle(QStringLiteral("Add a new relation"));
    setProperty("HelpContext", 17);
    setModal(true);
    resize(700, 520);
    // The controls must exist before the status bar is handed to the inserter, the combos are
    // watched and the grids get their models.
    buildControls();
    m_queries.Inserter().SetMessageSink(MyStB);
    Watch(this, IncCAddNew_SourceTypes, m_sourceWatch, MyStB, [this] { IncCAddNew_SourceTypesChange(); });
    Watch(this, IncCAddNew_Relations, m_relationWatch, MyStB, [this] { IncCAddNew_RelationsChange(); });
    Watch(this, IncCAddNew_TargetTypes, m_targetWatch, MyStB, [this] { IncCAddNew_TargetTypesChange(); });
    attachGrid(DBGridBase, m_queries.SourceEntitiesModel(), true);
    attachGrid(DBGridTargets, m_queries.TargetEntitiesModel(), false);
}

TfrmNewRelation::~TfrmNewRelation() = default;

// ---- Showing -----------------------------------------------------------------------------------

QPoint TfrmNewRelation::PlaceBelow(const QRect& buttonOnScreen, int panelRight, int windowWidth)
{
    // Normally the window's left edge lines up with the button's. If it is too wide for the space
    // up to panelRight, the right edges line up instead: a button at x 600, 100 wide, with
    // panelRight 800 and a window of 700 gives x 0. The result can be negative; showEvent then
    // brings the window onto the work area.
    QPoint place(buttonOnScreen.x(), buttonOnScreen.y() + buttonOnScreen.height());
    if (windowWidth > panelRight - buttonOnScreen.x())
        place.setX(buttonOnScreen.x() + buttonOnScreen.width() - windowWidth);
    return place;
}

int TfrmNewRelation::ShowAt(const QPoint& topLeft)
{
    move(topLeft);
    return exec();
}

void TfrmNewRelation::ClearPresets()
{
    PresetSourceType.clear();
    PresetSourceName.clear();
    PresetRelation.clear();
}

int TfrmNewRelation::MaxSourceType() const
{
    // The counter accessor is not const because it returns a reference that the fill methods
    // assign through. Here the value is only read.
    return const_cast<TNewRelationQueries&>(m_queries).MaxSourceTypeCounter();
}

int TfrmNewRelation::MaxRelationType() const
{
    return const_cast<TNewRelationQueries&>(m_queries).MaxRelationTypeCounter();
}

void TfrmNewRelation::showEvent(QShowEvent* e)
{
    TfrmEntityLists::showEvent(e);
    // The count of inserted relations covers one showing and starts again at the next.
    m_inserted = 0;
    ActionDispatcher::Run(MyStB, [this] { FormShow(); });
    // Placed below the root button or at the mouse, and sized only now on the first showing.
    KeepOnWorkArea(this);
    FitSoon(DBGridBase);
    FitSoon(DBGridTargets);
}

void TfrmNewRelation::hideEvent(QHideEvent* e)
{
    TfrmEntityLists::hideEvent(e);
    // Closes the table that FormShow opens, so it is open only while the window is showing.
    // ApplyLabels is an optional callback and may be unset.
    ActionDispatcher::Run(MyStB, [this] {
        m_dm.TableRelation_Code->Close();
        if (ApplyLabels)
            ApplyLabels();
    });
}

void TfrmNewRelation::FormShow()
{
    MyStB->ClearMessages();
    {
        WaitCursor wait;
        // Names can be typed freely only while CheckBoxTargets is checked; otherwise the edits
        // take their text from the lists.
        EditSourceNewRelation->setReadOnly(!CheckBoxTargets->isChecked());
        EditTargetNewRelation->setReadOnly(!CheckBoxTargets->isChecked());
        if (!m_dm.TableRelation_Code->Active())
            m_dm.TableRelation_Code->Open();
        // Combos that still have entries are left alone, so the choices survive from one showing
        // to the next. Emptying them, as ClearLists does, is what forces a new read.
        if (IncCAddNew_SourceTypes->ItemCount() == 0)
            fillTypes();
        if (IncCAddNew_Relations->ItemCount() == 0)
            fillRelations();
    }
    // Presets are looked up by text, so the combos have to be filled first.
    applyPresets();
}

void TfrmNewRelation::fillTypes()
{
    {
        // Filling would otherwise run the change handlers on half-built lists and open entity
        // lists needlessly. The handlers run once each through select(), after this block.
        const QSignalBlocker blockSource(IncCAddNew_SourceTypes);
        const QSignalBlocker blockTarget(IncCAddNew_TargetTypes);
        const TNewRelationQueries::Entries types = m_queries.Types();
        IncCAddNew_SourceTypes->FillFromDataSet(types);
        IncCAddNew_TargetTypes->FillFromDataSet(types);
        // Labels that have no code yet are offered only while CheckBoxRelations is unchecked. They
        // all carry NewCode, so only their text tells them apart.
        if (!CheckBoxRelations->isChecked()) {
            m_queries.MaxSourceTypeCounter() = m_queries.MaxSourceType();
            for (const QString& label : m_queries.TypeLabels()) {
                IncCAddNew_SourceTypes->AddItem(label, NewCodeText());
                IncCAddNew_TargetTypes->AddItem(label, NewCodeText());
            }
        }
    }
    select(IncCAddNew_SourceTypes, KeepSourceType, &TfrmNewRelation::IncCAddNew_SourceTypesChange);
    select(IncCAddNew_TargetTypes, KeepTargetType, &TfrmNewRelation::IncCAddNew_TargetTypesChange);
}

void TfrmNewRelation::fillRelations()
{
    {
        const QSignalBlocker block(IncCAddNew_Relations);
        IncCAddNew_Relations->FillFromDataSet(m_queries.Relations());
        if (!CheckBoxRelations->isChecked()) {
            m_queries.MaxRelationTypeCounter() = m_queries.MaxRelationType();
            for (const QString& label : m_queries.RelationLabels())
                IncCAddNew_Relations->AddItem(label, NewCodeText());
        }
    }
    select(IncCAddNew_Relations, KeepRelation, &TfrmNewRelation::IncCAddNew_RelationsChange);
}

void TfrmNewRelation::applyPresets()
{
    // The type comes first: its handler clears the source edit and opens the list in which the
    // preset name is then searched.
    if (!PresetSourceType.isEmpty())
        select(IncCAddNew_SourceTypes, PresetSourceType, &TfrmNewRelation::IncCAddNew_SourceTypesChange);
    // Setting an edit to the text it already holds emits no textChanged, so in that case the
    // search is called directly.
    if (!PresetSourceName.isEmpty()) {
        // The search moves the source list to the name, which fills the source edit.
        if (EditSearchSource->text() == PresetSourceName)
            EditSearchSourceChange(PresetSourceName);
        else
            EditSearchSource->setText(PresetSourceName);
    }
    if (!PresetRelation.isEmpty())
        select(IncCAddNew_Relations, PresetRelation, &TfrmNewRelation::IncCAddNew_RelationsChange);
    // Presets serve one showing; left in place, they would override the analyst's own choice at
    // the next one.
    ClearPresets();
}

void TfrmNewRelation::ClearLists()
{
    ClearCombo(IncCAddNew_SourceTypes, m_sourceWatch);
    ClearCombo(IncCAddNew_TargetTypes, m_targetWatch);
    ClearCombo(IncCAddNew_Relations, m_relationWatch);
}

// ---- Combos ------------------------------------------------------------------------------------

void TfrmNewRelation::select(TIncCombo* combo, const QString& text, void (TfrmNewRelation::*handler)())
{
    {
        // A text that is found wins, an unknown or empty one keeps the present choice, and the
        // first entry is taken only when nothing is chosen. With entry 2 selected and an unknown
        // text, entry 2 stays. The handler below runs even if the position did not change, because
        // the signals are blocked here.
        const QSignalBlocker block(combo);
        const int position = text.isEmpty() ? -1 : combo->PositionOf(text);
        if (position >= 0)
            combo->setCurrentIndex(position);
        else if (combo->SelectedPosition() < 0 && combo->ItemCount() > 0)
            combo->setCurrentIndex(0);
    }
    (this->*handler)();
}

QString TfrmNewRelation::selectedText(const TIncCombo* combo)
{
    const int position = combo->SelectedPosition();
    return position < 0 ? QString() : combo->ItemAt(position);
}

void TfrmNewRelation::IncCAddNew_SourceTypesChange()
{
    MyStB->ClearMessages();
    WaitCursor wait;
    // Records the position being served before any early return, so the watch state also reflects
    // an empty selection.
    m_sourceWatch.handled = IncCAddNew_SourceTypes->SelectedPosition();
    // Must come before the list is opened: the reset that follows writes the first row's name into
    // this edit, and clearing later would wipe it. A type without entities leaves the edit empty.
    EditSourceNewRelation->clear();
    if (m_sourceWatch.handled < 0)
        return;
    m_queries.OpenSourceEntities(IncCAddNew_SourceTypes->SecondInd().toInt());
    LSourceType->setText(selectedText(IncCAddNew_SourceTypes));
}

void TfrmNewRelation::IncCAddNew_TargetTypesChange()
{
    MyStB->ClearMessages();
    WaitCursor wait;
    m_targetWatch.handled = IncCAddNew_TargetTypes->SelectedPosition();
    EditTargetNewRelation->clear();
    // The description belongs to the target entity, so it goes together with the old target name.
    EditDescrNewRelation->clear();
    if (m_targetWatch.handled < 0)
        return;
    m_queries.OpenTargetEntities(IncCAddNew_TargetTypes->SecondInd().toInt());
    LTargetType->setText(selectedText(IncCAddNew_TargetTypes));
}

void TfrmNewRelation::IncCAddNew_RelationsChange()
{
    MyStB->ClearMessages();
    m_relationWatch.handled = IncCAddNew_Relations->SelectedPosition();
    EditRelation->setText(selectedText(IncCAddNew_Relations));
    LInternalKey->setText(IncCAddNew_Relations->SecondInd());
}

void TfrmNewRelation::CheckBoxClick()
{
    // FormShow refills only empty combos, so they are emptied first; the checkbox states then
    // decide which entries appear and whether names can be typed.
    ClearLists();
    FormShow();
}

// ---- Lists -------------------------------------------------------------------------------------

void TfrmNewRelation::attachGrid(TDBGridWithDrag* grid, LazyTableModel* model, bool source)
{
    // setModel gives the grid a new selection model, so the connection to currentRowChanged below
    // must come after it.
    grid->setModel(model);
    // Opening a list puts it on its first row: its name goes into the edit.
    connect(model, &QAbstractItemModel::modelReset, this, [this, grid, model] {
        if (model->rowCount() > 0)
            moveGrid(grid, 0);
        FitSoon(grid);
    });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, source, grid](const QModelIndex& current) {
                // Row changes while the window is hidden leave the edits untouched, as do changes
                // to no row at all.
                if (!current.isValid() || !isVisible())
                    return;
                // The row is translated to the source model now and captured as a number, since
                // the grid's own index is not a source index.
                ActionDispatcher::Run(MyStB, [this, source, row = grid->ToSource(current).row()] {
                    if (source)
                        sourceRowChanged(row);
                    else
                        targetRowChanged(row);
                });
            });
}

void TfrmNewRelation::moveGrid(TDBGridWithDrag* grid, int row)
{
    MoveGrid(grid, row, 0);
}

void TfrmNewRelation::stepGrid(TDBGridWithDrag* grid, int delta)
{
    moveGrid(grid, qMax(0, grid->CurrentSourceRow()) + delta);
}

void TfrmNewRelation::sourceRowChanged(int row)
{
    EditSourceNewRelation->setText(
        m_queries.SourceEntitiesModel()->value(row, QLatin1String(EntityName)).toString());
}

void TfrmNewRelation::targetRowChanged(int row)
{
    const QString name = m_queries.TargetEntitiesModel()->value(row, QLatin1String(EntityName)).toString();
    EditTargetNewRelation->setText(name);
    // The description is looked up by type code and name together, as the name alone does not say
    // which type is meant.
    EditDescrNewRelation->setText(
        m_queries.TargetDescription(IncCAddNew_TargetTypes->SecondInd().toInt(), name));
}

// ---- Searches ----------------------------------------------------------------------------------

void TfrmNewRelation::EditSearchSourceChange(const QString& text)
{
    // A negative row means there is nothing to move to, and both the list and the edit stay as
    // they are.
    const int row = SearchRow(MyStB, text, m_queries.SourceEntitiesModel(),
                              [this](const QString& wanted) { return m_queries.LocateSource(wanted); });
    if (row < 0)
        return;
    // A find is a move, also onto the row the list stands on.
    if (DBGridBase->CurrentSourceRow() == row)
        sourceRowChanged(row);
    else
        moveGrid(DBGridBase, row);
}

void TfrmNewRelation::EditSearchTargetChange(const QString& text)
{
    const int row = SearchRow(MyStB, text, m_queries.TargetEntitiesModel(),
                              [this](const QString& wanted) { return m_queries.LocateTarget(wanted); });
    if (row < 0)
        return;
    // Moving onto the current row would emit no row change, so the edits are filled directly. This
    // also restores a name that was typed over.
    if (DBGridTargets->CurrentSourceRow() == row)
        targetRowChanged(row);
    else
        moveGrid(DBGridTargets, row);
}

// ---- Adding ------------------------------------------------------------------------------------

void TfrmNewRelation::ActAddRelationExecute()
{
    MyStB->ClearMessages();
    // Trimmed text is written back first, so a name of blanks counts as empty and the checks, the
    // insert and the display all see the same value.
    EditSourceNewRelation->setText(TrimSet(EditSourceNewRelation->text()));
    EditTargetNewRelation->setText(TrimSet(EditTargetNewRelation->text()));
    if (EditSourceNewRelation->text().isEmpty() || EditTargetNewRelation->text().isEmpty())
        MyStB->ShowError(QStringLiteral("Source and Target must contain a value!"), false);
    if (IncCAddNew_SourceTypes->SelectedPosition() < 0 || IncCAddNew_Relations->SelectedPosition() < 0 ||
        IncCAddNew_TargetTypes->SelectedPosition() < 0)
        MyStB->ShowError(QStringLiteral("Select a source type, a relation and a target type first"), false);
    // The answer is the message to show; empty text means the names are acceptable.
    const QString refused = TNewRelationQueries::RefusedNames(
        EditSourceNewRelation->text(), EditTargetNewRelation->text(), EditDescrNewRelation->text());
    if (!refused.isEmpty())
        MyStB->ShowError(refused, false);

    // The codes are copied now because the combos may be emptied below, while the comparisons with
    // NewCode still need them.
    const QString sourceCode = IncCAddNew_SourceTypes->SecondInd();
    const QString relationCode = IncCAddNew_Relations->SecondInd();
    const QString targetCode = IncCAddNew_TargetTypes->SecondInd();
    // Each code travels with its label, since a NewCode entry is identified by its text alone.
    // False means the relation was already there.
    const bool stored = m_queries.Insert(
        sourceCode.toInt(), selectedText(IncCAddNew_SourceTypes), EditSourceNewRelation->text(),
        relationCode.toInt(), selectedText(IncCAddNew_Relations), targetCode.toInt(),
        selectedText(IncCAddNew_TargetTypes), EditTargetNewRelation->text(), EditDescrNewRelation->text());
    if (!stored)
        MyStB->ShowError(QStringLiteral("Relation already exists!"), false);
    ++m_inserted;
    MyStB->ShowInfo(QStringLiteral("Relation inserted successfully!"));

    // New codes are real now: the lists are read again and select them by their texts.
    bool rebuild = false;
    // A new relation also causes the type combos to be read again, but a new type alone leaves the
    // relation combo filled, and the refill below then skips it.
    if (sourceCode == NewCodeText() || targetCode == NewCodeText() || relationCode == NewCodeText()) {
        // The texts must be saved before the combos are cleared; fillTypes selects by them, which
        // finds the same labels under their stored codes.
        KeepSourceType = selectedText(IncCAddNew_SourceTypes);
        KeepTargetType = selectedText(IncCAddNew_TargetTypes);
        ClearCombo(IncCAddNew_SourceTypes, m_sourceWatch);
        ClearCombo(IncCAddNew_TargetTypes, m_targetWatch);
        m_dm.TypeShortName(-1);
        m_dm.TypeLongName(-1);
        rebuild = true;
    }
    if (relationCode == NewCodeText()) {
        KeepRelation = selectedText(IncCAddNew_Relations);
        ClearCombo(IncCAddNew_Relations, m_relationWatch);
        m_dm.RelationShortName(-1);
        m_dm.RelationLongName(-1);
        m_dm.RelationReverseName(-1);
    }
    if (rebuild) {
        // The message of the insert stays on the status bar.
        WaitCursor wait;
        if (IncCAddNew_SourceTypes->ItemCount() == 0)
            fillTypes();
        if (IncCAddNew_Relations->ItemCount() == 0)
            fillRelations();
        // The combo handlers run by the refill clear the status bar, so the success message is
        // shown once more.
        MyStB->ShowInfo(QStringLiteral("Relation inserted successfully!"));
    }
}
