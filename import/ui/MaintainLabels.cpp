/*
 * Runs the modal window in which type and relation labels are edited, one tab with grid and
 * navigator for each of the two tables. Each table's LazyTableModel is wrapped in a NewRowModel
 * that can hold one unsaved row on top, and the grid shows the wrapper, so a row number has to be
 * translated before it is used on the table's model. Showing the window opens both tables and
 * refreshes them; hiding it drops unsaved rows and closes them again. Posting, deleting, clearing,
 * importing and exporting go through m_labels, with a Page value selecting the table.
 */
#include "import/ui/MaintainLabels.h"

#include "base/QuorvaneErrors.h"

#include "base/Settings.h"
#include "import/ui/ImportDialogs.h"
#include "import/ui/NewRowModel.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
using Page = LabelMaintenance::Page;

// Column widths are given for a small font and grow with the grid's average character width.
double WidthScale(const QWidget* grid)
{
    // An average character of 9 pixels gives 9 / 4.5 = 2, so a width of 70 becomes 140. At 4
    // pixels the quotient would be about 0.89, and qMax holds it at 1 so that columns do not start
    // narrower than listed.
    return qMax(1.0, grid->fontMetrics().averageCharWidth() / 4.5);
}

// The layer flags are picked from "0" and "1".
class PickListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The combo is not editable, so nothing but the two listed values can be entered. The other
    // two overrides cast the editor back to QComboBox and depend on the type created here.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new QComboBox(parent);
        combo->addItems({QStringLiteral("0"), QStringLiteral("1")});
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Everything except 1 is shown as 0, an empty value included, because toInt gives 0 for
        // it.
        static_cast<QComboBox*>(editor)->setCurrentIndex(index.data(Qt::EditRole).toInt() == 1 ? 1 : 0);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // Stores the position in the list, which equals the number shown only because "0" is
        // listed before "1". Reordering the items would store the wrong flags.
        model->setData(index, static_cast<QComboBox*>(editor)->currentIndex());
    }
};
} // namespace

