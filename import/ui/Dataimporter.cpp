/*
 * Runs one window over the relation table in three modes. A Show method calls prepareMode to set
 * up the controls for the mode; the show event then leads to formShow, which opens the tables,
 * fills the filter lists, refreshes the model and attaches it to the grid. User actions go to
 * m_queries or m_importer, and the importer reports back through the ImportHost methods near the
 * end. Row numbers hold until the model is refreshed or reordered, so SortByField and deleteRows
 * carry AutoKey values across such a step. hideEvent undoes what a mode changed in the main
 * window.
 */
#include "import/ui/Dataimporter.h"

#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/ProgressSink.h"
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "base/TextRoutines.h"
#include "import/core/ContentQueries.h"
#include "import/core/RelationInserter.h"
#include "import/ui/ImportDialogs.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QScopeGuard>
#include <QToolButton>

namespace {
using namespace Schema::Col;

// Takes each byte as one Latin-1 character, so it suits plain ASCII field and setting names, not
// UTF-8 text.
QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// The grid's columns in display order with their widths; 0: hidden.
struct GridColumn
{
    // Matched by text in designWidth, not by pointer, so a field may be passed in from any
    // constant of equal content.
    const char* field;
    int width;
};
// A hidden entry still takes a place in the order, next to the column it belongs with. With the
// cursor on l_Relation (place 3), UnHideColumn finds Source_Name at its left already shown and
// reveals Relation at place 4.
constexpr GridColumn kColumns[] = {
    {l_Source_Type, 70}, {Source_Type, 0},    {Source_Name, 116}, {l_Relation, 46},
    {Relation, 0},       {l_Target_Type, 70}, {Target_Type, 0},   {Target_Name, 116},
    {Target_Descr, 116}, {AutoKey, 0},        {AutoHash, 0},
};
// The widths above are for a small font: they grow with the font's average character width.
constexpr double WidthFontUnit = 4.5;

// Besides being the lower limit, this pair is the size prepareMode gives the view and edit window
// when no stored bounds were restored.
constexpr int MinWidth = 615;
constexpr int MinHeight = 375;

// Keeps the busy cursor while an operation runs.
struct CursorScope
{
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. The destructor
    // does it on an exception too, and scopes may nest.
    explicit CursorScope(const QCursor& c) { QApplication::setOverrideCursor(c); }
    ~CursorScope() { QApplication::restoreOverrideCursor(); }
};

// The filter lists: "." (code -1) first, then the labels.
void FillFilterList(TIncCombo* combo, const QList<ContentQueries::CodeLabel>& labels)
{
    // Filling and reselecting would otherwise emit the combo's change signals halfway through,
    // while the list is incomplete.
    const QSignalBlocker block(combo);
    // Read before the first AddItem, as adding to the list may move the selection. The position is
    // kept, not the code.
    const int keep = combo->SelectedPosition();
    combo->AddItem(QStringLiteral("."), QStringLiteral("-1"));
    for (const ContentQueries::CodeLabel& l : labels)
        combo->AddItem(l.label, l.code);
    // A kept position 3 stays in a list of 10 entries, but falls back to 0, the "." entry, in a
    // list of 2 or when nothing was selected (-1).
    if (keep >= 0 && keep < combo->count())
        combo->setCurrentIndex(keep);
    else if (combo->count() > 0)
        combo->setCurrentIndex(0);
}
} // namespace

TfrmDataimporter::TfrmDataimporter(TDM_BDE& dm, ProgressSink& progress, QWidget* mainWindow)
    : TfrmQuorvaneBaseForm(mainWindow), m_dm(dm), m_progress(progress), m_mainWindow(mainWindow),
      m_inserter(std::make_unique<RelationInserter>(dm)), m_queries(std::make_unique<ContentQueries>(dm))
{
    setObjectName(QStringLiteral("frmDataimporter"));
    setWindowTitle(QStringLiteral("Import/Inspect repository data"));
    setMinimumSize(MinWidth, MinHeight);
    SetBoundsSetting(L(Setting::DataimporterBounds));
    // Built here and not in the initializer list because it needs the status bar and this object
    // as its host. The cast to the private base ImportHost is possible only within the class.
    // m_importer is declared after m_inserter, so it is destroyed first and its reference to the
    // inserter stays valid until then.
    m_importer =
        std::make_unique<RelationImporter>(dm, *m_inserter, *MyStB, progress, static_cast<ImportHost*>(this));
    m_inserter->SetMessageSink(MyStB);
    buildControls();
}

