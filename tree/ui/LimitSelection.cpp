/*
 * Lets the analyst narrow a caller's query to chosen rows in a modal window and reports the
 * outcome as all rows, a set of row keys, or cancel. ChooseRows drives it: PrepareLimit takes the
 * query, SetLimitNameField builds the grid on the query's lazy model, and the modal loop runs
 * until a command calls done() or the window is rejected. m_selection is the shared state: without
 * a value it means no restriction, while an empty set accepts no row. Both commands rewind the
 * query before closing, so the caller can walk it from the first row and ask LimitAccepts about
 * the current one.
 */
#include "tree/ui/LimitSelection.h"

#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"
#include "store/BDE_Data.h"
#include "store/Engine.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "tree/core/ListLocate.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// Fits the columns once the grid has laid out its rows (its row indicator may have grown).
void FitSoon(QTableView* grid)
{
    // Fits at once for the present layout, then again when control is back in the event loop. The
    // grid is the timer's context object, so the second call is dropped if the grid is destroyed
    // first.
    FitGridColumns(grid);
    QTimer::singleShot(0, grid, [grid] { FitGridColumns(grid); });
}

// "Target_Name" -> "Target": the end of the row the name column belongs to.
QString EndOf(const QString& nameField)
{
    // A name without an underscore comes back whole, because section 0 is then the entire text.
    return nameField.section(QLatin1Char('_'), 0, 0);
}
} // namespace

TfrmLimitSelection::TfrmLimitSelection(TDM_BDE& dm, QWidget* parent) : TfrmQuorvaneBaseForm(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmLimitSelection"));
    setWindowTitle(QStringLiteral("Limit selection"));
    setModal(true);
    setToolTip(QStringLiteral(
        "Select entities by clicking. You can use the Ctrl and Shift keys to select multiple entries"));
    resize(440, 480);
    buildControls();
}

TfrmLimitSelection::~TfrmLimitSelection() = default;

