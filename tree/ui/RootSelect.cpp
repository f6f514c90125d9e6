/*
 * Lets the analyst pick a root entity by narrowing two lists through three dependent combos:
 * entity type, relation and target type. Each combo's change handler refills the next combo and
 * then calls that one's handler, and the last one opens the lists through m_selection. The
 * queries' Opened and Closed signals make attachLists() connect the grids or empty them. A row
 * chosen in a grid moves its list, while a move of the list is shown in the grid under m_syncing,
 * so that it does not come back as a choice. The window closes with a result code that tells the
 * caller which command was used.
 */
#include "tree/ui/RootSelect.h"

#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/QuorvaneErrors.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "tree/ui/SelectionControls.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScreen>

#include <algorithm>
#include <climits>

using namespace SelectionControls;

namespace {
using namespace Schema::Col;

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// The first entry of the relation and target combos.
const char* const AllCode = "-1";

// The leftmost column the grid shows.
int FirstShownColumn(const QTableView* grid)
{
    // Walks the visual order, since arrangeRelationColumns() moves sections and the first logical
    // column may be hidden or stand elsewhere. With no column shown it falls back to 0.
    const QHeaderView* header = grid->horizontalHeader();
    for (int v = 0; v < header->count(); ++v)
        if (!header->isSectionHidden(header->logicalIndex(v)))
            return header->logicalIndex(v);
    return 0;
}

// The code of a combo entry by its position.
QString CodeAt(const TIncCombo* combo, int position)
{
    // Takes everything after the first equals sign: "x=12" gives "12".
    return combo->CodeEntryAt(position).section(QLatin1Char('='), 1);
}

// A combo's selected code as a restriction: none for the "All" entry.
std::optional<int> Restriction(const TIncCombo* combo)
{
    // An empty code also means no restriction, so callers that need a selection check
    // SelectedPosition() themselves.
    const QString code = combo->SecondInd();
    if (code.isEmpty() || code == QLatin1String(AllCode))
        return std::nullopt;
    return code.toInt();
}
} // namespace

TfrmRootSelect::TfrmRootSelect(TDM_BDE& dm, const TViewFilters& view, QWidget* parent)
    : TfrmEntityLists(parent), m_dm(dm), m_selection(dm, view)
{
    setObjectName(QStringLiteral("frmRootSelect"));
    setWindowTitle(QStringLiteral("Select a  root entity"));
    setProperty("HelpContext", 62);
    setModal(true);
    resize(680, 500);
    m_sources = m_selection.SourceListModel();
    m_relations = m_selection.RelationListModel();
    // Comes before the watches and attachLists(), which work on the combos and grids.
    buildControls();

    Watch(this, IncCTypes, m_typesWatch, MyStB, [this] { IncCTypesChange(); });
    Watch(this, IncCRelations, m_relationsWatch, MyStB, [this] { IncCRelationsChange(); });
    Watch(this, IncCTargets, m_targetsWatch, MyStB, [this] { IncCTargetsChange(); });
    // The lists are opened and closed through the data module, so the window follows the queries'
    // signals and does not rely on its own calls alone.
    for (Query* q : {m_dm.QBaseDB_L1, m_dm.QBaseDB_L2}) {
        connect(q, &Query::Opened, this,
                [this] { ActionDispatcher::Run(nullptr, [this] { attachLists(); }); });
        connect(q, &Query::Closed, this,
                [this] { ActionDispatcher::Run(nullptr, [this] { attachLists(); }); });
    }
    connect(&m_dm, &TDM_BDE::BaseRelationCountChanged, this, [this](const QString& info) {
        // The data module lives outside this window and may count while it is hidden; such a
        // message would be stale at the next showing.
        if (isVisible())
            MyStB->ShowInfo(info);
    });
    // A query that is already open sends no Opened signal for it, so the grids are matched to the
    // present state once here.
    attachLists();
}

TfrmRootSelect::~TfrmRootSelect() = default;

// ---- Showing -----------------------------------------------------------------------------------

QPoint TfrmRootSelect::PlaceBelow(const QRect& anchorOnScreen, int windowWidth, int screenRight)
{
    // Starts at the first pixel row below the anchor. With a button at x = 1800, 100 wide, a
    // window of 680 and a screen ending at 1920, 2480 is too far right, so x becomes 1800 + 100 -
    // 680 = 1220 and both right edges meet at 1900.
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
        // The right end is exclusive and counts the screen's own offset, which matters with
        // several monitors. Without a screen INT_MAX keeps the window on the button's left edge.
        const int screenRight = screen ? screen->geometry().x() + screen->geometry().width() : INT_MAX;
        move(PlaceBelow(anchor, frameGeometry().width(), screenRight));
    }
    // Returns what done() was given, RootOK or RootYes, or the plain QDialog result when the
    // window was closed otherwise.
    return exec();
}

void TfrmRootSelect::showEvent(QShowEvent* e)
{
    TfrmEntityLists::showEvent(e);
    ActionDispatcher::Run(MyStB, [this] { formShow(); });
    KeepOnWorkArea(this);
}