// Defined here because the header only forward-declares RelationInserter and ContentQueries, and
// unique_ptr needs the complete types to delete them.
TfrmDataimporter::~TfrmDataimporter() = default;

// Finds actions by object name among the window's direct children; null when there is none of that
// name.
QAction* TfrmDataimporter::Act(const QString& name) const
{
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

// ---- Opening ---------------------------------------------------------------------------------

void TfrmDataimporter::prepareMode(Mode mode)
{
    // Set first, because KeepsBounds reads it.
    m_mode = mode;
    using B = TDBNavigator::Button;
    const bool import = mode == Mode::Import;
    if (import) {
        setWindowTitle(QStringLiteral("Import repository data"));
        // Cells instead of rows, so that single values can be selected and edited. navigatorAction
        // therefore has to work out the rows from the selected cells in this mode.
        DBGridBaseDB->setSelectionBehavior(QAbstractItemView::SelectItems);
        DBGridBaseDB->setSelectionMode(QAbstractItemView::ExtendedSelection);
        DBGridBaseDB->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed);
        DBNavigatorBaseDB->SetVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete,
                                              B::Edit, B::Post, B::Cancel, B::Refresh});
        setProperty("HelpContext", 68);
    } else {
        const bool view = mode == Mode::View;
        setWindowTitle(view ? QStringLiteral("View repository data")
                            : QStringLiteral("Edit repository data"));
        DBGridBaseDB->setSelectionBehavior(QAbstractItemView::SelectRows);
        DBGridBaseDB->setSelectionMode(view ? QAbstractItemView::SingleSelection
                                            : QAbstractItemView::ExtendedSelection);
        DBGridBaseDB->setEditTriggers(QAbstractItemView::NoEditTriggers);
        if (view)
            DBNavigatorBaseDB->SetVisibleButtons({B::First, B::Prior, B::Next, B::Last});
        else
            DBNavigatorBaseDB->SetVisibleButtons(
                {B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete});
        setProperty("HelpContext", view ? 64 : 66);
    }
    m_model->setEditable(import);
    // The QPointer is null when no action was set or when the main window has destroyed it.
    if (m_mainImport) {
        m_mainImport->setEnabled(import);
        m_mainImport->setVisible(import);
    }
    ActImportFile->setEnabled(import);
    ActImportFile->setVisible(import);
    // The callback is tested at this moment, so AddRootFromRelationQuery has to be set before the
    // window is opened for viewing.
    ActAddRowToRoot->setEnabled(mode == Mode::View && bool(AddRootFromRelationQuery));
    // Renewed on every opening; ImportPendingFiles clears it once a run has finished.
    m_importer->CloseWhenDone = import && Configuration::Current().AutoCloseImporter;

    if (!m_mainWindow)
        return;
    if (import) {
        // Taken before the main window is minimized, so that the import window covers the same
        // place.
        setGeometry(m_mainWindow->geometry());
        // Tells hideEvent to bring the main window back. View and edit mode leave it alone, so a
        // main window the user minimized is not restored by them.
        m_mainWasMinimized = true;
        m_mainWindow->showMinimized();
    } else if (!isVisible() && !RestoreBounds()) {
        // Until the user has given it bounds of its own.
        const QRect main = m_mainWindow->geometry();
        // A main window at left 100 with width 1200 puts this window at 100 + 400 = 500, level
        // with its top edge.
        setGeometry(main.left() + main.width() / 3, main.top(), MinWidth, MinHeight);
    }
}