// Builds and connects the controls but opens no table; that is left to formShow. The grids and
// navigators are made before the models are fetched, because the connections at the end need both
// sides.
TfrmMaintainLabels::TfrmMaintainLabels(TDM_BDE& dm, QWidget* parent)
    : TfrmQuorvaneBaseForm(parent), m_dm(dm), m_labels(dm)
{
    setObjectName(QStringLiteral("frmMaintainLabels"));
    setWindowTitle(QStringLiteral("Maintain realations/types codes"));
    setModal(true);
    setProperty("HelpContext", 70);
    resize(560, 420);
    SetBoundsSetting(QString::fromLatin1(Setting::MaintainLabelsBounds));

    ActApply =
        makeAction("ActApply", QStringLiteral("Apply changes to database"), [this] { ActApplyExecute(); });
    // CurrentPage is asked when the action runs, so import, clear and export work on the tab that
    // is in front at that moment.
    ActImportLabelFile = makeAction("ActImportLabelFile", QStringLiteral("Import label table"), [this] {
        const QString file = TImportDialogs::ChooseLabelFileToImport();
        if (!file.isEmpty())
            ImportLabelFile(file);
    });
    ActClearTable = makeAction("ActClearTable", QStringLiteral("Clear table contents"), [this] {
        m_labels.ClearTable(CurrentPage());
        modelOf(CurrentPage())->refresh();
    });
    ActExportLabelFile = makeAction("ActExportLabelFile", QStringLiteral("Export label table"), [this] {
        LabelMaintenance::FileForm form = LabelMaintenance::FileForm::Csv;
        const QString file = TImportDialogs::ChooseLabelFileToExport(form);
        if (!file.isEmpty())
            m_labels.ExportLabelFile(file, CurrentPage(), form);
    });

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->addMenu(QStringLiteral("File"))
        ->addActions({ActApply, ActImportLabelFile, ActClearTable, ActExportLabelFile});
    MainLayout()->setMenuBar(MainMenu);
    PopupMenu = new QMenu(this);
    PopupMenu->addActions({ActApply, ActImportLabelFile, ActClearTable, ActExportLabelFile});

    auto* content = new QVBoxLayout(ContentWidget());
    content->setContentsMargins(4, 4, 4, 4);
    PageControl1 = new QTabWidget(ContentWidget());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheetObjects = new QWidget;
    TabSheetObjects->setObjectName(QStringLiteral("TabSheetObjects"));
    TabSheetRelations = new QWidget;
    TabSheetRelations->setObjectName(QStringLiteral("TabSheetRelations"));
    PageControl1->addTab(TabSheetObjects, QStringLiteral("Available object types"));
    PageControl1->addTab(TabSheetRelations, QStringLiteral("Available relations"));
    content->addWidget(PageControl1, 1);
    // makeGrid returns the grid and fills in the navigator member through its reference parameter.
    DBGridTypes = makeGrid(TabSheetObjects, "DBGridTypes", DBNavigatorTypes, "DBNavigatorTypes");
    DBGridRelations =
        makeGrid(TabSheetRelations, "DBGridRelations", DBNavigatorRelations, "DBNavigatorRelations");

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto button = [this, bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, ContentWidget());
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter pressed in a
        // grid could then click one of them, such as Cancel, and close the window.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    ButtonCancel = button("ButtonCancel", QStringLiteral("Cancel"));
    ButtonApply = button("ButtonApply", QStringLiteral("Apply"));
    ButtonOK = button("ButtonOK", QStringLiteral("OK"));
    content->addLayout(bottom);
    // Cancel only closes the window; nothing here takes back what has already been stored. A new
    // row not yet posted is dropped by hideEvent.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ButtonApply, &QPushButton::clicked, ActApply, &QAction::trigger);
    // The window is accepted only when Run returns true for the apply; otherwise it stays open.
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        if (ActionDispatcher::Run(MyStB, [this] { ActApplyExecute(); }))
            accept();
    });

    m_types = m_dm.TablType_Code->Model();
    m_relations = m_dm.TableRelation_Code->Model();
    m_typesView = new NewRowModel(*m_types, this);
    m_relationsView = new NewRowModel(*m_relations, this);
    DBGridTypes->setModel(m_typesView);
    DBGridRelations->setModel(m_relationsView);
    // Titles, picklists and hidden columns are set again after each reset, whoever caused it.
    // Widths are touched only while m_applyWidths is on.
    connect(m_types, &QAbstractItemModel::modelReset, this,
            [this] { ActionDispatcher::Run(nullptr, [this] { setUpTypesGrid(); }); });
    connect(m_relations, &QAbstractItemModel::modelReset, this,
            [this] { ActionDispatcher::Run(nullptr, [this] { setUpRelationsGrid(); }); });
    // An edit the store refuses (a short name given twice): the row keeps its stored value.
    for (LazyTableModel* model : {m_types, m_relations})
        connect(model, &LazyTableModel::editFailed, this, [this](const QString& message) {
            // The edit is an operation of its own: its message stands alone.
            MyStB->ClearMessages();
            MyStB->ShowError(message, true);
        });
    // Each navigator is bound to its own page by value, so its callbacks reach the right table
    // without asking which tab is in front.
    for (Page page : {Page::Types, Page::Relations}) {
        TDBNavigator* nav = page == Page::Types ? DBNavigatorTypes : DBNavigatorRelations;
        nav->InsertRow = [this, page] { insertRow(page); };
        nav->DeleteRow = [this, page](int row) { deleteRow(page, row); };
        nav->RefreshRows = [this, page] { modelOf(page)->refresh(); };
        // After the navigator's own post and cancel, which close an open editor.
        connect(nav, &TDBNavigator::Clicked, this, [this, page](TDBNavigator::Button b) {
            if (b == TDBNavigator::Post)
                postNewRow(page);
            else if (b == TDBNavigator::Cancel)
                viewOf(page)->DropNewRow();
        });
        // Moving to another row posts the new row, as a data grid does.
        connect(gridOf(page)->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, page](const QModelIndex& shown, const QModelIndex& shownBefore) {
                    NewRowModel* view = viewOf(page);
                    // The grid's indexes are translated to those of the NewRowModel, where row 0
                    // is the unsaved row as long as HasNewRow holds. Only a move from that row to
                    // another valid row posts it; entering row 0 or losing the current cell does
                    // not.
                    const QModelIndex current = gridOf(page)->ToSource(shown);
                    const QModelIndex previous = gridOf(page)->ToSource(shownBefore);
                    if (!view->HasNewRow() || previous.row() != 0 || !current.isValid() || current.row() == 0)
                        return;
                    // The target row is remembered by key, because posting drops the unsaved row
                    // and refreshes the table, after which the row number may mean another record.
                    // The post itself is queued so that the models do not change while the
                    // selection model is still reporting the move.
                    const QVariantList next = view->Source().keyOfRow(view->SourceRow(current.row()));
                    QMetaObject::invokeMethod(
                        this, [this, page, next] { leaveNewRow(page, next); }, Qt::QueuedConnection);
                });
    }
}