void TfrmRootSelect::formShow()
{
    WaitCursor wait;
    // Built once: the window comes back as the analyst left it.
    if (IncCTypes->ItemCount() > 0)
        return;
    {
        // Filling would otherwise report changes from a half-filled combo. The handler is called
        // once by hand afterwards, and it fills the other two combos and opens the lists.
        const QSignalBlocker block(IncCTypes);
        IncCTypes->FillFromDataSet(m_selection.SourceTypes());
    }
    IncCTypesChange();
    FitSoon(DBGridBase);
    FitSoon(DBGridTargets);
}

void TfrmRootSelect::ClearRootTypes()
{
    // An empty type combo is also the sign for formShow() to build everything again at the next
    // showing.
    ClearCombo(IncCTypes, m_typesWatch);
}

void TfrmRootSelect::SetRelationListFor(int sourceType, int targetType, int relation,
                                        const QString& sourceName)
{
    m_selection.SetRelationListFor(sourceType, targetType, relation, sourceName);
}

// ---- Combos ------------------------------------------------------------------------------------

void TfrmRootSelect::IncCTypesChange()
{
    WaitCursor wait;
    // Notes the position as dealt with before the work starts; the other two handlers do the same
    // with their own watch.
    m_typesWatch.handled = IncCTypes->SelectedPosition();
    // Done before the return below, so that without a type no relations of an earlier one stay on
    // offer.
    ClearCombo(IncCRelations, m_relationsWatch);
    if (m_typesWatch.handled < 0)
        return;
    {
        const QSignalBlocker block(IncCRelations);
        IncCRelations->AddItem(QStringLiteral("All relations"), L(AllCode));
        for (const auto& [text, code] : m_selection.RelationsOfType(IncCTypes->SecondInd().toInt()))
            IncCRelations->AddItem(text, code);
        // Selects "All relations" while signals are still blocked; the direct call below then runs
        // the next handler exactly once.
        IncCRelations->SetSecondInd(L(AllCode));
    }
    IncCRelationsChange();
}

