// The controls of the root selection window: its actions, the three search combos, the two
// lists with their searches and navigators, the buttons, and the connections between them.
// The behaviour behind them is in RootSelect.cpp.
#include "tree/ui/RootSelect.h"

#include "tree/ui/SelectionControls.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace SelectionControls;

// Creation order matters here: the buttons copy their captions from the two actions, and the
// connections at the end need the lists and actions to exist already.
void TfrmRootSelect::buildControls()
{
    ActAddPath = MakeAction(this, MyStB, "ActAddPath", QStringLiteral("Add selected relation"),
                            [this] { ActAddPathExecute(); });
    ActAddSubtree = MakeAction(this, MyStB, "ActAddSubtree", QStringLiteral("Add all related"),
                               [this] { ActAddSubtreeExecute(); });
    buildFindActions(false);

    // buildContent hands the grid for the combos back through this pointer; it joins the window's
    // layout only after the three combos are in it.
    QGridLayout* combos = nullptr;
    QVBoxLayout* content = buildContent(combos);
    IncCTypes = AddCombo(combos, ContentWidget(), "IncCTypes", "LabelTypes", LabelTypes,
                         QStringLiteral("Object type"), 0);
    IncCRelations = AddCombo(combos, ContentWidget(), "IncCRelations", "LabelRelations", LabelRelations,
                             QStringLiteral("Relations"), 1);
    IncCTargets = AddCombo(combos, ContentWidget(), "IncCTargets", "LabelTargets", LabelTargets,
                           QStringLiteral("Target type"), 2);
    content->addLayout(combos);

    buildLists(content, NavigatorPlace::Below, false);
    // Extra width is shared about two to three, so 100 more pixels give the left list some 40 and
    // the right one 60.
    SplitterLists->setStretchFactor(0, 2);
    SplitterLists->setStretchFactor(1, 3);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    // With autoDefault off, a focused button does not become the default one: Enter goes on to
    // BitBtnAddPath, even while Cancel has the focus. Space still presses the focused button.
    auto button = [this, bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, ContentWidget());
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    // The caption is copied once; a later change of the action's text does not reach the button.
    BitBtnAddPath = button("BitBtnAddPath", ActAddPath->text());
    BitBtnAddPath->setDefault(true);
    BitBtnAddSubtree = button("BitBtnAddSubtree", ActAddSubtree->text());
    BitBtnCancel = button("BitBtnCancel", QStringLiteral("Cancel"));
    content->addLayout(bottom);
    connect(BitBtnAddPath, &QPushButton::clicked, ActAddPath, &QAction::trigger);
    connect(BitBtnAddSubtree, &QPushButton::clicked, ActAddSubtree, &QAction::trigger);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The double-clicked index is dropped on the way: the action is triggered just as by its
    // button.
    connect(DBGridTargets, &QAbstractItemView::doubleClicked, ActAddPath, &QAction::trigger);
    connect(DBGridBase, &QAbstractItemView::doubleClicked, ActAddSubtree, &QAction::trigger);
    connectSearches();
}