void TfrmLimitSelection::buildControls()
{
    // Creates a named action whose handler runs through the dispatcher with this window's status
    // bar. The actions must exist before the buttons and the menu below, which take their captions
    // from them and trigger them.
    auto action = [this](const char* name, const QString& caption, std::function<void()> handler) {
        auto* a = new QAction(caption, this);
        a->setObjectName(L(name));
        addAction(a);
        ActionDispatcher::Connect(a, MyStB, std::move(handler));
        return a;
    };
    ActDsplAll = action("ActDsplAll", QStringLiteral("Select all entities"), [this] { ActDsplAllExecute(); });
    ActDsplSelected =
        action("ActDsplSelected", QStringLiteral("Display selected"), [this] { ActDsplSelectedExecute(); });

    auto* content = new QVBoxLayout(ContentWidget());
    content->setContentsMargins(4, 4, 4, 4);
    content->setSpacing(4);

    auto* top = new QHBoxLayout;
    LabelNumOfEntities = new QLabel(QStringLiteral("Number of entities:"), ContentWidget());
    LabelNumOfEntities->setObjectName(QStringLiteral("LabelNumOfEntities"));
    EditNumOfEntities = new QLineEdit(ContentWidget());
    EditNumOfEntities->setObjectName(QStringLiteral("EditNumOfEntities"));
    EditNumOfEntities->setReadOnly(true);
    EditNumOfEntities->setFocusPolicy(Qt::NoFocus);
    // Wide enough for a ten-digit count, so the search field gets the remaining width.
    EditNumOfEntities->setMaximumWidth(
        EditNumOfEntities->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
    LabelSearch = new QLabel(QStringLiteral("Enter search text =>"), ContentWidget());
    LabelSearch->setObjectName(QStringLiteral("LabelSearch"));
    EditSearch = new QLineEdit(ContentWidget());
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setToolTip(QStringLiteral("Enter search text here"));
    top->addWidget(LabelNumOfEntities);
    top->addWidget(EditNumOfEntities);
    top->addSpacing(8);
    top->addWidget(LabelSearch);
    top->addWidget(EditSearch, 1);
    content->addLayout(top);

    DBGridLimitSelection = new TDBGridWithDrag(ContentWidget());
    DBGridLimitSelection->setObjectName(QStringLiteral("DBGridLimitSelection"));
    DBGridLimitSelection->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridLimitSelection->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGridLimitSelection->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Reuses the window's own tip, so the constructor has to set that before it calls
    // buildControls.
    DBGridLimitSelection->setToolTip(toolTip());
    DBGridLimitSelection->verticalHeader()->setDefaultSectionSize(
        DBGridLimitSelection->fontMetrics().height() + 6);
    DBGridLimitSelection->verticalHeader()->setMinimumWidth(12);
    DBGridLimitSelection->setContextMenuPolicy(Qt::CustomContextMenu);
    DBNavigatorLimitSelection = new TDBNavigator(DBGridLimitSelection, ContentWidget());
    DBNavigatorLimitSelection->setObjectName(QStringLiteral("DBNavigatorLimitSelection"));
    using B = TDBNavigator::Button;
    DBNavigatorLimitSelection->SetVisibleButtons({B::First, B::Prior, B::Next, B::Last});
    // The navigator moves the current row and leaves the marks alone.
    DBNavigatorLimitSelection->BeforeAction = [this](TDBNavigator::Button b) {
        const int row = currentRow();
        const int last = m_model ? m_model->rowCount() - 1 : -1;
        switch (b) {
        case B::First:
            moveCurrent(0);
            break;
        case B::Prior:
            moveCurrent(row - 1);
            break;
        case B::Next:
            moveCurrent(row + 1);
            break;
        case B::Last:
            moveCurrent(last);
            break;
        default:
            return;
        }
        throw ESilentAbort();
    };
    content->addWidget(DBNavigatorLimitSelection);
    content->addWidget(DBGridLimitSelection, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto button = [this, bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, ContentWidget());
        b->setObjectName(L(name));
        // In a dialog, Enter would otherwise press an auto-default button, so Enter in the search
        // field could close the window.
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    BitBtnDsplSelected = button("BitBtnDsplSelected", ActDsplSelected->text());
    BitBtnDsplAll = button("BitBtnDsplAll", ActDsplAll->text());
    BitBtnCancel = button("BitBtnCancel", QStringLiteral("Cancel"));
    content->addLayout(bottom);
    // Buttons, popup menu and double click all go through the same two actions, so each command
    // has one path with one error report.
    connect(BitBtnDsplSelected, &QPushButton::clicked, ActDsplSelected, &QAction::trigger);
    connect(BitBtnDsplAll, &QPushButton::clicked, ActDsplAll, &QAction::trigger);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    PopupMenuLimit = new QMenu(this);
    PopupMenuLimit->setObjectName(QStringLiteral("PopupMenuLimit"));
    PopupMenuLimit->addActions({ActDsplAll, ActDsplSelected});
    connect(DBGridLimitSelection, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        PopupMenuLimit->popup(DBGridLimitSelection->viewport()->mapToGlobal(p));
    });
    connect(DBGridLimitSelection, &QAbstractItemView::doubleClicked, ActDsplSelected, &QAction::trigger);
    connect(DBGridLimitSelection, &TDBGridWithDrag::OnMouseUp, this,
            [this] { FitSoon(DBGridLimitSelection); });
    connect(EditSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        ActionDispatcher::Run(MyStB, [this, text] { EditSearchChange(text); });
    });
}

// ---- Operations --------------------------------------------------------------------------------

TLimitChooser::Choice TfrmLimitSelection::ChooseRows(Query& rows, const QString& nameField)
{
    // The query must be set first, because SetLimitNameField returns early without one. A field
    // name left from an earlier call is applied by PrepareLimit and then replaced by the new one.
    PrepareLimit(rows);
    SetLimitNameField(nameField);
    // Without a stored position the window opens where it last stood. A stored position is kept
    // after use and serves later calls until it is replaced or cleared.
    const int result = m_position ? ShowLimitAt(*m_position) : exec();
    switch (result) {
    case LimitAll:
        return {Result::All, {}};
    case LimitSelected:
        return {Result::Selected, m_selection.value_or(QSet<QString>())};
    // Every other dialog result counts as a cancel, including the 0 that reject() gives for Esc or
    // the Cancel button.
    default:
        return {Result::Cancel, {}};
    }
}