bool TfrmDataimporter::KeepsBounds() const
{
    // Import mode borrows the main window's bounds.
    return m_mode != Mode::Import;
}

void TfrmDataimporter::ShowForViewing()
{
    prepareMode(Mode::View);
    setModal(false);
    show();
    raise();
    activateWindow();
}

void TfrmDataimporter::ShowForEditing()
{
    prepareMode(Mode::Edit);
    exec();
}

void TfrmDataimporter::ShowForImport()
{
    prepareMode(Mode::Import);
    exec();
}

void TfrmDataimporter::showEvent(QShowEvent* e)
{
    TfrmQuorvaneBaseForm::showEvent(e);
    // The work runs through the dispatcher so that an error is reported in the status bar instead
    // of leaving the event handler as an exception, which Qt does not support.
    ActionDispatcher::Run(MyStB, [this] { formShow(); });
    attachModel(); // also when the show processing failed
}

void TfrmDataimporter::attachModel()
{
    // formShow and showEvent both call this on one opening; the second call ends here.
    if (DBGridBaseDB->SourceModel() == m_model)
        return;
    DBGridBaseDB->setModel(m_model);
    arrangeColumns();
}

void TfrmDataimporter::formShow()
{
    m_importer->ImportedTotal = 0;
    // Dropped before the tables are opened and the rows read, so that a filter left from earlier
    // use does not narrow the new view.
    m_dm.TableQuorvaneBaseDB->SetFilter(QString());
    ActCopy->setEnabled(false);
    m_dm.OpenMainTables();
    m_inserter->LoadMaps();
    {
        // A change of the edit field posts a locate, which must not happen while the window is
        // being reset.
        const QSignalBlocker block(EditLocate);
        EditLocate->clear();
    }
    clearFilterLists();
    fillFilterLists();
    m_model->refresh();
    // Has to come before the width steps, since arrangeColumns does nothing until the grid holds
    // the model.
    attachModel(); // counts the rows the refresh left to count
    // The widths are set once the window has its size: fitting a grid narrower than its
    // columns shrinks them.
    m_applyWidths = !m_widthsApplied;
    m_widthsApplied = true;
    arrangeColumns();
    fitColumns();
    showSortIndicator();
    DBGridBaseDB->setAcceptDrops(m_mainImport ? m_mainImport->isEnabled() : m_mode == Mode::Import);
    if (m_model->rowCount() > 0)
        selectRow(0);
}

void TfrmDataimporter::hideEvent(QHideEvent* e)
{
    TfrmQuorvaneBaseForm::hideEvent(e);
    ActionDispatcher::Run(MyStB, [this] {
        m_dm.TableQuorvaneBaseDB->SetFilter(QString());
        // Done in any mode: view and edit had disabled and hidden the main window's action, and
        // for import this changes nothing.
        if (m_mainImport) {
            m_mainImport->setEnabled(true);
            m_mainImport->setVisible(true);
        }
        ActImportFile->setEnabled(true);
        ActImportFile->setVisible(true);
        emit ClearRootTypes();
        if (m_mainWindow && m_mainWasMinimized) {
            m_mainWindow->showNormal();
            m_mainWasMinimized = false;
        }
    });
}

void TfrmDataimporter::closeEvent(QCloseEvent* e)
{
    // IndexesPendingChanged enables this action exactly while indexes are pending, so its state
    // serves as the flag. The rebuild runs before the base class handles the close.
    if (ActBuildIndices->isEnabled())
        ActBuildIndices->trigger();
    TfrmQuorvaneBaseForm::closeEvent(e);
}

void TfrmDataimporter::resizeEvent(QResizeEvent* e)
{
    TfrmQuorvaneBaseForm::resizeEvent(e);
    // Must precede fitColumns: the fitting takes up the remaining width, after which there would
    // be no spare left to share.
    shareWidthWithTargetName();
    fitColumns();
}

