#include "tree/ui/RootSelect.h"

#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>

#include <climits>

namespace {
using namespace Schema::Col;

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// The first entry of the relation and target combos.
const char* const AllCode = "-1";

// Keeps the wait cursor while a handler runs.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// The leftmost column the grid shows.
int FirstShownColumn(const QTableView* grid)
{
    const QHeaderView* header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            return header->logicalIndex(v);
    return 0;
}

// Fits the columns once the grid has laid out its rows (its row indicator may have grown).
void FitSoon(QTableView* grid)
{
    FitGridColumns(grid);
    QTimer::singleShot(0, grid, [grid] { FitGridColumns(grid); });
}

// The code of a combo entry by its position.
QString CodeAt(const TIncCombo* combo, int position)
{
    return combo->CodeEntryAt(position).section(QLatin1Char('='), 1);
}

// A combo's selected code as a restriction: none for the "All" entry.
std::optional<int> Restriction(const TIncCombo* combo)
{
    const QString code = combo->SecondInd();
    if (code.isEmpty() || code == QLatin1String(AllCode))
        return std::nullopt;
    return code.toInt();
}
} // namespace

TfrmRootSelect::TfrmRootSelect(TDM_BDE& dm, const TViewFilters& view, QWidget* parent)
    : TfrmQuorvaneBaseForm(parent), m_dm(dm), m_selection(dm, view)
{
    setObjectName(QStringLiteral("frmRootSelect"));
    setWindowTitle(QStringLiteral("Select a  root entity"));
    setProperty("HelpContext", 62);
    setModal(true);
    resize(680, 500);
    m_sources = m_selection.SourceListModel();
    m_relations = m_selection.RelationListModel();
    buildControls();

    watch(IncCTypes, m_typesWatch, &TfrmRootSelect::IncCTypesChange);
    watch(IncCRelations, m_relationsWatch, &TfrmRootSelect::IncCRelationsChange);
    watch(IncCTargets, m_targetsWatch, &TfrmRootSelect::IncCTargetsChange);
    for (Query* q : {m_dm.QBaseDB_L1, m_dm.QBaseDB_L2}) {
        connect(q, &Query::Opened, this,
                [this] { ActionDispatcher::Run(nullptr, [this] { attachLists(); }); });
        connect(q, &Query::Closed, this,
                [this] { ActionDispatcher::Run(nullptr, [this] { attachLists(); }); });
    }
    connect(&m_dm, &TDM_BDE::BaseRelationCountChanged, this, [this](const QString& info) {
        if (isVisible())
            MyStB->ShowInfo(info);
    });
    attachLists();
}

TfrmRootSelect::~TfrmRootSelect() = default;

// ---- Showing -----------------------------------------------------------------------------------

QPoint TfrmRootSelect::PlaceBelow(const QRect& anchorOnScreen, int windowWidth, int screenRight)
{
    QPoint place(anchorOnScreen.x(), anchorOnScreen.y() + anchorOnScreen.height());
    if (place.x() + windowWidth > screenRight)
        place.setX(anchorOnScreen.x() + anchorOnScreen.width() - windowWidth);
    return place;
}

int TfrmRootSelect::ShowRootSelection(QWidget* anchorButton)
{
    if (anchorButton) {
        const QRect anchor(anchorButton->mapToGlobal(QPoint(0, 0)), anchorButton->size());
        const QScreen* screen = anchorButton->screen();
        const int screenRight = screen ? screen->geometry().x() + screen->geometry().width() : INT_MAX;
        move(PlaceBelow(anchor, frameGeometry().width(), screenRight));
    }
    return exec();
}

void TfrmRootSelect::showEvent(QShowEvent* e)
{
    TfrmQuorvaneBaseForm::showEvent(e);
    ActionDispatcher::Run(MyStB, [this] { formShow(); });
}

void TfrmRootSelect::formShow()
{
    WaitCursor wait;
    // Built once: the window comes back as the analyst left it.
    if (IncCTypes->ItemCount() > 0)
        return;
    {
        const QSignalBlocker block(IncCTypes);
        IncCTypes->FillFromDataSet(m_selection.SourceTypes());
    }
    IncCTypesChange();
    FitSoon(DBGridBase);
    FitSoon(DBGridTargets);
}

void TfrmRootSelect::ClearRootTypes()
{
    clearCombo(IncCTypes, m_typesWatch);
}

void TfrmRootSelect::SetRelationListFor(int sourceType, int targetType, int relation,
                                        const QString& sourceName)
{
    m_selection.SetRelationListFor(sourceType, targetType, relation, sourceName);
}

void TfrmRootSelect::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    TfrmQuorvaneBaseForm::keyPressEvent(e);
}