void TfrmLimitSelection::PrepareLimit(Query& query)
{
    // Only the address is kept, so the caller's query has to outlive the showing and the
    // LimitAccepts calls that follow it.
    m_query = &query;
    m_selection.reset();
    if (!m_nameField.isEmpty())
        SetLimitNameField(m_nameField);
}

QStringList TfrmLimitSelection::keyColumns() const
{
    // The order the tree reads a group in, made unique by the row key.
    return {EndOf(m_nameField) + QStringLiteral("_Type"), m_nameField, L(Schema::Col::AutoKey)};
}

void TfrmLimitSelection::SetLimitNameField(const QString& name)
{
    // Stored before the model is requested below, since keyColumns() builds the key from this
    // field.
    m_nameField = name;
    m_selection.reset();
    if (!m_query || name.isEmpty())
        return;
    // For "Target_Name" the end is "Target", the lookup column is "l_Target_Type" and its values
    // come from "Target_Type". Any end other than Target, compared without case, gets the Base
    // titles.
    const QString end = EndOf(name);
    const QString typeField = QStringLiteral("l_") + end + QStringLiteral("_Type");
    const bool target = end.compare(QLatin1String("Target"), Qt::CaseInsensitive) == 0;
    LazyTableModel* model = m_query->Model(keyColumns());
    // The query may hand back a model that already has this column from an earlier call, so it is
    // added only when it is absent.
    if (model->columnIndex(typeField) < 0)
        model->addLookupColumn(typeField,
                               target ? QStringLiteral("Target Type") : QStringLiteral("Base Type"),
                               end + QStringLiteral("_Type"),
                               [this](const QVariant& v) { return m_dm.TypeLongName(v.toInt()); });
    model->setHeaderLabel(name, target ? QStringLiteral("Target Name") : QStringLiteral("Base Name"));
    // With an unchanged model the grid and the connection stay as they are; connecting again would
    // arrange the columns twice per reset. When the model changes, the old one must no longer
    // trigger this window.
    if (model != m_model) {
        if (m_model)
            disconnect(m_model, &QAbstractItemModel::modelReset, this, nullptr);
        m_model = model;
        DBGridLimitSelection->setModel(model);
        connect(model, &QAbstractItemModel::modelReset, this,
                [this] { ActionDispatcher::Run(nullptr, [this] { arrangeColumns(); }); });
    }
    arrangeColumns();
}

void TfrmLimitSelection::arrangeColumns()
{
    if (!m_model)
        return;
    const QString typeField = QStringLiteral("l_") + EndOf(m_nameField) + QStringLiteral("_Type");
    const QStringList shown{typeField, m_nameField};
    const QStringList names = m_model->columnNames();
    // Hides every column except the type's long name and the entity name, so the key and any other
    // fields stay readable through the model without being displayed.
    for (int c = 0; c < names.size(); ++c)
        DBGridLimitSelection->setColumnHidden(c, !shown.contains(names[c], Qt::CaseInsensitive));
    QHeaderView* header = DBGridLimitSelection->horizontalHeader();
    // Positions are filled from the left, type first and name second. Moving a later section to
    // position 1 leaves position 0 untouched, and a column the model lacks is skipped.
    for (int v = 0; v < shown.size(); ++v) {
        const int logical = m_model->columnIndex(shown[v]);
        if (logical >= 0)
            header->moveSection(header->visualIndex(logical), v);
    }
    const int typeColumn = m_model->columnIndex(typeField);
    if (typeColumn >= 0) {
        // Titles may be drawn bold.
        QFont titleFont = header->font();
        titleFont.setBold(true);
        const QString title = m_model->headerData(typeColumn, Qt::Horizontal).toString();
        // Takes the larger of the bold title plus 8 pixels and sixteen average characters. With a
        // title of 90 pixels and an average of 7, that is the larger of 98 and 112, so 112.
        DBGridLimitSelection->setColumnWidth(
            typeColumn, qMax(TextWidth(title, titleFont) + 8,
                             DBGridLimitSelection->fontMetrics().averageCharWidth() * 16));
    }
    FitSoon(DBGridLimitSelection);
}

