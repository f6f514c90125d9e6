// The controls of the root selection window: its actions, the three search combos, the two
// lists with their searches and navigators, the buttons, and the connections between them.
// The behaviour behind them is in RootSelect.cpp.
#include "tree/ui/RootSelect.h"

#include "base/Configuration.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
QString L(const char* s)
{
    return QString::fromLatin1(s);
}
} // namespace

QAction* TfrmRootSelect::makeAction(const char* name, const QString& caption, std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(L(name));
    addAction(a);
    ActionDispatcher::Connect(a, MyStB, std::move(handler));
    return a;
}

void TfrmRootSelect::buildControls()
{
    ActAddPath =
        makeAction("ActAddPath", QStringLiteral("Add selected relation"), [this] { ActAddPathExecute(); });
    ActAddSubtree =
        makeAction("ActAddSubtree", QStringLiteral("Add all related"), [this] { ActAddSubtreeExecute(); });
    // Entries of a hidden menu: only their shortcuts reach them.
    ActFindSource = makeAction("ActFindSource", QStringLiteral("ActFindSource"), [this] {
        EditSearchSource->setFocus(Qt::ShortcutFocusReason);
        EditSearchSource->selectAll();
    });
    ActFindSource->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    ActFindTarget = makeAction("ActFindTarget", QStringLiteral("ActFindTarget"), [this] {
        EditSearchTarget->setFocus(Qt::ShortcutFocusReason);
        EditSearchTarget->selectAll();
    });
    ActFindTarget->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));

    auto* content = new QVBoxLayout(ContentWidget());
    content->setContentsMargins(4, 4, 4, 4);
    content->setSpacing(4);

    auto* combos = new QGridLayout;
    combos->setHorizontalSpacing(6);
    combos->setVerticalSpacing(1);
    auto combo = [this, combos](const char* name, QLabel*& label, const QString& caption, int column) {
        label = new QLabel(caption, ContentWidget());
        label->setObjectName(QStringLiteral("Label") + L(name).mid(4));
        auto* c = new TIncCombo(ContentWidget());
        c->setObjectName(L(name));
        c->setToolTip(QString::fromLatin1(TIncCombo::DefaultHint));
        c->setMinimumContentsLength(14);
        label->setBuddy(c);
        combos->addWidget(label, 0, column);
        combos->addWidget(c, 1, column);
        combos->setColumnStretch(column, 1);
        return c;
    };
    IncCTypes = combo("IncCTypes", LabelTypes, QStringLiteral("Object type"), 0);
    IncCRelations = combo("IncCRelations", LabelRelations, QStringLiteral("Relations"), 1);
    IncCTargets = combo("IncCTargets", LabelTargets, QStringLiteral("Target type"), 2);
    content->addLayout(combos);

    SplitterLists = new QSplitter(Qt::Horizontal, ContentWidget());
    SplitterLists->setObjectName(QStringLiteral("SplitterLists"));
    SplitterLists->setChildrenCollapsible(false);
    PanelBase = new QFrame(SplitterLists);
    PanelBase->setObjectName(QStringLiteral("PanelBase"));
    PanelTargets = new QFrame(SplitterLists);
    PanelTargets->setObjectName(QStringLiteral("PanelTargets"));
    SplitterLists->addWidget(PanelBase);
    SplitterLists->addWidget(PanelTargets);
    SplitterLists->setStretchFactor(0, 2);
    SplitterLists->setStretchFactor(1, 3);
    DBGridBase = makeGrid(PanelBase, "DBGridBase", LabelSearchSource, QStringLiteral("Search source:"),
                          EditSearchSource, DBNavigator1, "DBNavigator1");
    EditSearchSource->setObjectName(QStringLiteral("EditSearchSource"));
    LabelSearchSource->setObjectName(QStringLiteral("LabelSearchSource"));
    DBGridTargets =
        makeGrid(PanelTargets, "DBGridTargets", LabelSearchTarget, QStringLiteral("Search target:"),
                 EditSearchTarget, DBNavigator2, "DBNavigator2");
    EditSearchTarget->setObjectName(QStringLiteral("EditSearchTarget"));
    LabelSearchTarget->setObjectName(QStringLiteral("LabelSearchTarget"));
    for (QFrame* panel : {PanelBase, PanelTargets})
        panel->installEventFilter(this);
    content->addWidget(SplitterLists, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto button = [this, bottom](const char* name, const QString& text) {
        auto* b = new QPushButton(text, ContentWidget());
        b->setObjectName(L(name));
        b->setAutoDefault(false);
        bottom->addWidget(b);
        return b;
    };
    BitBtnAddPath = button("BitBtnAddPath", ActAddPath->text());
    BitBtnAddPath->setDefault(true);
    BitBtnAddSubtree = button("BitBtnAddSubtree", ActAddSubtree->text());
    BitBtnCancel = button("BitBtnCancel", QStringLiteral("Cancel"));
    content->addLayout(bottom);
    connect(BitBtnAddPath, &QPushButton::clicked, ActAddPath, &QAction::trigger);
    connect(BitBtnAddSubtree, &QPushButton::clicked, ActAddSubtree, &QAction::trigger);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    connect(DBGridTargets, &QAbstractItemView::doubleClicked, ActAddPath, &QAction::trigger);
    connect(DBGridBase, &QAbstractItemView::doubleClicked, ActAddSubtree, &QAction::trigger);
    connect(EditSearchSource, &QLineEdit::textChanged, this, [this](const QString& text) {
        ActionDispatcher::Run(MyStB, [this, text] { EditSearchSourceChange(text); });
    });
    connect(EditSearchTarget, &QLineEdit::textChanged, this, [this](const QString& text) {
        ActionDispatcher::Run(MyStB, [this, text] { EditSearchTargetChange(text); });
    });
}

TDBGridWithDrag* TfrmRootSelect::makeGrid(QFrame* panel, const char* name, QLabel*& label,
                                          const QString& labelText, QLineEdit*& search,
                                          TDBNavigator*& navigator, const char* navigatorName)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* searchRow = new QHBoxLayout;
    label = new QLabel(labelText, panel);
    search = new QLineEdit(panel);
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
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->setMinimumWidth(12);
    grid->horizontalHeader()->setHighlightSections(false);
    layout->addWidget(grid, 1);
    navigator = new TDBNavigator(grid, panel);
    navigator->setObjectName(L(navigatorName));
    using B = TDBNavigator::Button;
    navigator->SetVisibleButtons({B::First, B::Prior, B::Next, B::Last});
    layout->addWidget(navigator);

    connect(grid, &TDBGridWithDrag::OnMouseUp, this, [grid] { FitGridColumns(grid); });
    // The wheel over a grid moves its list; elsewhere it does what it always does.
    connect(grid, &TDBGridWithDrag::OnMouseWheelDown, this,
            [this, grid](Qt::KeyboardModifiers, const QPoint&, bool& handled) {
                ActionDispatcher::Run(
                    nullptr, [this, grid] { stepGrid(grid, Configuration::Current().MouseWheelMult); });
                handled = true;
            });
    connect(grid, &TDBGridWithDrag::OnMouseWheelUp, this,
            [this, grid](Qt::KeyboardModifiers, const QPoint&, bool& handled) {
                ActionDispatcher::Run(
                    nullptr, [this, grid] { stepGrid(grid, -Configuration::Current().MouseWheelMult); });
                handled = true;
            });
    return grid;
}