bool TfrmRootSelect::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Resize) {
        if (watched == PanelBase)
            FitSoon(DBGridBase);
        else if (watched == PanelTargets)
            FitSoon(DBGridTargets);
    }
    return TfrmQuorvaneBaseForm::eventFilter(watched, e);
}

// ---- Combos ------------------------------------------------------------------------------------

void TfrmRootSelect::watch(TIncCombo* combo, ComboWatch& state, void (TfrmRootSelect::*handler)())
{
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, &state, handler] {
        if (state.queued)
            return;
        state.queued = true;
        QTimer::singleShot(0, this, [this, combo, &state, handler] {
            state.queued = false;
            if (combo->SelectedPosition() != state.handled)
                ActionDispatcher::Run(MyStB, [this, handler] { (this->*handler)(); });
        });
    });
}

void TfrmRootSelect::clearCombo(TIncCombo* combo, ComboWatch& state)
{
    const QSignalBlocker block(combo);
    combo->ClearAll();
    state.handled = -1;
}

void TfrmRootSelect::IncCTypesChange()
{
    WaitCursor wait;
    m_typesWatch.handled = IncCTypes->SelectedPosition();
    clearCombo(IncCRelations, m_relationsWatch);
    if (m_typesWatch.handled < 0)
        return;
    {
        const QSignalBlocker block(IncCRelations);
        IncCRelations->AddItem(QStringLiteral("All relations"), L(AllCode));
        for (const auto& [text, code] : m_selection.RelationsOfType(IncCTypes->SecondInd().toInt()))
            IncCRelations->AddItem(text, code);
        IncCRelations->SetSecondInd(L(AllCode));
    }
    IncCRelationsChange();
}

void TfrmRootSelect::IncCRelationsChange()
{
    WaitCursor wait;
    m_relationsWatch.handled = IncCRelations->SelectedPosition();
    clearCombo(IncCTargets, m_targetsWatch);
    if (m_relationsWatch.handled < 0 || IncCTypes->SelectedPosition() < 0)
        return;
    QList<int> codes;
    if (const std::optional<int> one = Restriction(IncCRelations)) {
        codes.append(*one);
    } else {
        // "All relations": the kinds the combo offers besides it.
        for (int p = 1; p < IncCRelations->ItemCount(); ++p)
            codes.append(CodeAt(IncCRelations, p).toInt());
    }
    const QString typeFragment = m_selection.TargetTypeFragment(IncCTypes->SecondInd().toInt(), codes);
    {
        const QSignalBlocker block(IncCTargets);
        IncCTargets->AddItem(QStringLiteral("All targets"), L(AllCode));
        for (const auto& [text, code] : m_selection.TargetTypes(typeFragment))
            IncCTargets->AddItem(text, code);
        IncCTargets->SetSecondInd(L(AllCode));
    }
    IncCTargetsChange();
}

void TfrmRootSelect::IncCTargetsChange()
{
    WaitCursor wait;
    m_targetsWatch.handled = IncCTargets->SelectedPosition();
    // Nothing to list by without a type, a relation and a target type chosen.
    if (m_targetsWatch.handled < 0 || IncCRelations->SelectedPosition() < 0 ||
        IncCTypes->SelectedPosition() < 0)
        return;
    m_selection.OpenLists(IncCTypes->SecondInd().toInt(), Restriction(IncCRelations),
                          Restriction(IncCTargets));
    FitSoon(DBGridBase);
    FitSoon(DBGridTargets);
}

// ---- Lists -------------------------------------------------------------------------------------

void TfrmRootSelect::attachLists()
{
    struct List
    {
        TDBGridWithDrag* grid;
        Query* query;
        LazyTableModel* model;
        void (TfrmRootSelect::*changed)(int);
    };
    for (const List& l :
         {List{DBGridBase, m_dm.QBaseDB_L1, m_sources, &TfrmRootSelect::sourceRowChanged},
          List{DBGridTargets, m_dm.QBaseDB_L2, m_relations, &TfrmRootSelect::relationRowChanged}}) {
        // A grid over a closed list shows nothing.
        const bool shown = l.grid->model() == l.model;
        if (shown == l.query->Active())
            continue;
        if (!l.query->Active()) {
            disconnect(l.model, &QAbstractItemModel::modelReset, this, nullptr);
            l.grid->setModel(nullptr);
            continue;
        }
        l.grid->setModel(l.model);
        // Connected after the grid's own: the grid has taken the new rows when the row is shown.
        connect(l.model, &QAbstractItemModel::modelReset, this, [this, l] {
            ActionDispatcher::Run(nullptr, [this, l] {
                if (l.grid == DBGridTargets)
                    arrangeRelationColumns();
                showListRow(l.grid, l.query->RecNo());
            });
        });
        connect(l.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, l](const QModelIndex& current) {
                    if (!m_syncing && current.isValid())
                        ActionDispatcher::Run(nullptr,
                                              [this, l, row = current.row()] { (this->*l.changed)(row); });
                });
        if (l.grid == DBGridTargets)
            arrangeRelationColumns();
        showListRow(l.grid, l.query->RecNo());
    }
}

