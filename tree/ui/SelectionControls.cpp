/*
 * Builds the widgets that selection windows share and wires their signals to callbacks supplied by
 * the caller. The functions keep no state of their own: what must survive between events lies in
 * the caller's ComboWatch, which Watch reads and ClearCombo resets. Wheel turns and settled combo
 * changes run their callbacks through ActionDispatcher, as the actions do. SearchRow only finds a
 * row and MoveGrid only goes to one, so a caller joins the two and decides what a failed search
 * does to the grid.
 */
#include "tree/ui/SelectionControls.h"

#include "base/Configuration.h"
#include "base/TextRoutines.h"
#include "store/LazyTableModel.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace SelectionControls {
namespace {
QString L(const char* s)
{
    return QString::fromLatin1(s);
}
} // namespace

// Qt keeps override cursors on a stack, so guards may nest as long as each push has its one pop.
// The destructor pops also when an exception leaves the scope.
WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

void FitSoon(QTableView* grid)
{
    // Fits at once for what is already laid out, then again on the next turn of the event loop.
    // The grid is the timer's context, so a grid deleted in between is not touched.
    FitGridColumns(grid);
    QTimer::singleShot(0, grid, [grid] { FitGridColumns(grid); });
}

// Merges a burst of index changes into one check. With handled at 2, a search passing 5 and
// stopping at 7 runs handler once; one that returns to 2 runs nothing. Watch does not write
// handled: whoever processes the selection has to, or the next change runs handler again for the
// same entry. combo, state and bar are captured without ownership and must live as long as owner.
void Watch(QObject* owner, TIncCombo* combo, ComboWatch& state, TMyStatusBar* bar,
           std::function<void()> handler)
{
    QObject::connect(combo, &QComboBox::currentIndexChanged, owner, [owner, combo, &state, bar, handler] {
        if (state.queued)
            return;
        state.queued = true;
        QTimer::singleShot(0, owner, [combo, &state, bar, handler] {
            // Reset before the handler runs, so that a change of the combo made by the handler
            // itself queues a new check.
            state.queued = false;
            if (combo->SelectedPosition() != state.handled)
                ActionDispatcher::Run(bar, handler);
        });
    });
}

void ClearCombo(TIncCombo* combo, ComboWatch& state)
{
    // Without the blocker, emptying the combo would emit currentIndexChanged and queue a check in
    // Watch. Setting handled to -1 makes even the position handled last count as new.
    const QSignalBlocker block(combo);
    combo->ClearAll();
    state.handled = -1;
}

QAction* MakeAction(QWidget* owner, TMyStatusBar* bar, const char* name, const QString& caption,
                    std::function<void()> handler)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(L(name));
    owner->addAction(a);
    ActionDispatcher::Connect(a, bar, std::move(handler));
    return a;
}

TIncCombo* AddCombo(QGridLayout* combos, QWidget* parent, const char* name, const char* labelName,
                    QLabel*& label, const QString& caption, int column)
{
    // The label is handed back through the reference; as its buddy, the combo gets the focus from
    // a mnemonic in the caption. Equal column stretch lets the combos share the row evenly.
    label = new QLabel(caption, parent);
    label->setObjectName(L(labelName));
    auto* c = new TIncCombo(parent);
    c->setObjectName(L(name));
    c->setToolTip(QString::fromLatin1(TIncCombo::DefaultHint));
    c->setMinimumContentsLength(14);
    label->setBuddy(c);
    combos->addWidget(label, 0, column);
    combos->addWidget(c, 1, column);
    combos->setColumnStretch(column, 1);
    return c;
}

QSplitter* MakeListSplitter(QWidget* parent, QFrame*& panelBase, QFrame*& panelTargets)
{
    auto* splitter = new QSplitter(Qt::Horizontal, parent);
    splitter->setObjectName(QStringLiteral("SplitterLists"));
    splitter->setChildrenCollapsible(false);
    panelBase = new QFrame(splitter);
    panelBase->setObjectName(QStringLiteral("PanelBase"));
    panelTargets = new QFrame(splitter);
    panelTargets->setObjectName(QStringLiteral("PanelTargets"));
    // The order fixes the splitter's indexes: 0 is the base panel and 1 the targets panel, which
    // callers rely on when they set stretch factors.
    splitter->addWidget(panelBase);
    splitter->addWidget(panelTargets);
    return splitter;
}