int TfrmLimitSelection::ShowLimitAt(const QPoint& screenPoint)
{
    move(screenPoint);
    return exec();
}

bool TfrmLimitSelection::LimitAccepts()
{
    // A missing query is treated like the end of the rows. Reaching the end also drops the set, so
    // a walk that starts afterwards is unrestricted unless a new selection is made.
    if (!m_query || m_query->Eof()) {
        m_selection.reset();
        return false;
    }
    if (!m_selection)
        return true;
    // Keys are compared as text, the form in which ActDsplSelectedExecute collects them. With the
    // set {"17", "42"}, a row keyed 42 is accepted and one keyed 18 is refused.
    return m_selection->contains(m_query->AsString(L(Schema::Col::AutoKey)));
}

// ---- Showing -----------------------------------------------------------------------------------

void TfrmLimitSelection::showEvent(QShowEvent* e)
{
    TfrmQuorvaneBaseForm::showEvent(e);
    ActionDispatcher::Run(MyStB, [this] { formShow(); });
    // Placed at the mouse, which may be near the screen's edge.
    KeepOnWorkArea(this);
}

void TfrmLimitSelection::formShow()
{
    arrangeColumns(); // the widths from before the grid had its size
    EditNumOfEntities->setText(QString::number(m_query ? m_query->RecordCount() : 0));
    {
        // Clearing would emit textChanged and start a search in the middle of the setup; formShow
        // sets the row itself below.
        const QSignalBlocker block(EditSearch);
        EditSearch->clear();
    }
    EditSearch->setFocus();
    // Marks from an earlier showing must not count as a choice now. There is no selection model to
    // clear until the grid has a model.
    if (QItemSelectionModel* marks = DBGridLimitSelection->selectionModel())
        marks->clearSelection();
    // Makes the first row current without marking it, so "Display selected" pressed straight away
    // takes just that row.
    moveCurrent(0);
}

void TfrmLimitSelection::resizeEvent(QResizeEvent* e)
{
    TfrmQuorvaneBaseForm::resizeEvent(e);
    FitSoon(DBGridLimitSelection);
}

void TfrmLimitSelection::keyPressEvent(QKeyEvent* e)
{
    // Only a plain Esc is handled here; Esc with a modifier goes to the base class like other
    // keys.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    TfrmQuorvaneBaseForm::keyPressEvent(e);
}

bool TfrmLimitSelection::eventFilter(QObject* watched, QEvent* e)
{
    // Wherever the pointer is in the window, the wheel moves the list (the window sees every
    // event before its controls).
    if (e->type() == QEvent::Wheel) {
        auto* w = qobject_cast<QWidget*>(watched);
        const int dy = static_cast<QWheelEvent*>(e)->angleDelta().y();
        // Wheel events of other windows and purely horizontal ones, where dy is 0, pass on to the
        // base class.
        if (w && w->window() == this && dy != 0) {
            // One event moves a fixed number of rows, whatever its angle. With a setting of 3 and
            // row 10 current, turning the wheel up leads to row 7 and turning it down to row 13.
            const int rows = Configuration::Current().MouseWheelMult;
            // A failing read is reported here, not thrown through the event's delivery.
            ActionDispatcher::Run(nullptr, [this, dy, rows] { moveRows(dy > 0 ? -rows : rows); });
            e->accept();
            return true;
        }
    }
    return TfrmQuorvaneBaseForm::eventFilter(watched, e);
}

// ---- Rows --------------------------------------------------------------------------------------

int TfrmLimitSelection::currentRow() const
{
    return DBGridLimitSelection->CurrentSourceRow();
}

void TfrmLimitSelection::moveCurrent(int row, QItemSelectionModel::SelectionFlags marks)
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    // Callers may pass any number: in a list of 50 rows, -4 becomes 0 and 60 becomes 49. The empty
    // list has to be ruled out first, because its upper bound would be -1.
    row = qBound(0, row, m_model->rowCount() - 1);
    // Uses the column displayed first, because arrangeColumns moves sections and logical column 0
    // may be hidden.
    const QModelIndex index = m_model->index(row, DBGridLimitSelection->horizontalHeader()->logicalIndex(0));
    DBGridLimitSelection->SetCurrentSourceIndex(index, marks);
}