TfrmMaintainLabels::~TfrmMaintainLabels() = default;

QAction* TfrmMaintainLabels::makeAction(const char* name, const QString& caption,
                                        std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    addAction(a);
    ActionDispatcher::Connect(a, MyStB, std::move(handler));
    return a;
}

// Builds the grid first, since the navigator is constructed on it, and hands the navigator back
// through the reference. A mouse release in either grid refits both.
TDBGridWithDrag* TfrmMaintainLabels::makeGrid(QWidget* page, const char* name, TDBNavigator*& navigator,
                                              const char* navName)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* grid = new TDBGridWithDrag(page);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A double click, the edit key or simply typing opens the cell; a single click only selects
    // it.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this, grid](const QPoint& p) { PopupMenu->popup(grid->viewport()->mapToGlobal(p)); });
    connect(grid, &TDBGridWithDrag::OnMouseUp, this, [this] { fitGrids(); });
    layout->addWidget(grid, 1);
    navigator = new TDBNavigator(grid, page);
    navigator->setObjectName(QString::fromLatin1(navName));
    using B = TDBNavigator::Button;
    navigator->SetVisibleButtons(
        {B::First, B::Prior, B::Next, B::Last, B::Insert, B::Delete, B::Edit, B::Post, B::Cancel});
    layout->addWidget(navigator);
    return grid;
}

// Runs after every reset and again from RefreshTables, so each step has to bear repeating without
// piling anything up.
void TfrmMaintainLabels::setUpTypesGrid()
{
    using namespace Schema::Col;
    m_types->setEditable(true);
    const QList<std::pair<const char*, const char*>> titles = {
        {type_short, "Type code"}, {type_long, "Type name"}, {isLayer1, "Analyst"},
        {isLayer2, "Developer"},   {isLayer3, "Tester"},     {isLayer4, "Layer 4"}};
    for (const auto& [column, title] : titles)
        m_types->setHeaderLabel(QString::fromLatin1(column), QString::fromLatin1(title));
    for (const char* flag : {isLayer1, isLayer2, isLayer3, isLayer4}) {
        const int c = m_types->columnIndex(QString::fromLatin1(flag));
        // A delegate is made only for a column that has none yet; otherwise each refresh would
        // leave one more child object on the grid. A negative index means the table has no such
        // column.
        if (c >= 0 && !DBGridTypes->itemDelegateForColumn(c))
            DBGridTypes->setItemDelegateForColumn(c, new PickListDelegate(DBGridTypes));
    }
    const QList<std::pair<const char*, int>> widths = {
        {type_short, 70}, {type_long, 180}, {isLayer1, 70}, {isLayer2, 70}, {isLayer3, 70}};
    for (int c = 0; c < m_types->columnCount(); ++c) {
        const QString name = m_types->columnNames().value(c);
        for (const auto& [column, width] : widths)
            if (m_applyWidths && name.compare(QString::fromLatin1(column), Qt::CaseInsensitive) == 0)
                DBGridTypes->setColumnWidth(c, int(width * WidthScale(DBGridTypes)));
        bool shown = false;
        for (const auto& entry : titles)
            shown = shown || name.compare(QString::fromLatin1(entry.first), Qt::CaseInsensitive) == 0;
        // Columns without a title in the list above are hidden, and so is isLayer4 although it has
        // one. Names are compared without regard to case, so the table's own spelling does not
        // matter.
        DBGridTypes->setColumnHidden(
            c, !shown || name.compare(QString::fromLatin1(isLayer4), Qt::CaseInsensitive) == 0);
    }
}

