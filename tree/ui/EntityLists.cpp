/*
 * Supplies the common parts of a window with two searchable lists, which a derived class assembles
 * by calling the protected builders. buildLists creates the search fields and grids, so it has to
 * run before connectSearches, which connects to those fields. What a search or a wheel step does
 * is left to the derived class through virtual methods.
 */
#include "tree/ui/EntityLists.h"

#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSplitter>

using namespace SelectionControls;

TfrmEntityLists::TfrmEntityLists(QWidget* parent) : TfrmQuorvaneBaseForm(parent) {}

QVBoxLayout* TfrmEntityLists::buildContent(QGridLayout*& combos)
{
    auto* content = new QVBoxLayout(ContentWidget());
    content->setContentsMargins(4, 4, 4, 4);
    content->setSpacing(4);
    combos = new QGridLayout;
    combos->setHorizontalSpacing(6);
    combos->setVerticalSpacing(1);
    return content;
}

void TfrmEntityLists::buildFindActions(bool clearMessages)
{
    // The field is passed as a pointer to member and read when the action fires, so the actions
    // can be built before buildLists has created the edits. Selecting the text lets the next
    // typing replace the old search.
    auto find = [this, clearMessages](const char* name, QLineEdit* TfrmEntityLists::*field) {
        return MakeAction(this, MyStB, name, QString::fromLatin1(name), [this, clearMessages, field] {
            if (clearMessages)
                MyStB->ClearMessages();
            (this->*field)->setFocus(Qt::ShortcutFocusReason);
            (this->*field)->selectAll();
        });
    };
    ActFindSource = find("ActFindSource", &TfrmEntityLists::EditSearchSource);
    ActFindSource->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    ActFindTarget = find("ActFindTarget", &TfrmEntityLists::EditSearchTarget);
    ActFindTarget->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
}

void TfrmEntityLists::buildLists(QBoxLayout* content, NavigatorPlace place, bool clearMessages)
{
    SplitterLists = MakeListSplitter(ContentWidget(), PanelBase, PanelTargets);
    // The virtual stepGrid is called when the wheel turns, not here, so the derived class's
    // version runs even if the lists are built in a constructor.
    const auto step = [this](TDBGridWithDrag* grid, int delta) { stepGrid(grid, delta); };
    // Stays an empty function without clearMessages.
    std::function<void()> mouseUp;
    if (clearMessages)
        mouseUp = [this] { MyStB->ClearMessages(); };
    DBGridBase = MakeGrid(PanelBase, "DBGridBase", LabelSearchSource, "LabelSearchSource",
                          QStringLiteral("Search source:"), EditSearchSource, "EditSearchSource",
                          DBNavigator1, "DBNavigator1", place, step, mouseUp);
    DBGridTargets = MakeGrid(PanelTargets, "DBGridTargets", LabelSearchTarget, "LabelSearchTarget",
                             QStringLiteral("Search target:"), EditSearchTarget, "EditSearchTarget",
                             DBNavigator2, "DBNavigator2", place, step, mouseUp);
    // Lets eventFilter see the panels resize, which also happens when the splitter moves and the
    // window keeps its size.
    for (QFrame* panel : {PanelBase, PanelTargets})
        panel->installEventFilter(this);
    content->addWidget(SplitterLists, 1);
}

void TfrmEntityLists::connectSearches()
{
    connect(EditSearchSource, &QLineEdit::textChanged, this, [this](const QString& text) {
        ActionDispatcher::Run(MyStB, [this, text] { EditSearchSourceChange(text); });
    });
    connect(EditSearchTarget, &QLineEdit::textChanged, this, [this](const QString& text) {
        ActionDispatcher::Run(MyStB, [this, text] { EditSearchTargetChange(text); });
    });
}

void TfrmEntityLists::keyPressEvent(QKeyEvent* e)
{
    // Escape with a modifier is left to the base form.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        reject();
        return;
    }
    TfrmQuorvaneBaseForm::keyPressEvent(e);
}

bool TfrmEntityLists::eventFilter(QObject* watched, QEvent* e)
{
    // Refits just the grid whose panel changed. The event is passed on to the base form and not
    // consumed here.
    if (e->type() == QEvent::Resize) {
        if (watched == PanelBase)
            FitSoon(DBGridBase);
        else if (watched == PanelTargets)
            FitSoon(DBGridTargets);
    }
    return TfrmQuorvaneBaseForm::eventFilter(watched, e);
}