void TfrmLimitSelection::moveRows(int delta)
{
    if (!m_model || m_model->rowCount() == 0)
        return;
    // With no current row the step counts from row 0, so the result does not depend on the
    // negative "no row" value.
    moveCurrent(qMax(0, currentRow()) + delta);
}

void TfrmLimitSelection::goFirst()
{
    // Skips the rewind when the query already stands on record 0, which saves reading the rows
    // again.
    if (m_query && m_query->Active() && m_query->RecNo() != 0)
        m_query->First();
}

void TfrmLimitSelection::EditSearchChange(const QString& text)
{
    MyStB->ClearMessages();
    const QString wanted = TrimSet(text);
    if (!m_query || !m_model || m_model->rowCount() == 0)
        return;
    // Every row begins with nothing: an emptied field goes back to the first row.
    const QVariantList key =
        wanted.isEmpty() ? QVariantList() : LocateListRow(*m_query, m_nameField, wanted, keyColumns());
    // Three cases: empty text means row 0, an empty key means nothing was found (-1), and
    // otherwise the key is turned into its row. That works only because LocateListRow got the same
    // key columns as the model.
    const int row = wanted.isEmpty() ? 0 : key.isEmpty() ? -1 : m_model->rowOfKey(key);
    if (row < 0) {
        // The list keeps its place; the message ends the search.
        MyStB->ShowError(QStringLiteral("Searched item not found"), false);
        return;
    }
    // The row found is shown selected, as a click on it selects it.
    moveCurrent(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// ---- Commands ----------------------------------------------------------------------------------

void TfrmLimitSelection::ActDsplAllExecute()
{
    m_selection.reset();
    const int count = m_query ? m_query->RecordCount() : 0;
    // The question comes only above the limit: with a limit of 500, a count of 500 closes at once
    // and 501 asks. Any answer but All leaves the window open.
    if (count > Configuration::Current().TooManyRelations) {
        const QString text =
            QStringLiteral("The number of relations for the selected base is rather big(%1).").arg(count) +
            QStringLiteral("\r\n") +
            QStringLiteral("Consider selecting fewer relations and reply with Cancel or ") +
            QStringLiteral("\r\n") + QStringLiteral("click All to show all available relations.");
        if (Dialogs::Current().Message(text, MsgIcon::Warning, MsgButton::Cancel | MsgButton::All) !=
            MsgButton::All)
            return;
    }
    // After the question: going to the first row reads the rows again.
    goFirst();
    done(LimitAll);
}

void TfrmLimitSelection::ActDsplSelectedExecute()
{
    if (!m_model)
        return;
    QSet<QString> keys;
    // A row with several selected cells yields several indexes; the set counts it once.
    QSet<int> rows;
    for (const QModelIndex& i : DBGridLimitSelection->SelectedSourceIndexes())
        rows.insert(i.row());
    // With nothing marked, the current row is the choice. In an empty list there is no current row
    // either, so the key set stays empty and the window still closes as LimitSelected.
    if (rows.isEmpty() && currentRow() >= 0)
        rows.insert(currentRow());
    const QString autoKey = L(Schema::Col::AutoKey);
    for (int r : rows)
        keys.insert(m_model->value(r, autoKey).toString());
    if (keys.size() > Configuration::Current().TooManyRelations) {
        const QString text =
            QStringLiteral("The number of selected relations for the selected base is rather big(%1).")
                .arg(keys.size()) +
            QStringLiteral("\r\n") +
            QStringLiteral("Consider selecting fewer relations and reply with Cancel or ") +
            QStringLiteral("\r\n") + QStringLiteral("click All to show all selected relations.");
        if (Dialogs::Current().Message(text, MsgIcon::Warning, MsgButton::Cancel | MsgButton::All) !=
            MsgButton::All) {
            // No set may remain after a declined question, or LimitAccepts would filter by a
            // choice that was withdrawn.
            m_selection.reset();
            return;
        }
    }
    // The keys are already copied as text here, so they remain valid when the rewind below reads
    // the rows again.
    m_selection = keys;
    // Only now: going to the first row reads the rows again, and a declined question keeps the marks.
    goFirst();
    done(LimitSelected);
}