void TfrmMaintainLabels::setUpRelationsGrid()
{
    using namespace Schema::Col;
    m_relations->setEditable(true);
    // One list sets title, starting width and visibility: a column left out of it is hidden. At a
    // scale of 2 the three widths become 140, 126 and 226.
    const QList<std::tuple<const char*, const char*, int>> titles = {
        {rel_short, "Rel. code", 70}, {rel_long, "Rel. name", 63}, {rev_rel_long, "Reverse rel. name", 113}};
    for (const auto& [column, title, width] : titles)
        m_relations->setHeaderLabel(QString::fromLatin1(column), QString::fromLatin1(title));
    for (int c = 0; c < m_relations->columnCount(); ++c) {
        const QString name = m_relations->columnNames().value(c);
        bool shown = false;
        for (const auto& [column, title, width] : titles) {
            if (name.compare(QString::fromLatin1(column), Qt::CaseInsensitive) == 0) {
                shown = true;
                if (m_applyWidths)
                    DBGridRelations->setColumnWidth(c, int(width * WidthScale(DBGridRelations)));
            }
        }
        DBGridRelations->setColumnHidden(c, !shown);
    }
}

LabelMaintenance::Page TfrmMaintainLabels::CurrentPage() const
{
    // Anything other than the relations tab counts as the types page, so a valid page is returned
    // in every case.
    return PageControl1->currentWidget() == TabSheetRelations ? Page::Relations : Page::Types;
}

void TfrmMaintainLabels::SetCurrentPage(Page page)
{
    PageControl1->setCurrentWidget(page == Page::Relations ? TabSheetRelations : TabSheetObjects);
}

LazyTableModel* TfrmMaintainLabels::modelOf(Page page) const
{
    return page == Page::Types ? m_types : m_relations;
}

// Rows of this view and of modelOf agree only while there is no new row. Use SourceRow and
// RowOfSource to go from one to the other.
NewRowModel* TfrmMaintainLabels::viewOf(Page page) const
{
    return page == Page::Types ? m_typesView : m_relationsView;
}

TDBGridWithDrag* TfrmMaintainLabels::gridOf(Page page) const
{
    return page == Page::Types ? DBGridTypes : DBGridRelations;
}

void TfrmMaintainLabels::showEvent(QShowEvent* e)
{
    TfrmQuorvaneBaseForm::showEvent(e);
    // The tables are opened inside Run because an exception must not leave a Qt event handler.
    ActionDispatcher::Run(MyStB, [this] { formShow(); });
}

// The tables must be open before anything is refreshed, and this happens on every show because
// hideEvent closes them.
void TfrmMaintainLabels::formShow()
{
    MyStB->ClearMessages();
    m_dm.TablType_Code->Open();
    m_dm.TableRelation_Code->Open();
    // The widths are set once the window has its size: fitting a grid narrower than its
    // columns shrinks them.
    m_applyWidths = !m_widthsApplied;
    // From now on m_applyWidths stays off, so the listed widths are set on the first show only.
    // Were it left on, each later reset would overwrite the widths the user has dragged.
    m_widthsApplied = true;
    RefreshTables();
    m_applyWidths = false;
    // Runs on the open tables and may store rows, so both models are read once more afterwards to
    // show them.
    m_labels.AddMissingLabels(MyStB);
    RefreshTables();
}

// The set-up is called directly as well as on a reset, so it also covers a refresh that raises
// none. Fitting comes last because the set-up decides which columns are visible and how wide they
// start.
void TfrmMaintainLabels::RefreshTables()
{
    m_types->refresh();
    m_relations->refresh();
    setUpTypesGrid();
    setUpRelationsGrid();
    fitGrids();
}

void TfrmMaintainLabels::fitGrids()
{
    FitGridColumns(DBGridTypes);
    FitGridColumns(DBGridRelations);
}

void TfrmMaintainLabels::hideEvent(QHideEvent* e)
{
    TfrmQuorvaneBaseForm::hideEvent(e);
    // A new row not posted is dropped with the window, as closing a table cancels an insert.
    m_typesView->DropNewRow();
    // Both unsaved rows go before the tables are closed. ClearRootTypes is emitted after both
    // closes, so an exception from either of them means it is not sent.
    m_relationsView->DropNewRow();
    ActionDispatcher::Run(nullptr, [this] {
        m_dm.TablType_Code->Close();
        m_dm.TableRelation_Code->Close();
        emit ClearRootTypes();
    });
}

void TfrmMaintainLabels::resizeEvent(QResizeEvent* e)
{
    TfrmQuorvaneBaseForm::resizeEvent(e);
    fitGrids();
}

