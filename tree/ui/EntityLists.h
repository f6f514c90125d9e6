#pragma once

#include "tree/ui/SelectionControls.h"
#include "widgets/QuorvaneBaseForm.h"

class QAction;
class QBoxLayout;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSplitter;
class TDBGridWithDrag;
class TDBNavigator;
class QVBoxLayout;

// A window of the tree that lists source entities (DBGridBase) beside targets (DBGridTargets),
// each under its search field with its navigator, with Ctrl+F and Ctrl+Alt+F into the two
// searches; Esc closes it. The root selection and new relation windows are built on it.
class TfrmEntityLists : public TfrmQuorvaneBaseForm
{
    Q_OBJECT

public:
    // Searches of the lists: run with the text of a search field as it changes.
    virtual void EditSearchSourceChange(const QString& text) = 0;
    virtual void EditSearchTargetChange(const QString& text) = 0;

    QSplitter* SplitterLists = nullptr;
    QFrame* PanelBase = nullptr;
    QFrame* PanelTargets = nullptr;
    QLabel* LabelSearchSource = nullptr;
    QLineEdit* EditSearchSource = nullptr;
    TDBGridWithDrag* DBGridBase = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    QLabel* LabelSearchTarget = nullptr;
    QLineEdit* EditSearchTarget = nullptr;
    TDBGridWithDrag* DBGridTargets = nullptr;
    TDBNavigator* DBNavigator2 = nullptr;

    QAction* ActFindSource = nullptr;
    QAction* ActFindTarget = nullptr;

protected:
    explicit TfrmEntityLists(QWidget* parent);

    // The layout of the window's content, and combos, the grid of its search combos (their
    // captions above them), which the window adds once it holds them.
    QVBoxLayout* buildContent(QGridLayout*& combos);
    // ActFindSource and ActFindTarget, entries of a hidden menu that only their shortcuts reach;
    // clearMessages: they empty the status bar first.
    void buildFindActions(bool clearMessages);
    // The splitter with the two lists, added to content; the navigators stand at place.
    // clearMessages: a click into a list empties the status bar.
    void buildLists(QBoxLayout* content, SelectionControls::NavigatorPlace place, bool clearMessages);
    // The searches run as their fields change (after the window's other connections).
    void connectSearches();
    // Moves the grid's list by delta rows (negative: up), for the wheel over it.
    virtual void stepGrid(TDBGridWithDrag* grid, int delta) = 0;

    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
};