void TfrmDataimporter::shareWidthWithTargetName()
{
    // The width the window gained or lost goes half to the target name, half (through the
    // fitting) to the description; the name gives back no more than it was given.
    if (!m_model || !m_widthsApplied)
        return;
    const int name = m_model->columnIndex(L(Target_Name));
    const int descr = m_model->columnIndex(L(Target_Descr));
    if (name < 0 || descr < 0 || DBGridBaseDB->isColumnHidden(name) || DBGridBaseDB->isColumnHidden(descr))
        return;
    const QHeaderView* header = DBGridBaseDB->horizontalHeader();
    int total = 0;
    for (int i = 0; i < header->count(); ++i)
        if (!header->isSectionHidden(i))
            total += header->sectionSize(i);
    // Negative when the window became narrower. One pixel of the viewport is left out of the sum.
    const int spare = DBGridBaseDB->viewport()->width() - 1 - total;
    const int size = header->sectionSize(name);
    const int least = qMin(size, designWidth(Target_Name));
    // With 100 spare a name of 116 grows to 166. With -200 spare it would go from 166 to 66 but
    // stops at its design width of 116. A name the user made narrower than that is not shrunk
    // further, as least is then its present size.
    const int wanted = qMax(least, size + spare / 2);
    if (wanted != size)
        DBGridBaseDB->setColumnWidth(name, wanted);
}

int TfrmDataimporter::designWidth(const char* field) const
{
    // An average character width of 9 gives a scale of 2, so 116 becomes 232. Smaller fonts never
    // shrink the widths, because the scale is at least 1.
    const double scale = qMax(1.0, DBGridBaseDB->fontMetrics().averageCharWidth() / WidthFontUnit);
    for (const GridColumn& c : kColumns)
        if (qstrcmp(c.field, field) == 0)
            return int(c.width * scale);
    return 0;
}

void TfrmDataimporter::fitColumns()
{
    FitGridColumns(DBGridBaseDB);
}

void TfrmDataimporter::arrangeColumns()
{
    if (!m_model || DBGridBaseDB->SourceModel() != m_model || m_model->columnCount() == 0)
        return;
    QHeaderView* header = DBGridBaseDB->horizontalHeader();
    // Hiding is applied once. Later calls restore the order but leave the columns the user has
    // hidden or shown as they are.
    const bool first = !m_columnsArranged;
    const double scale = qMax(1.0, DBGridBaseDB->fontMetrics().averageCharWidth() / WidthFontUnit);
    int position = 0;
    for (const GridColumn& c : kColumns) {
        const int logical = m_model->columnIndex(L(c.field));
        if (logical < 0)
            continue;
        // Places fill from the left, so a section moved later cannot disturb those already set. A
        // field the model lacks was skipped above and uses up no place.
        header->moveSection(header->visualIndex(logical), position++);
        if (first)
            DBGridBaseDB->setColumnHidden(logical, c.width == 0);
        if (m_applyWidths && c.width > 0)
            DBGridBaseDB->setColumnWidth(logical, int(c.width * scale));
    }
    if (first) {
        // Whatever the model has beyond kColumns now stands behind the placed columns and is
        // hidden.
        for (int i = position; i < header->count(); ++i)
            DBGridBaseDB->setColumnHidden(header->logicalIndex(i), true);
    }
    // Not reached when the model is missing or has no columns, so the first arrangement is then
    // made up for on a later call.
    m_columnsArranged = true;
    m_applyWidths = false;
}

// ---- Filters, locate, sorting -----------------------------------------------------------------

int TfrmDataimporter::currentRow() const
{
    const QModelIndex i = DBGridBaseDB->CurrentSourceIndex();
    return i.isValid() ? i.row() : -1;
}