// Serves both the Apply action and OK. A hidden window has its tables closed by hideEvent, so the
// grids are refreshed only while it is visible.
void TfrmMaintainLabels::ActApplyExecute()
{
    m_labels.Apply();
    if (isVisible())
        RefreshTables();
}

void TfrmMaintainLabels::ImportLabelFile(const QString& path)
{
    // The guard refreshes on every way out, so when an import throws halfway the grids still show
    // what was stored up to then.
    const auto refresh = qScopeGuard([this] { RefreshTables(); });
    m_labels.ImportLabelFile(path, CurrentPage(), *MyStB);
}

void TfrmMaintainLabels::insertRow(Page page)
{
    // A new row at the top of the grid, its code cell open for typing; stored when posted.
    NewRowModel* view = viewOf(page);
    view->BeginNewRow(LabelMaintenance::NewRowValues(page));
    TDBGridWithDrag* grid = gridOf(page);
    // The row is counted in the view, where 0 is the new row, while the column number comes from
    // the table's model; this relies on the view keeping the model's column order.
    const QModelIndex first =
        view->index(0, modelOf(page)->columnIndex(QString::fromLatin1(
                           page == Page::Types ? Schema::Col::type_short : Schema::Col::rel_short)));
    // The cell is made current first and then opened. edit wants an index of the grid's own model,
    // hence the translation with FromSource.
    grid->SetCurrentSourceIndex(first);
    grid->edit(grid->FromSource(first));
}

// Stored also covers the case of no new row, so callers need not check first. On NoShortName and
// Refused the new row is kept and the caller decides: the Post button leaves it in place, while
// leaveNewRow and deleteRow drop it on NoShortName. Only EQuorvaneError is turned into a result;
// other exceptions pass to the caller.
TfrmMaintainLabels::PostResult TfrmMaintainLabels::postNewRow(Page page)
{
    NewRowModel* view = viewOf(page);
    if (!view->HasNewRow())
        return PostResult::Stored;
    try {
        if (!m_labels.InsertNewRow(page, view->NewRowValues()))
            return PostResult::NoShortName; // nothing to store yet
    } catch (const EQuorvaneError& e) {
        MyStB->ShowError(e.message(), true);
        return PostResult::Refused;
    }
    // Dropped before the refresh, so the record shows once, as a table row, and not also as the
    // unsaved one.
    view->DropNewRow();
    modelOf(page)->refresh();
    return PostResult::Stored;
}

// Arrives through the event queue, so the new row may have been posted or cancelled in the
// meantime; that is why HasNewRow is asked again.
void TfrmMaintainLabels::leaveNewRow(Page page, const QVariantList& nextKey)
{
    NewRowModel* view = viewOf(page);
    if (!view->HasNewRow())
        return;
    switch (postNewRow(page)) {
    case PostResult::Refused:
        return; // the row stays for the user to mend
    case PostResult::NoShortName:
        view->DropNewRow();
        break;
    case PostResult::Stored:
        break;
    }
    // The row the user moved to is looked up by its key, since the refresh may have renumbered the
    // rows. A negative result leaves the current cell where it is.
    const int row = view->RowOfSource(nextKey.isEmpty() ? -1 : modelOf(page)->rowOfKey(nextKey));
    TDBGridWithDrag* grid = gridOf(page);
    if (row >= 0)
        grid->SetCurrentSourceIndex(view->index(row, qMax(0, grid->CurrentSourceIndex().column())));
}

// row counts in the view, so 0 is the unsaved row only while there is one and an ordinary record
// otherwise. A new row the store refuses does not stop the deletion: it stays in the grid with its
// message shown.
void TfrmMaintainLabels::deleteRow(Page page, int row)
{
    NewRowModel* view = viewOf(page);
    if (view->HasNewRow() && row == 0) {
        view->DropNewRow(); // deleting the new row cancels it
        return;
    }
    LazyTableModel* model = modelOf(page);
    // Read before postNewRow, which may refresh the model and put another record at this row.
    // DeleteRow is given the value of the last key column.
    const QVariant key = model->value(view->SourceRow(row), model->keyColumns().last());
    // The grid has left the new row: it is posted first.
    if (postNewRow(page) == PostResult::NoShortName)
        view->DropNewRow();
    m_labels.DeleteRow(page, key);
    // Needed even when postNewRow has just refreshed, since the row was deleted after that.
    model->refresh();
}
