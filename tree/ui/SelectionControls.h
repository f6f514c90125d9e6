#pragma once

#include <QString>
#include <QVariantList>
#include <functional>

class LazyTableModel;
class QAction;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QObject;
class QSplitter;
class QTableView;
class QWidget;
class TDBGridWithDrag;
class TDBNavigator;
class TIncCombo;
class TMyStatusBar;

// The pieces the selection windows of the tree (root selection, new relation) build alike: the
// search combos in a row, the two entity lists side by side, each with its search field and
// navigator, the wheel over a list, the searches, and the handling of a combo once it settled.
namespace SelectionControls {

// Keeps the wait cursor while a handler runs.
struct WaitCursor
{
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Fits the columns once the grid has laid out its rows (its row indicator may have grown).
void FitSoon(QTableView* grid);

// The selection a combo's handler last ran for; a change is handled once the combo has settled
// (a search passes through other states).
struct ComboWatch
{
    int handled = -1;
    bool queued = false;
};

// Runs handler (through the dispatcher, messages on bar) once a change of combo has settled
// on another entry than the one state last handled.
void Watch(QObject* owner, TIncCombo* combo, ComboWatch& state, TMyStatusBar* bar,
           std::function<void()> handler);
// Empties combo without a change event; its next selection is handled.
void ClearCombo(TIncCombo* combo, ComboWatch& state);

// An action of owner named name, run through the dispatcher with messages on bar.
QAction* MakeAction(QWidget* owner, TMyStatusBar* bar, const char* name, const QString& caption,
                    std::function<void()> handler);

// A search combo with its caption above it in column of combos.
TIncCombo* AddCombo(QGridLayout* combos, QWidget* parent, const char* name, const char* labelName,
                    QLabel*& label, const QString& caption, int column);

// The splitter SplitterLists with the panels PanelBase and PanelTargets.
QSplitter* MakeListSplitter(QWidget* parent, QFrame*& panelBase, QFrame*& panelTargets);

// Where a list's navigator stands.
enum class NavigatorPlace
{
    Above,
    Below
};

// Fills panel with a search row (label and search field), a list grid and its navigator
// (First, Prior, Next, Last). The wheel over the grid runs step with the configured number of
// rows (negative: up); a mouse release runs mouseUp, then fits the columns.
TDBGridWithDrag* MakeGrid(QFrame* panel, const char* name, QLabel*& label, const char* labelName,
                          const QString& labelText, QLineEdit*& search, const char* searchName,
                          TDBNavigator*& navigator, const char* navigatorName, NavigatorPlace place,
                          std::function<void(TDBGridWithDrag*, int)> step, std::function<void()> mouseUp);

// Puts the grid's current row on row (held within its rows) in column, as the analyst does.
void MoveGrid(TDBGridWithDrag* grid, int row, int column);

// The row of model with the key locate finds for the trimmed text; -1 for an empty text.
// Clears bar's messages first; a text not found is bar's error "Searched item not found".
int SearchRow(TMyStatusBar* bar, const QString& text, LazyTableModel* model,
              const std::function<QVariantList(const QString&)>& locate);

} // namespace SelectionControls