void TfrmDataimporter::selectRow(int row)
{
    // Callers rely on this check: they pass on -1 from a failed key lookup, which leaves the
    // current row as it was.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex current = DBGridBaseDB->CurrentSourceIndex();
    int column = current.isValid() ? current.column() : DBGridBaseDB->horizontalHeader()->logicalIndex(0);
    // A hidden cell cannot show the cursor, so the row is marked in the source name column
    // instead.
    if (DBGridBaseDB->isColumnHidden(column))
        column = m_model->columnIndex(L(Source_Name));
    const QModelIndex index = m_model->index(row, column);
    DBGridBaseDB->SetCurrentSourceIndex(index);
}

QString TfrmDataimporter::CurrentValue(const QString& field) const
{
    const int row = currentRow();
    return row < 0 ? QString() : m_model->value(row, field).toString();
}

QVariant TfrmDataimporter::currentAutoKey() const
{
    const int row = currentRow();
    return row < 0 ? QVariant() : m_model->value(row, L(AutoKey));
}

int TfrmDataimporter::rowOfAutoKey(const QVariant& autoKey) const
{
    // Two steps: the AutoKey is turned into the key of the model's present order, then that key
    // into a row number. The result is -1 when no such row is found.
    const QVariantList key = m_queries->KeyOfAutoKey(autoKey, m_model->keyColumns());
    return key.isEmpty() ? -1 : m_model->rowOfKey(key);
}

void TfrmDataimporter::Filter()
{
    CursorScope busy(ScreenCursor(2));
    ContentQueries::FilterChoice choice;
    auto byCode = [](TIncCombo* combo, std::optional<int>& code) {
        // Position 0 is the "." entry and -1 means no selection; both leave the optional empty, so
        // that field does not limit the rows.
        if (combo->SelectedPosition() > 0)
            code = combo->SecondInd().toInt();
    };
    byCode(IncCBaseType, choice.sourceType);
    byCode(IncCRelationsL, choice.relation);
    byCode(IncCTargetType, choice.targetType);
    // The row and its names are read before ApplyFilter, since afterwards the same row number may
    // stand for another relation.
    const int row = currentRow();
    auto byName = [&](QAction* action, const char* column, std::optional<QString>& name) {
        if (action->isChecked() && row >= 0)
            name = m_model->value(row, L(column)).toString();
    };
    byName(ActFilterBase, Source_Name, choice.sourceName);
    byName(ActFilterTarget, Target_Name, choice.targetName);
    m_queries->ApplyFilter(choice);
    // Copying is offered only while the filtered rows fit the configured clipboard limit.
    ActCopy->setEnabled(m_model->rowCount() <= Configuration::Current().MaxRowsToClipBoard);
    if (m_model->rowCount() > 0)
        selectRow(0);
}

void TfrmDataimporter::Locate(const QString& text)
{
    MyStB->ClearMessages();
    const QString wanted = TrimSet(text);
    if (wanted.isEmpty() || !m_model)
        return;
    const QVariantList key =
        m_queries->LocateKey(wanted, SpeedButtonLocate->isChecked(), m_model->keyColumns());
    if (key.isEmpty()) {
        MyStB->ShowError(QStringLiteral("Searched item not found"), false);
        return;
    }
    selectRow(m_model->rowOfKey(key));
}

void TfrmDataimporter::SortByField(const QString& field)
{
    // Also where nothing changes: the title row moved its indicator on the click already.
    const auto indicator = qScopeGuard([this] { showSortIndicator(); });
    if (m_importer->IndexesPending() || field.isEmpty())
        return;
    const QString index = ContentQueries::IndexForField(field);
    if (index.isEmpty())
        return;
    // Taken in the old order, so that the cursor can follow its relation to the row it has in the
    // new one.
    const QVariant key = currentAutoKey();
    m_dm.TableQuorvaneBaseDB->SetIndexName(index);
    m_model->setIndexName(index);
    selectRow(rowOfAutoKey(key));
}