// Expects a panel that has no layout yet. The label, search field and navigator come back through
// the references, and the panel owns them all. mouseUp may be empty, but step is called untested
// and must be set.
TDBGridWithDrag* MakeGrid(QFrame* panel, const char* name, QLabel*& label, const char* labelName,
                          const QString& labelText, QLineEdit*& search, const char* searchName,
                          TDBNavigator*& navigator, const char* navigatorName, NavigatorPlace place,
                          std::function<void(TDBGridWithDrag*, int)> step, std::function<void()> mouseUp)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* searchRow = new QHBoxLayout;
    label = new QLabel(labelText, panel);
    label->setObjectName(L(labelName));
    search = new QLineEdit(panel);
    search->setObjectName(L(searchName));
    search->setToolTip(QStringLiteral("Enter search text here"));
    label->setBuddy(search);
    searchRow->addWidget(label);
    searchRow->addWidget(search, 1);
    layout->addLayout(searchRow);

    auto* grid = new TDBGridWithDrag(panel);
    grid->setObjectName(L(name));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row height follows the font: a font 16 pixels high gives rows of 22.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setMinimumWidth(12);
    grid->horizontalHeader()->setHighlightSections(false);
    // The navigator's constructor needs the grid, so the grid is created first in both cases; only
    // the moment it enters the layout decides which of the two stands on top.
    if (place == NavigatorPlace::Below)
        layout->addWidget(grid, 1);
    navigator = new TDBNavigator(grid, panel);
    navigator->setObjectName(L(navigatorName));
    using B = TDBNavigator::Button;
    navigator->SetVisibleButtons({B::First, B::Prior, B::Next, B::Last});
    layout->addWidget(navigator);
    if (place == NavigatorPlace::Above)
        layout->addWidget(grid, 1);

    QObject::connect(grid, &TDBGridWithDrag::OnMouseUp, panel, [grid, mouseUp] {
        if (mouseUp)
            mouseUp();
        FitGridColumns(grid);
    });
    // The wheel over a grid moves its list; elsewhere it does what it always does.
    auto wheel = [grid, step](int sign) {
        // With a configured 3, a turn down steps by 3 and a turn up by -3. The setting is read at
        // each turn, so a change applies from the next one.
        return [grid, step, sign](Qt::KeyboardModifiers, const QPoint&, bool& handled) {
            ActionDispatcher::Run(
                nullptr, [grid, step, sign] { step(grid, sign * Configuration::Current().MouseWheelMult); });
            handled = true;
        };
    };
    QObject::connect(grid, &TDBGridWithDrag::OnMouseWheelDown, panel, wheel(1));
    QObject::connect(grid, &TDBGridWithDrag::OnMouseWheelUp, panel, wheel(-1));
    return grid;
}

void MoveGrid(TDBGridWithDrag* grid, int row, int column)
{
    QAbstractItemModel* model = grid->SourceModel();
    if (!model || model->rowCount() == 0)
        return;
    // Callers can pass a current row plus a step unchecked: among 10 rows, 12 becomes 9 and -3
    // becomes 0. The test above keeps qBound from getting an upper limit of -1. SearchRow's -1
    // would land on the first row, so it has to be sorted out before this call.
    row = qBound(0, row, model->rowCount() - 1);
    grid->SetCurrentSourceIndex(model->index(row, column),
                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int SearchRow(TMyStatusBar* bar, const QString& text, LazyTableModel* model,
              const std::function<QVariantList(const QString&)>& locate)
{
    // Cleared first, so that the error of an earlier search does not stay beside a hit.
    bar->ClearMessages();
    const QString wanted = TrimSet(text);
    // Every row begins with nothing: an emptied field goes back to the first row.
    if (wanted.isEmpty())
        return model->rowCount() > 0 ? 0 : -1;
    const QVariantList key = locate(wanted);
    // An empty key from locate and a key without a row in the model end alike, in -1 and the same
    // message.
    const int row = key.isEmpty() ? -1 : model->rowOfKey(key);
    if (row < 0)
        bar->ShowError(QStringLiteral("Searched item not found"), false);
    return row;
}

} // namespace SelectionControls
