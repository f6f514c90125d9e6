// The controls of the content window: its actions, menus, filter group, grid and navigator,
// and the connections between them. The behaviour behind them is in Dataimporter.cpp.
#include "import/ui/Dataimporter.h"

#include "base/Configuration.h"
#include "import/ui/MaintainLabels.h"
#include "store/BDE_Data.h"
#include "store/LazyTableModel.h"
#include "store/RepositorySchema.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/DBNavigator.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
using namespace Schema::Col;

// Reads the bytes as Latin-1, which suits the plain ASCII object names, hints and column constants
// passed here. A UTF-8 literal with other characters would come out garbled.
QString L(const char* s)
{
    return QString::fromLatin1(s);
}
} // namespace

// The action is added to the window as well as parented to it, so its shortcut works wherever the
// focus is in the window, even while no menu showing the action is open.
QAction* TfrmDataimporter::makeAction(const char* name, const QString& caption, std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(L(name));
    addAction(a);
    ActionDispatcher::Connect(a, MyStB, std::move(handler));
    return a;
}

// Builds in the order the parts need each other: actions first, because the menus, buttons and
// popup take their pointers, then the filter group, then the grid, which the navigator is built
// on, and the model's signals last. The handlers capture this and read members such as m_labels
// when they fire, so those members may be set after this method has run.
void TfrmDataimporter::buildControls()
{
    ActImportFile =
        makeAction("ActImportFile", QStringLiteral("Import a CSV file"), [this] { importChosenFiles(); });
    ActMaintainLabels = makeAction("ActMaintainLabels", QStringLiteral("Customize labels"), [this] {
        if (!m_labels)
            return;
        // Blocks until the modal label window closes. The result is not looked at, because Apply
        // may already have stored labels before the user pressed Cancel; the lists and the grid
        // are therefore rebuilt either way.
        m_labels->exec();
        // Applied labels change the long names in the grid and the filter lists.
        clearFilterLists();
        fillFilterLists();
        m_model->refresh();
    });
    ActFilterBase = makeAction("ActFilterBase", QStringLiteral("Filter base name"), [this] { Filter(); });
    ActFilterBase->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    // Qt flips a checkable action before it emits triggered, so a handler run by that signal finds
    // the new state in isChecked.
    ActFilterBase->setCheckable(true);
    ActFilterTarget =
        makeAction("ActFilterTarget", QStringLiteral("Filter target name"), [this] { Filter(); });
    ActFilterTarget->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    ActFilterTarget->setCheckable(true);
    ActCopy =
        makeAction("ActCopy", QStringLiteral("Copy relations to clipboard"), [this] { CopyToClipboard(); });
    ActCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    ActHideColumn = makeAction("ActHideColumn", QStringLiteral("Hide column under cursor"),
                               [this] { HideColumnUnderCursor(); });
    ActUnHideColumn =
        makeAction("ActUnHideColumn", QStringLiteral("Unhide column"), [this] { UnHideColumn(); });
    ActStopImport = makeAction("ActStopImport", QStringLiteral("Stop importing"), [this] {
        m_importer->RequestStop();
        // ButtonStop follows this action through makeButton, so hiding the action here takes the
        // button away too, and the stop cannot be clicked twice.
        ActStopImport->setVisible(false);
    });
    ActStopImport->setVisible(false);
    ActBuildIndices =
        makeAction("ActBuildIndices", QStringLiteral("Rebuild indices"), [this] { BuildIndices(); });
    ActBuildIndices->setEnabled(false);
    ActAddRowToRoot = makeAction("ActAddRowToRoot", QStringLiteral("Add selected relation to tree"),
                                 [this] { AddRowToRoot(); });
    // This one flag governs both the menu entry and the double click on the grid, whose handler
    // asks isEnabled before it triggers the action.
    ActAddRowToRoot->setEnabled(false);
    ActExportDo =
        makeAction("ActExportDo", QStringLiteral("Export relations"), [this] { ExportRelations(); });
    ActExportSpecial =
        makeAction("ActExportSpecial",
                   QStringLiteral("Create and export data ownership table to fileor directly to clipboard"),
                   [this] { ExportOwnershipTable(); });
    ActExportSpecial->setToolTip(QStringLiteral("Produce data ownership table and CRLF export it to the "
                                                "clipboard CRLF in  Excel compatible format CRLF "
                                                "to be coopied into an workbook"));

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    QMenu* file = MainMenu->addMenu(QStringLiteral("File"));
    file->addActions({ActImportFile, ActMaintainLabels, ActBuildIndices});
    QMenu* output = MainMenu->addMenu(QStringLiteral("Output"));
    output->addActions({ActExportDo, ActExportSpecial});
    // A menu bar set on the layout lies across the top of the window, outside the layout's content
    // margins.
    MainLayout()->setMenuBar(MainMenu);

    auto* content = new QVBoxLayout(ContentWidget());
    content->setContentsMargins(4, 4, 4, 4);

    GroupBox1 = new QGroupBox(QStringLiteral("Filtering"), ContentWidget());
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(GroupBox1);
    // The three filter combos differ only in name and hint. They are parented to GroupBox1, which
    // therefore has to exist before the first call.
    auto makeCombo = [this](const char* name, const char* hint) {
        auto* c = new TIncCombo(GroupBox1);
        c->setObjectName(L(name));
        c->setToolTip(L(hint));
        c->SetClearBeforeFill(false);
        c->setMinimumWidth(120);
        // currentIndexChanged also fires when code changes the index, so filling or resetting a
        // combo can run Filter just as a user's choice does. Bear this in mind when changing the
        // order in which the lists are filled.
        connect(c, &QComboBox::currentIndexChanged, this,
                [this] { ActionDispatcher::Run(MyStB, [this] { Filter(); }); });
        return c;
    };
    IncCBaseType = makeCombo("IncCBaseType", "Select the base entity type to filter");
    IncCRelationsL = makeCombo("IncCRelationsL", "Select the relation to be filtered");
    IncCTargetType = makeCombo("IncCTargetType", "Select a target type to be filtered");
    grid->addWidget(new QLabel(QStringLiteral("Base entity types"), GroupBox1), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Relations"), GroupBox1), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Target types"), GroupBox1), 0, 2);
    grid->addWidget(IncCBaseType, 1, 0);
    grid->addWidget(IncCRelationsL, 1, 1);
    grid->addWidget(IncCTargetType, 1, 2);

    LabelLocate = new QLabel(QStringLiteral("Search base name:"), GroupBox1);
    LabelLocate->setObjectName(QStringLiteral("LabelLocate"));
    SpeedButtonLocate = new QToolButton(GroupBox1);
    SpeedButtonLocate->setObjectName(QStringLiteral("SpeedButtonLocate"));
    SpeedButtonLocate->setCheckable(true);
    SpeedButtonLocate->setText(QStringLiteral("\u21c4"));
    SpeedButtonLocate->setToolTip(QStringLiteral("Push to toggle search field "));
    EditLocate = new QLineEdit(GroupBox1);
    EditLocate->setObjectName(QStringLiteral("EditLocate"));
    EditLocate->setToolTip(QStringLiteral("Enter search text here for base names or target names"));
    auto* locate = new QHBoxLayout;
    locate->addWidget(LabelLocate);
    locate->addWidget(SpeedButtonLocate);
    locate->addWidget(EditLocate, 1);
    grid->addLayout(locate, 2, 0, 1, 3);
    // Switching the search direction also sorts the grid by the searched column: Target_Name while
    // the button is down, Source_Name while it is up. toggled reacts to setChecked as well as to a
    // click, so code that flips the button gets the same caption and sort.
    connect(SpeedButtonLocate, &QToolButton::toggled, this, [this](bool down) {
        ActionDispatcher::Run(MyStB, [this, down] {
            LabelLocate->setText(down ? QStringLiteral("Search target name:")
                                      : QStringLiteral("Search base name:"));
            SortByField(L(down ? Target_Name : Source_Name));
        });
    });
    // Typing runs ahead of the search: a keystroke's locate waits for the keystrokes already
    // typed, and only the newest of them is looked up.
    connect(EditLocate, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Every change takes the next number, and a queued call goes on only while its number is
        // still the latest. If the counter stands at 0 and "a", "ab" and "abc" are typed before
        // the queue is served, they get 1, 2 and 3; calls 1 and 2 are counted as dropped, and only
        // call 3 looks up "abc".
        const quint64 generation = ++m_locateGeneration;
        // The queued call runs after the signal has returned, so text and generation are captured
        // by value. With this as context object, a call still waiting when the window is destroyed
        // is discarded.
        QMetaObject::invokeMethod(
            this,
            [this, text, generation] {
                if (generation != m_locateGeneration) {
                    ++m_locatesDropped;
                    return;
                }
                ActionDispatcher::Run(nullptr, [this, text] { Locate(text); });
            },
            Qt::QueuedConnection);
    });

    // Makes a button that mirrors an action: a click triggers the action, and visibility and
    // enabled state are copied whenever the action reports a change. The caption is copied once
    // and does not follow later changes.
    auto makeButton = [this](const char* name, QAction* action) {
        auto* b = new QPushButton(action->text(), GroupBox1);
        b->setObjectName(L(name));
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
        auto follow = [b, action] {
            b->setVisible(action->isVisible());
            b->setEnabled(action->isEnabled());
        };
        connect(action, &QAction::changed, b, follow);
        // The changed signal tells of later changes only, so the present state is copied by hand
        // once. Without this call ButtonStop would be visible from the start although
        // ActStopImport is already hidden.
        follow();
        return b;
    };
    ButtonImport = makeButton("ButtonImport", ActImportFile);
    ButtonLabels = makeButton("ButtonLabels", ActMaintainLabels);
    ButtonStop = makeButton("ButtonStop", ActStopImport);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ButtonImport);
    buttons->addWidget(ButtonLabels);
    buttons->addWidget(ButtonStop);
    buttons->addStretch(1);
    // Column 3, spanning rows 0 to 2 beside the captions, combos and search line. It gets no
    // stretch factor, so spare width goes to the three filter columns.
    grid->addLayout(buttons, 0, 3, 3, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    content->addWidget(GroupBox1);

    DBGridBaseDB = new TDBGridWithDrag(ContentWidget());
    DBGridBaseDB->setObjectName(QStringLiteral("DBGridBaseDB"));
    DBGridBaseDB->setToolTip(QStringLiteral("Click on column headers to change the sort order "));
    // One text line plus 6 pixels: a font 14 pixels high gives rows of 20.
    DBGridBaseDB->verticalHeader()->setDefaultSectionSize(DBGridBaseDB->fontMetrics().height() + 6);
    DBGridBaseDB->horizontalHeader()->setSectionsClickable(true);
    DBGridBaseDB->horizontalHeader()->setHighlightSections(false);
    content->addWidget(DBGridBaseDB, 1);
    DBNavigatorBaseDB = new TDBNavigator(DBGridBaseDB, ContentWidget());
    DBNavigatorBaseDB->setObjectName(QStringLiteral("DBNavigatorBaseDB"));
    content->addWidget(DBNavigatorBaseDB);

    // The header reports the logical section, which stays the same when the user drags a column
    // elsewhere, so the name looked up still belongs to the clicked column. An index outside the
    // list gives an empty name instead of failing.
    connect(DBGridBaseDB->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        ActionDispatcher::Run(MyStB, [this, logical] {
            if (m_model)
                SortByField(m_model->columnNames().value(logical));
        });
    });
    // The grid's own events: a failure is reported here and goes no further into the view.
    connect(DBGridBaseDB, &TDBGridWithDrag::OnMouseWheelDown, this,
            [this](Qt::KeyboardModifiers, const QPoint&, bool& handled) {
                // handled is an answer to the grid through a reference, which needs a direct
                // connection. It is set before the move, so the wheel event counts as dealt with
                // even when moveRows fails.
                handled = true;
                // The step is read from the configuration at each turn of the wheel. With
                // MouseWheelMult at 3, a turn down calls moveRows(3) and a turn up moveRows(-3).
                ActionDispatcher::Run(nullptr, [this] { moveRows(Configuration::Current().MouseWheelMult); });
            });
    connect(DBGridBaseDB, &TDBGridWithDrag::OnMouseWheelUp, this,
            [this](Qt::KeyboardModifiers, const QPoint&, bool& handled) {
                handled = true;
                ActionDispatcher::Run(nullptr,
                                      [this] { moveRows(-Configuration::Current().MouseWheelMult); });
            });
    connect(DBGridBaseDB, &TDBGridWithDrag::OnMouseUp, this, [this] { fitColumns(); });
    connect(DBGridBaseDB, &QAbstractItemView::doubleClicked, this, [this] {
        if (ActAddRowToRoot->isEnabled())
            ActAddRowToRoot->trigger();
    });
    connect(DBGridBaseDB, &TDBGridWithDrag::OnWMDropFileMessage, this, [this](const QStringList& paths) {
        ActionDispatcher::Run(MyStB, [this, paths] { importDroppedFiles(paths); });
    });

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    // The popup shares its QAction objects with the menus and buttons, so enabling, hiding or
    // checking an action once is enough for every place that shows it.
    PopupMenu->addActions({ActAddRowToRoot, ActFilterTarget, ActFilterBase, ActCopy, ActHideColumn,
                           ActUnHideColumn, ActImportFile, ActBuildIndices});
    DBGridBaseDB->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the grid the point arrives in viewport coordinates. Mapping it
    // from the grid itself would shift the menu by the size of the headers.
    connect(DBGridBaseDB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu->popup(DBGridBaseDB->viewport()->mapToGlobal(p)); });

    // The navigator reaches the window through these callbacks. deleteRows takes a list, and the
    // navigator's delete hands it a list of one row.
    DBNavigatorBaseDB->BeforeAction = [this](TDBNavigator::Button b) { navigatorAction(b); };
    DBNavigatorBaseDB->DeleteRow = [this](int row) { deleteRows({row}); };
    DBNavigatorBaseDB->RefreshRows = [this] {
        if (m_model)
            m_model->refresh();
    };

    // The grid gets the model when the window first shows (attachModel): a grid holding it
    // while hidden would count every row and lay out a header section per row each time the
    // repository is opened.
    m_model = m_dm.ModelQuorvaneBaseDB();
    // A reset voids what was known about the columns, so they are arranged again after each one.
    // The connection is made before the grid holds the model, so arrangeColumns can also be called
    // while the grid has none.
    connect(m_model, &QAbstractItemModel::modelReset, this,
            [this] { ActionDispatcher::Run(nullptr, [this] { arrangeColumns(); }); });
    // An edit the store refuses: the row keeps its stored value, the window says why.
    connect(m_model, &LazyTableModel::editFailed, this, [this](const QString& message) {
        // The edit is an operation of its own: its message stands alone.
        MyStB->ClearMessages();
        MyStB->ShowError(message, true);
    });
}