void TfrmDataimporter::showSortIndicator()
{
    // The indicator stands on the first shown column sorted by the order's index; none while
    // the rows are in no index's order.
    QHeaderView* header = DBGridBaseDB->horizontalHeader();
    const QString index = m_dm.TableQuorvaneBaseDB->IndexName();
    int section = -1;
    // A field without an index yields an empty text, which cannot match because the order's index
    // name is not empty here. The scan goes by display position and ends at the first match.
    if (!index.isEmpty() && !m_importer->IndexesPending())
        for (int v = 0; v < header->count() && section < 0; ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical) &&
                ContentQueries::IndexForField(m_model->columnNames().value(logical))
                        .compare(index, Qt::CaseInsensitive) == 0)
                section = logical;
        }
    header->setSortIndicatorShown(section >= 0);
    // Section -1 takes the indicator away from every column.
    header->setSortIndicator(section, Qt::AscendingOrder);
}

// ---- Columns ---------------------------------------------------------------------------------

QStringList TfrmDataimporter::VisibleFields() const
{
    QStringList fields;
    const QHeaderView* header = DBGridBaseDB->horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            fields.append(m_model->columnNames().value(logical));
    }
    return fields;
}

int TfrmDataimporter::VisualColumnOf(const QString& field) const
{
    const int logical = m_model->columnIndex(field);
    return logical < 0 ? -1 : DBGridBaseDB->horizontalHeader()->visualIndex(logical);
}

void TfrmDataimporter::SelectColumn(const QString& field)
{
    const int logical = m_model->columnIndex(field);
    // Without a current row the first one is used.
    const int row = qMax(0, currentRow());
    if (logical >= 0 && m_model->rowCount() > 0)
        DBGridBaseDB->SetCurrentSourceIndex(m_model->index(row, logical));
}

void TfrmDataimporter::HideColumnUnderCursor()
{
    const QModelIndex current = DBGridBaseDB->CurrentSourceIndex();
    if (current.isValid() && !DBGridBaseDB->isColumnHidden(current.column())) {
        DBGridBaseDB->setColumnHidden(current.column(), true);
        // The cursor moves to the next visible column, as a grid does.
        const QHeaderView* header = DBGridBaseDB->horizontalHeader();
        // The cursor steps through the visible columns until it reaches one at or beyond the
        // hidden place. With A, B, C, D and C hidden it ends on D; if the last column was hidden,
        // it ends on the last one still visible.
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical)) {
                DBGridBaseDB->SetCurrentSourceIndex(m_model->index(current.row(), logical));
                if (v >= header->visualIndex(current.column()))
                    break;
            }
        }
    }
    fitColumns();
}

void TfrmDataimporter::UnHideColumn()
{
    const QModelIndex current = DBGridBaseDB->CurrentSourceIndex();
    if (current.isValid()) {
        const QHeaderView* header = DBGridBaseDB->horizontalHeader();
        const int s = header->visualIndex(current.column());
        const int count = header->count();
        // The left neighbour goes first. With the cursor at place 3 and places 2 and 4 hidden, one
        // call shows 2 and the next shows 4.
        if (s > 0 && s < count && header->isSectionHidden(header->logicalIndex(s - 1)))
            DBGridBaseDB->setColumnHidden(header->logicalIndex(s - 1), false);
        else if (s > 0 && s < count - 1)
            DBGridBaseDB->setColumnHidden(header->logicalIndex(s + 1), false);
    }
    fitColumns();
}

void TfrmDataimporter::moveRows(int delta)
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    // From row 5 of 8 a delta of 10 ends on row 7, the last. Without a current row the count
    // starts at 0.
    selectRow(qBound(0, qMax(0, currentRow()) + delta, m_model->rowCount() - 1));
}

// ---- Navigator ---------------------------------------------------------------------------------