void TfrmRootSelect::arrangeRelationColumns()
{
    const QStringList shown{L(l_Relation), L(l_Target_Type), L(Target_Name)};
    const QStringList names = m_relations->columnNames();
    for (int c = 0; c < names.size(); ++c)
        DBGridTargets->setColumnHidden(c, !shown.contains(names[c], Qt::CaseInsensitive));
    QHeaderView* header = DBGridTargets->horizontalHeader();
    const int unit = DBGridTargets->fontMetrics().averageCharWidth();
    for (int v = 0; v < shown.size(); ++v) {
        const int logical = m_relations->columnIndex(shown[v]);
        if (logical < 0)
            continue;
        header->moveSection(header->visualIndex(logical), v);
        if (v < 2)
            DBGridTargets->setColumnWidth(logical, unit * 14);
    }
    FitSoon(DBGridTargets);
}

// The grid shows the row its list stands on, without moving the list.
void TfrmRootSelect::showListRow(QTableView* grid, int row)
{
    const QScopedValueRollback guard(m_syncing, true);
    QAbstractItemModel* model = grid->model();
    if (!model || row < 0 || row >= model->rowCount()) {
        grid->selectionModel()->clear();
        return;
    }
    const QModelIndex index = model->index(row, FirstShownColumn(grid));
    grid->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(index);
}

// Moves a grid's current row as the analyst does; its list follows.
void TfrmRootSelect::moveGrid(QTableView* grid, int row)
{
    QAbstractItemModel* model = grid->model();
    if (!model || model->rowCount() == 0)
        return;
    row = qBound(0, row, model->rowCount() - 1);
    const QModelIndex index = model->index(row, FirstShownColumn(grid));
    grid->selectionModel()->setCurrentIndex(index,
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grid->scrollTo(index);
}

void TfrmRootSelect::stepGrid(TDBGridWithDrag* grid, int delta)
{
    // One row at a time: the source list's move handlers run for every row.
    const int step = delta < 0 ? -1 : 1;
    for (int i = 0; i < qAbs(delta); ++i) {
        const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
        if (row + step < 0 || !grid->model() || row + step >= grid->model()->rowCount())
            break;
        moveGrid(grid, row + step);
    }
}

void TfrmRootSelect::sourceRowChanged(int row)
{
    WaitCursor wait;
    m_selection.MoveSourceListTo(row);
}

void TfrmRootSelect::relationRowChanged(int row)
{
    m_selection.MoveRelationListTo(row, m_relations->value(row, L(AutoKey)));
}

// ---- Searches ----------------------------------------------------------------------------------

void TfrmRootSelect::EditSearchSourceChange(const QString& text)
{
    MyStB->ClearMessages();
    const QString wanted = TrimSet(text);
    if (wanted.isEmpty())
        return;
    const QVariantList key = m_selection.LocateSource(wanted);
    const int row = key.isEmpty() ? -1 : m_sources->rowOfKey(key);
    if (row < 0) {
        MyStB->ShowError(QStringLiteral("Searched item not found"), false);
        return;
    }
    // A find is a move, also onto the row the list stands on.
    const QModelIndex current = DBGridBase->currentIndex();
    if (current.isValid() && current.row() == row) {
        WaitCursor wait;
        m_selection.MoveSourceListTo(row, true);
        return;
    }
    moveGrid(DBGridBase, row);
}

void TfrmRootSelect::EditSearchTargetChange(const QString& text)
{
    MyStB->ClearMessages();
    const QString wanted = TrimSet(text);
    if (wanted.isEmpty())
        return;
    const QVariantList key = m_selection.LocateTarget(wanted);
    const int row = key.isEmpty() ? -1 : m_relations->rowOfKey(key);
    if (row < 0) {
        MyStB->ShowError(QStringLiteral("Searched item not found"), false);
        return;
    }
    moveGrid(DBGridTargets, row);
}

// ---- Commands ----------------------------------------------------------------------------------

void TfrmRootSelect::ActAddPathExecute()
{
    done(RootOK);
}

void TfrmRootSelect::ActAddSubtreeExecute()
{
    if (m_selection.RelationCount() > Configuration::Current().TooManyRelations &&
        Dialogs::Current().Message(
            QStringLiteral(
                "The number of relations for the selected base is rather big.\r\nConsider selecting one "
                "single relation and reply with Cancel or \r\nclick All to show all available relations."),
            MsgIcon::Warning, MsgButton::Cancel | MsgButton::All) != MsgButton::All)
        return;
    done(RootYes);
}