void TfrmRootSelect::IncCRelationsChange()
{
    WaitCursor wait;
    m_relationsWatch.handled = IncCRelations->SelectedPosition();
    ClearCombo(IncCTargets, m_targetsWatch);
    if (m_relationsWatch.handled < 0 || IncCTypes->SelectedPosition() < 0)
        return;
    // The target types depend on the relation kinds in play: with the entries All, 4 and 9 the
    // codes are {4, 9} under "All relations" and {4} when 4 is chosen.
    QList<int> codes;
    if (const std::optional<int> one = Restriction(IncCRelations)) {
        // The loop starts at 1 because position 0 holds the "All relations" entry, whose -1 is not
        // a relation code.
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
    // An "All" entry is passed as an empty optional, so the lists are then not restricted by
    // relation or target type.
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
        const bool shown = l.grid->SourceModel() == l.model;
        // Grid and query already agree. Leaving here keeps repeated signals from connecting the
        // handlers a second time.
        if (shown == l.query->Active())
            continue;
        if (!l.query->Active()) {
            // The model lives on after its query is closed, so its connection is cut here;
            // otherwise reopening would add a second one beside it.
            disconnect(l.model, &QAbstractItemModel::modelReset, this, nullptr);
            l.grid->setModel(nullptr);
            continue;
        }
        // The model goes in before the selection is connected: setModel() gives a Qt view a new
        // selection model, and a connection to the old one would hear nothing.
        l.grid->setModel(l.model);
        // Connected after the grid's own: the grid has taken the new rows when the row is shown.
        connect(l.model, &QAbstractItemModel::modelReset, this, [this, l] {
            ActionDispatcher::Run(nullptr, [this, l] {
                if (l.grid == DBGridTargets)
                    arrangeRelationColumns();
                showListRow(l.grid, l.query->RecNo());
            });
        });
        // The lambdas copy l, because the list it refers to ends with the loop while the
        // connections stay.
        connect(l.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, l](const QModelIndex& current) {
                    // Moves made by showListRow() are ignored here. The row is converted to the
                    // source model's numbering, which the handlers expect, and taken at once,
                    // before the index can become outdated.
                    if (!m_syncing && current.isValid())
                        ActionDispatcher::Run(nullptr, [this, l, row = l.grid->ToSource(current).row()] {
                            (this->*l.changed)(row);
                        });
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
    // Every column is set, shown or hidden, so the result does not depend on what an earlier call
    // left.
    for (int c = 0; c < names.size(); ++c)
        DBGridTargets->setColumnHidden(c, !shown.contains(names[c], Qt::CaseInsensitive));
    QHeaderView* header = DBGridTargets->horizontalHeader();
    const int unit = DBGridTargets->fontMetrics().averageCharWidth();
    // The relation and type columns are as wide as the longest name they can show (the names
    // the two combo boxes offer), so that none is cut, up to 40 characters.
    auto widest = [this, unit](const TIncCombo* names, int column) {
        // With an average character of 7 pixels the width stays between 98 and 280. A heading of
        // 60 and a longest name of 150 give 157, the name plus one character of space.
        int width = unit * 14;
        if (m_relations)
            width = std::max(width, TextWidth(m_relations->headerData(column, Qt::Horizontal).toString(),
                                              DBGridTargets->horizontalHeader()->font()));
        for (int i = 0; i < names->ItemCount(); ++i)
            width = std::max(width, TextWidth(names->ItemAt(i), DBGridTargets->font()) + unit);
        return std::min(width, unit * 40);
    };
    for (int v = 0; v < shown.size(); ++v) {
        // The columns are placed from left to right, so moving one to position v does not disturb
        // those already placed before it. A name the list does not have is skipped.
        const int logical = m_relations->columnIndex(shown[v]);
        if (logical < 0)
            continue;
        header->moveSection(header->visualIndex(logical), v);
        // Only the relation and type columns get a width here, each from the combo that offers its
        // names.
        if (v < 2)
            DBGridTargets->setColumnWidth(logical, widest(v == 0 ? IncCRelations : IncCTargets, logical));
    }
    FitSoon(DBGridTargets);
}

// The grid shows the row its list stands on, without moving the list.
void TfrmRootSelect::showListRow(TDBGridWithDrag* grid, int row)
{
    // Setting the current index fires currentRowChanged, and without the guard the grid would move
    // the list it is just following. The old value comes back on every way out.
    const QScopedValueRollback guard(m_syncing, true);
    QAbstractItemModel* model = grid->SourceModel();
    // No row fits an empty list, so an old selection is cleared and not left pointing at nothing.
    if (!model || row < 0 || row >= model->rowCount()) {
        grid->selectionModel()->clear();
        return;
    }
    grid->SetCurrentSourceIndex(model->index(row, FirstShownColumn(grid)),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Moves a grid's current row as the analyst does; its list follows.
void TfrmRootSelect::moveGrid(TDBGridWithDrag* grid, int row)
{
    // Runs without m_syncing, so the grid's change of row reaches sourceRowChanged() or
    // relationRowChanged(), which moves the list.
    MoveGrid(grid, row, FirstShownColumn(grid));
}

void TfrmRootSelect::stepGrid(TDBGridWithDrag* grid, int delta)
{
    // One row at a time: the source list's move handlers run for every row.
    const int step = delta < 0 ? -1 : 1;
    // The row is read again for each step, and the walk stops at either end: from row 8 of 10 a
    // delta of 3 reaches row 9 and ends there, as 10 is no row. A delta of 0 does nothing.
    for (int i = 0; i < qAbs(delta); ++i) {
        const int row = qMax(0, grid->CurrentSourceRow());
        if (row + step < 0 || !grid->SourceModel() || row + step >= grid->SourceModel()->rowCount())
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
    // The key of the row goes along with its number, read from the model at the moment of the
    // move.
    m_selection.MoveRelationListTo(row, m_relations->value(row, L(AutoKey)));
}

// ---- Searches ----------------------------------------------------------------------------------

void TfrmRootSelect::EditSearchSourceChange(const QString& text)
{
    const int row = SearchRow(MyStB, text, m_sources,
                              [this](const QString& wanted) { return m_selection.LocateSource(wanted); });
    // A negative row means there is nothing to go to, and the grid stays where it is.
    if (row < 0)
        return;
    // A find is a move, also onto the row the list stands on.
    const QModelIndex current = DBGridBase->CurrentSourceIndex();
    if (current.isValid() && current.row() == row) {
        // Selecting the current row again fires no currentRowChanged, so the list is moved by a
        // direct call, with true to mark the repeated move.
        WaitCursor wait;
        m_selection.MoveSourceListTo(row, true);
        return;
    }
    moveGrid(DBGridBase, row);
}

void TfrmRootSelect::EditSearchTargetChange(const QString& text)
{
    const int row = SearchRow(MyStB, text, m_relations,
                              [this](const QString& wanted) { return m_selection.LocateTarget(wanted); });
    if (row < 0)
        return;
    // Unlike the source search, this one has no special case for the current row: the list moves
    // only through the grid's change of row.
    moveGrid(DBGridTargets, row);
}

// ---- Commands ----------------------------------------------------------------------------------

void TfrmRootSelect::ActAddPathExecute()
{
    // Ends exec() in ShowRootSelection() with the code for a path; the subtree command uses
    // RootYes.
    done(RootOK);
}

void TfrmRootSelect::ActAddSubtreeExecute()
{
    // The question comes only above the limit: with a limit of 100, 100 relations close the window
    // at once and 101 ask first. Any answer but All keeps the window open, so that a single
    // relation can be chosen.
    if (m_selection.RelationCount() > Configuration::Current().TooManyRelations &&
        Dialogs::Current().Message(
            QStringLiteral(
                "The number of relations for the selected base is rather big.\r\nConsider selecting one "
                "single relation and reply with Cancel or \r\nclick All to show all available relations."),
            MsgIcon::Warning, MsgButton::Cancel | MsgButton::All) != MsgButton::All)
        return;
    done(RootYes);
}