void TfrmDataimporter::navigatorAction(int button)
{
    if (button == TDBNavigator::Delete) {
        if (!DBGridBaseDB->selectionModel())
            return;
        QList<int> rows = DBGridBaseDB->SelectedSourceRows();
        if (rows.isEmpty() && m_mode == Mode::Import) {
            // Cells are selected one by one in import mode: their rows count.
            for (const QModelIndex& i : DBGridBaseDB->SelectedSourceIndexes())
                if (!rows.contains(i.row()))
                    rows.append(i.row());
        }
        if (rows.isEmpty())
            return;
        if (Dialogs::Current().Message(
                QStringLiteral("Do you really want to delete %1 records").arg(rows.size()), MsgIcon::Warning,
                MsgButton::Ok | MsgButton::Cancel) != MsgButton::Ok)
            return;
        deleteRows(rows);
        throw ESilentAbort();
    }
    if (button == TDBNavigator::Insert) {
        if (ShowNewRelation)
            ShowNewRelation();
        throw ESilentAbort();
    }
}

void TfrmDataimporter::deleteRows(const QList<int>& rows)
{
    QVariantList keys;
    // The keys are collected before anything is deleted, because row numbers shift with the first
    // row that goes.
    for (int row : rows)
        keys.append(m_model->value(row, L(AutoKey)));
    // The smallest row, as the selection need not be in order. After deleting 7, 3 and 5 the
    // cursor stands on row 3, or on the last row if fewer remain.
    const int first = rows.isEmpty() ? 0 : *std::min_element(rows.begin(), rows.end());
    try {
        m_queries->DeleteRows(keys);
    } catch (...) {
        // The deletion may have got part of the way, so the grid is read again before the error
        // goes on to the caller.
        m_model->refresh();
        throw;
    }
    m_model->refresh();
    if (m_model->rowCount() > 0)
        selectRow(qMin(first, m_model->rowCount() - 1));
}

// ---- Other actions -------------------------------------------------------------------------------

void TfrmDataimporter::BuildIndices()
{
    CursorScope wait(Qt::WaitCursor);
    m_importer->RebuildIndices();
}

void TfrmDataimporter::AddRowToRoot()
{
    if (!AddRootFromRelationQuery)
        return;
    Query& q = m_queries->OpenRelationRow(currentAutoKey());
    // Announced before the callback runs, so that the stale type list is gone by the time the new
    // root is set.
    emit ClearRootTypes();
    AddRootFromRelationQuery(q);
}

void TfrmDataimporter::PostExportHint()
{
    // Queued, so the box comes up from the event loop once the window has been shown, not before
    // it. With this as context Qt drops the call if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { ShowExportHint(); }, Qt::QueuedConnection);
}

void TfrmDataimporter::ShowExportHint()
{
    MyStB->ClearMessages();
    Dialogs::Current().Message(
        QStringLiteral("Select part of the repository using the list boxes in the \"Filtering\" groupbox and "
                       "then click on\r\n"
                       "\"Export the selected part of the repository\" men\u00fcitem under \"Output\""),
        MsgIcon::Information, MsgButton::Ok);
}

// ---- Import ------------------------------------------------------------------------------------

void TfrmDataimporter::ImportRelationFile(const QString& path)
{
    m_importer->ImportRelationFile(path);
}

void TfrmDataimporter::importChosenFiles()
{
    bool replaceSources = false;
    const QStringList files = TImportDialogs::ChooseRelationFiles(replaceSources);
    if (files.isEmpty())
        return;
    // The flag pointer is never null: SetNetworkWarnedFlag puts the window's own flag in place of
    // a null one.
    TImportDialogs::CheckImportTarget(m_dm.DatabasePath(), *m_networkWarned, *MyStB);
    if (replaceSources) {
        // The chosen files are one run: what any of them holds of a source stays.
        RememberImportedFiles(files);
        m_importer->ReplaceSources = true;
        // The removal comes after the last file: the grid is read again for the rows it took.
        const auto done = qScopeGuard([this] {
            m_importer->ReplaceSources = false;
            m_model->refresh();
        });
        QStringList queued = files;
        m_importer->ImportQueuedFiles(queued);
        return;
    }
    for (const QString& file : files) {
        // Remembered one at a time, so that when an import throws, the files after it are not
        // listed as imported.
        RememberImportedFiles({file});
        ImportRelationFile(file);
    }
}

void TfrmDataimporter::importDroppedFiles(const QStringList& paths)
{
    if (m_mode != Mode::Import)
        return;
    for (const QString& file : DroppedRelationFiles(paths))
        ImportRelationFile(file);
}

void TfrmDataimporter::PostImportPendingFiles()
{
    QMetaObject::invokeMethod(
        this, [this] { ImportPendingFiles(); }, Qt::QueuedConnection);
}

void TfrmDataimporter::ImportPendingFiles()
{
    int queued = 0;
    ActionDispatcher::Run(MyStB, [this, &queued] {
        // Counted before the import, which gets the list itself by reference and may change it.
        queued = int(m_dm.PendingImportFiles.size());
        m_importer->ImportQueuedFiles(m_dm.PendingImportFiles);
    });
    // Stands outside the dispatched part, so that files of a failed run are not imported again by
    // the next one.
    m_dm.PendingImportFiles.clear();
    if (m_importer->CloseWhenDone) {
        // The finishing message has to be a box the user confirms, as the window with its status
        // bar closes right after. The former setting is put back for later messages.
        const bool box = MyStB->UseMessageBox();
        MyStB->SetUseMessageBox(true);
        MyStB->ShowWarning(m_importer->FinishMessage(queued));
        MyStB->SetUseMessageBox(box);
        m_importer->CloseWhenDone = false;
        // Reset only after FinishMessage has been built.
        m_importer->ImportedTotal = 0;
        close();
    }
}

// ---- What the import asks of its window ----------------------------------------------------------

void TfrmDataimporter::IndexesPendingChanged(bool pending)
{
    ActBuildIndices->setEnabled(pending);
    // The name filters and the locate are blocked until the indexes are rebuilt.
    ActFilterBase->setEnabled(!pending);
    ActFilterTarget->setEnabled(!pending);
    EditLocate->setEnabled(!pending);
    SpeedButtonLocate->setEnabled(!pending);
    // The model takes over the order the table has now, and only then can the indicator be matched
    // to it.
    m_model->setIndexName(m_dm.TableQuorvaneBaseDB->IndexName());
    showSortIndicator();
}

void TfrmDataimporter::PlaceProgress()
{
    // The progress window centres itself when it shows: shown first, then placed.
    if (auto* w = dynamic_cast<QWidget*>(&m_progress); w && IncCBaseType->isVisible()) {
        if (!w->isVisible())
            w->show();
        w->move(IncCBaseType->mapToGlobal(QPoint(0, 0)));
    }
}

void TfrmDataimporter::RecordsStarted()
{
    ActStopImport->setVisible(true);
    // Keeps the grid from repainting while records are added. RecordsEnded has to follow, or the
    // grid stays frozen.
    DBGridBaseDB->setUpdatesEnabled(false);
}

void TfrmDataimporter::RecordsEnded()
{
    ActStopImport->setVisible(false);
    DBGridBaseDB->setUpdatesEnabled(true);
    m_model->refresh();
}

void TfrmDataimporter::clearFilterLists()
{
    for (TIncCombo* combo : {IncCBaseType, IncCRelationsL, IncCTargetType}) {
        const QSignalBlocker block(combo);
        combo->ClearAll();
    }
}

void TfrmDataimporter::RefreshFilterLists()
{
    // The file may have brought new types and relations: the grid's names come from the data
    // module's lookups, which know only the codes they read before.
    m_dm.ReloadLookups();
    fillFilterLists();
    m_model->refresh();
}

void TfrmDataimporter::fillFilterLists()
{
    // Read once for both type lists, which therefore offer the same entries.
    const QList<ContentQueries::CodeLabel> types = m_queries->TypeLabels();
    FillFilterList(IncCBaseType, types);
    FillFilterList(IncCRelationsL, m_queries->RelationLabels());
    FillFilterList(IncCTargetType, types);
}
