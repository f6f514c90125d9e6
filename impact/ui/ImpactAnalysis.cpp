/*
 * Lets the user choose a direction, a level limit and filters, starts a walk by the impact engine
 * and presents its result as XML, CSV, a tree and a picture. Start copies the controls into the
 * engine; the engine, which holds the window as its view, calls back to lock the controls, fill
 * the pages and unlock them again. Clearing goes through one pair of methods, which also puts the
 * buttons back to the state without a result. Three flags tie this together: one mutes list
 * changes made by the code, one notes changes made during a run, and one delays drawing the
 * picture until its page is opened.
 */
#include "impact/ui/ImpactAnalysis.h"

#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/QuorvaneErrors.h"
#include "impact/core/ImpactCheckLists.h"
#include "impact/core/ImpactGraph.h"
#include "impact/core/PellamXML.h"
#include "impact/ui/ImpactPictureView.h"
#include "store/BDE_Data.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/FrameSimpleViewer.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"
#include "widgets/SourceView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int FullTextRole = Qt::UserRole;       // "label=code" of a filter item
constexpr int EntityTypeRole = Qt::UserRole + 1; // the type code of a selected entity
// A picture of more entities than this opens at its own size around the start entity rather
// than fitted into the window, where its boxes would be too small to read.
constexpr int ReadablePictureNodes = 300;

// Every item of a filter list as high as the window measured for it.
class TCheckItemDelegate : public QStyledItemDelegate
{
public:
    // The height is taken by reference and kept so: the int passed in must live as long as the
    // delegate is asked for sizes, so a literal or a temporary must not be given.
    TCheckItemDelegate(const int& height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class still measures the width, so long labels keep their full width and only
        // the height is replaced.
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    const int& m_height;
};

// Makes a button that stands for an action: a click triggers the action, and the action's
// visibility and enabled state are copied to the button at each change. Code elsewhere therefore
// shows, hides or disables the action and leaves the button alone.
QPushButton* buttonFor(QAction* action, QWidget* parent, const QString& name)
{
    // The caption is copied once; the handler below does not carry a later change of the action's
    // text over to the button.
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(name);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // The button is the context object of the connection, so the handler goes when the button is
    // deleted and cannot run on a dead pointer.
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setVisible(action->isVisible());
        button->setEnabled(action->isEnabled());
    });
    return button;
}

// Rebuilds a list from filter items. Each row is already in the list when its data, flags and
// check state are set, so the list emits itemChanged while it fills; a caller that must not have
// this taken for a user's change raises m_filling first.
void fillList(QListWidget* list, const QList<TCheckItem>& items)
{
    list->clear();
    for (const TCheckItem& item : items) {
        // The row shows the part before the first "=", and the whole text when there is none:
        // "Calls=12" is shown as "Calls", while FullTextRole keeps "Calls=12" for itemsOf.
        auto* row = new QListWidgetItem(item.Text.section(QLatin1Char('='), 0, 0), list);
        row->setData(FullTextRole, item.Text);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(item.Checked ? Qt::Checked : Qt::Unchecked);
    }
}

// The reverse of fillList: reads the stored full text, not the visible label, so that the code
// after the "=" gets back to the engine. Unchecked rows are included, with Checked false.
QList<TCheckItem> itemsOf(const QListWidget* list)
{
    QList<TCheckItem> items;
    for (int i = 0; i < list->count(); ++i)
        items.append(
            {list->item(i)->data(FullTextRole).toString(), list->item(i)->checkState() == Qt::Checked});
    return items;
}

} // namespace

// The engine is made before the controls because the handlers connected in buildControls use it,
// such as the level box asking whether a run goes on. The size is set last, as it depends on the
// finished tab bar.
TfrmImpactAnalysis::TfrmImpactAnalysis(TDM_BDE& dm, ProgressSink& progress, QWidget* parent)
    : TfrmQuorvaneBaseForm(parent), m_dm(dm), m_rows(dm.ParadoxDB()), m_names(dm)
{
    setObjectName(QStringLiteral("frmImpactAnalysis"));
    setWindowTitle(QStringLiteral("Impact analysis"));
    setModal(true);
    m_engine = std::make_unique<TImpactEngine>(m_rows, m_names, progress, *MyStB);
    m_engine->SetView(this);
    m_engine->MaxImpactSize = Configuration::Current().MaxImpactSize;
    buildControls();
    // Wide enough for every page's tab, none of them behind the tab bar's arrows.
    PageControlImpactOutput->tabBar()->ensurePolished();
    const int tabs = PageControlImpactOutput->tabBar()->sizeHint().width();
    // With tabs 800 wide the window becomes 832; with tabs 700 wide the sum is 732 and the minimum
    // of 760 applies.
    resize(std::max(760, tabs + 32), 560);
}

TfrmImpactAnalysis::~TfrmImpactAnalysis() = default;

void TfrmImpactAnalysis::SetMainMessages(MessageSink* messages)
{
    m_engine->SetMainMessages(messages);
}

// Makes a filter list without a parent; the layout it is put into by the group lambda of
// buildControls gives it one.
QListWidget* TfrmImpactAnalysis::checkList(const QString& name)
{
    auto* list = new QListWidget;
    list->setObjectName(name);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse presses arrive at the viewport of a scroll area, not at the list itself, so the filter
    // has to sit there; eventFilter compares with the viewport for the same reason.
    list->viewport()->installEventFilter(this);
    // The position comes in viewport coordinates, hence the mapping through the viewport.
    connect(list, &QListWidget::customContextMenuRequested, this, [this, list](const QPoint& p) {
        PopupMenuCheckListBox->popup(list->viewport()->mapToGlobal(p));
    });
    return list;
}

// Builds the controls in an order that matters: actions before the menu and buttons that use them,
// pages before their contents, and the handlers for page, direction and level after the initial
// values, so that setting up does not trigger them.
void TfrmImpactAnalysis::buildControls()
{
    auto action = [this](const char* name, const QString& caption, const QKeySequence& keys,
                         std::function<void()> handler) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        // Adding the action to the window makes its shortcut work there although the action may
        // appear only in a pop-up menu.
        addAction(a);
        ActionDispatcher::Connect(a, MyStB, std::move(handler));
        return a;
    };
    ActStartAnal = action("ActStartAnal", QStringLiteral("Start inpact analysis"), {},
                          [this] { ActStartAnalExecute(); });
    ActSaveResult =
        action("ActSaveResult", QStringLiteral("Save result to file"), {}, [this] { SaveResult(); });
    ActCopyToClipboard =
        action("ActCopyToClipboard", QStringLiteral("Copy result to clipboard in CSV format"), {},
               [this] { CopyResultToClipboard(); });
    ActReverseSelect = action("ActReverseSelect", QStringLiteral("Reverse selection"),
                              QKeySequence(QStringLiteral("Alt+R")), [this] { ActReverseSelectExecute(); });
    ActSelectAll = action("ActSelectAll", QStringLiteral("Select all"), QKeySequence(QStringLiteral("Alt+A")),
                          [this] { ActSelectAllExecute(); });
    ActUnselectAll = action("ActUnselectAll", QStringLiteral("Unselect all"),
                            QKeySequence(QStringLiteral("Alt+U")), [this] { ActUnselectAllExecute(); });
    PopupMenuCheckListBox = new QMenu(this);
    PopupMenuCheckListBox->setObjectName(QStringLiteral("PopupMenuCheckListBox"));
    PopupMenuCheckListBox->addActions({ActSelectAll, ActReverseSelect, ActUnselectAll});

    auto* content = new QVBoxLayout(ContentWidget());
    content->setContentsMargins(4, 4, 4, 4);

    GBImpactAnal = new QGroupBox(QStringLiteral("Impact analysis"));
    GBImpactAnal->setObjectName(QStringLiteral("GBImpactAnal"));
    auto* top = new QHBoxLayout(GBImpactAnal);
    Label1 = new QLabel(QStringLiteral("Max. level"));
    Label1->setObjectName(QStringLiteral("Label1"));
    UpDownImpactLevels = new QSpinBox;
    UpDownImpactLevels->setObjectName(QStringLiteral("UpDownImpactLevels"));
    // The range is set before the value, so that 5 is within it; without wrapping, a step up from
    // 10 stays at 10 rather than going to 1.
    UpDownImpactLevels->setRange(1, 10);
    UpDownImpactLevels->setValue(5);
    UpDownImpactLevels->setWrapping(false);
    Label1->setBuddy(UpDownImpactLevels);
    RadioButtonBWD = new QRadioButton(QStringLiteral("BWD"));
    RadioButtonBWD->setObjectName(QStringLiteral("RadioButtonBWD"));
    RadioButtonBWD->setChecked(true);
    RadioButtonFWD = new QRadioButton(QStringLiteral("FWD"));
    RadioButtonFWD->setObjectName(QStringLiteral("RadioButtonFWD"));
    Panel2 = new QWidget;
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(0, 0, 0, 0);
    BtnStart = buttonFor(ActStartAnal, Panel2, QStringLiteral("BtnStart"));
    BtnSaveToFile = buttonFor(ActSaveResult, Panel2, QStringLiteral("BtnSaveToFile"));
    BtnClipBoard = buttonFor(ActCopyToClipboard, Panel2, QStringLiteral("BtnClipBoard"));
    // Stop has no action behind it: its visibility is set directly, and other code reads that
    // visibility as the sign that a run is going on.
    BtnStop = new QPushButton(QStringLiteral("Stop processing"), Panel2);
    BtnStop->setObjectName(QStringLiteral("BtnStop"));
    connect(BtnStop, &QPushButton::clicked, this,
            [this] { ActionDispatcher::Run(MyStB, [this] { m_engine->RequestStop(); }); });
    buttons->addStretch();
    for (QPushButton* b : {BtnStart, BtnSaveToFile, BtnClipBoard, BtnStop})
        buttons->addWidget(b);
    top->addWidget(Label1);
    top->addWidget(UpDownImpactLevels);
    top->addWidget(RadioButtonBWD);
    top->addWidget(RadioButtonFWD);
    top->addWidget(Panel2, 1);
    content->addWidget(GBImpactAnal);

    PageControlImpactOutput = new QTabWidget;
    PageControlImpactOutput->setObjectName(QStringLiteral("PageControlImpactOutput"));
    auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        PageControlImpactOutput->addTab(w, caption);
        return w;
    };
    TabSheetRelationsAndTypes = page("TabSheetRelationsAndTypes", QStringLiteral("Relations and Types"));
    TabSheetXML = page("TabSheetXML", QStringLiteral("Inpact analysis result in  XML format"));
    TabSheetCSV = page("TabSheetCSV", QStringLiteral("Inpact analysis result in  CSV format"));
    TabSheetTreeView = page("TabSheetTreeView", QStringLiteral("Inpact analysis result as tree view"));
    TabSheetPicture = page("TabSheetPicture", QStringLiteral("Picture"));

    auto* filters = new QHBoxLayout(TabSheetRelationsAndTypes);
    auto group = [this](const char* name, const QString& caption, QListWidget* list) {
        auto* box = new QGroupBox(caption);
        box->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(box);
        l->addWidget(list);
        // A changed check in whichever of the three lists ends up in checkChanged, which decides
        // whether the shown results are still valid.
        connect(list, &QListWidget::itemChanged, this, [this] { checkChanged(); });
        return box;
    };
    CheckListBoxTypes = checkList(QStringLiteral("CheckListBoxTypes"));
    CheckListBoxRelations = checkList(QStringLiteral("CheckListBoxRelations"));
    CheckListBoxSelectForImpactAnalyse = checkList(QStringLiteral("CheckListBoxSelectForImpactAnalyse"));
    GroupBoxTypes = group("GroupBoxTypes", QStringLiteral("Types"), CheckListBoxTypes);
    GroupBoxRelations = group("GroupBoxRelations", QStringLiteral("Relations"), CheckListBoxRelations);
    GroupBoxSelectForImpactAnalyse =
        group("GroupBoxSelectForImpactAnalyse", QStringLiteral("GroupBoxSelectForImpactAnalyse"),
              CheckListBoxSelectForImpactAnalyse);
    // Hidden until OpenImpactWindow is called for several entities.
    GroupBoxSelectForImpactAnalyse->setVisible(false);
    // Measured once from the font of the relation list and used for the type list as well; the
    // list of selected entities keeps the default row height.
    ItemHeight =
        QFontMetrics(CheckListBoxRelations->font()).size(Qt::TextSingleLine, QStringLiteral("Wg")).height();
    for (QListWidget* list : {CheckListBoxTypes, CheckListBoxRelations})
        list->setItemDelegate(new TCheckItemDelegate(ItemHeight, list));
    filters->addWidget(GroupBoxTypes);
    filters->addWidget(GroupBoxRelations);
    filters->addWidget(GroupBoxSelectForImpactAnalyse);

    // Puts a text viewer without its close button on a result page. Wheel events go to whatever is
    // under the pointer, so the filter is installed on the viewport and on both scroll bars, the
    // same three that eventFilter checks.
    auto viewer = [this](QWidget* pageWidget, const char* name) {
        auto* view = new TFrameSimpleViewer(nullptr, false);
        view->setObjectName(QString::fromLatin1(name));
        view->BitBtnClose->hide();
        // The wheel moves the caret a line, as the arrow keys do.
        TSourceView* text = view->RichEditSourceView;
        for (QWidget* w : {text->viewport(), static_cast<QWidget*>(text->verticalScrollBar()),
                           static_cast<QWidget*>(text->horizontalScrollBar())})
            w->installEventFilter(this);
        // A text longer than its first indexed part: the line count once it is all indexed.
        connect(text, &TSourceView::IndexingFinished, view, [view, text] {
            view->LabelPosition->setText(TFrameSimpleViewer::PositionText(
                text->CaretLine(), text->LineCount() - 1, QFileInfo(view->FileName).fileName()));
        });
        auto* l = new QVBoxLayout(pageWidget);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(view);
        return view;
    };
    FrameSimpleViewerXML = viewer(TabSheetXML, "FrameSimpleViewerXML");
    FrameSimpleViewerCSV = viewer(TabSheetCSV, "FrameSimpleViewerCSV");

    auto* treePage = new QVBoxLayout(TabSheetTreeView);
    PanelTreeView = new QWidget;
    PanelTreeView->setObjectName(QStringLiteral("PanelTreeView"));
    auto* treeButtons = new QHBoxLayout(PanelTreeView);
    treeButtons->setContentsMargins(0, 0, 0, 0);
    BitBtnPrintTree = new QPushButton(QStringLiteral("&Print"));
    BitBtnPrintTree->setObjectName(QStringLiteral("BitBtnPrintTree"));
    BitBtnPreViewTree = new QPushButton(QStringLiteral("Pre&View"));
    BitBtnPreViewTree->setObjectName(QStringLiteral("BitBtnPreViewTree"));
    // PrintTree is a callback that may be unset, and an empty one must not be called;
    // resetForDirection hides both print buttons in that case. A caller should set it before the
    // window is shown, as the buttons are not updated at the moment it is set.
    connect(BitBtnPrintTree, &QPushButton::clicked, this,
            [this] { ActionDispatcher::Run(MyStB, [this] { PrintTree(TreeViewImpact, false); }); });
    connect(BitBtnPreViewTree, &QPushButton::clicked, this,
            [this] { ActionDispatcher::Run(MyStB, [this] { PrintTree(TreeViewImpact, true); }); });
    treeButtons->addWidget(BitBtnPrintTree);
    treeButtons->addWidget(BitBtnPreViewTree);
    treeButtons->addStretch();
    TreeViewImpact = new QTreeWidget;
    TreeViewImpact->setObjectName(QStringLiteral("TreeViewImpact"));
    TreeViewImpact->setHeaderHidden(true);
    TreeViewImpact->setIndentation(19);
    treePage->addWidget(PanelTreeView);
    treePage->addWidget(TreeViewImpact);

    auto* picturePage = new QVBoxLayout(TabSheetPicture);
    auto* pictureBar = new QHBoxLayout;
    BtnFitPicture = new QPushButton(QStringLiteral("Fit to window"));
    BtnFitPicture->setObjectName(QStringLiteral("BtnFitPicture"));
    LabelPicture = new QLabel;
    LabelPicture->setObjectName(QStringLiteral("LabelPicture"));
    pictureBar->addWidget(BtnFitPicture);
    pictureBar->addWidget(LabelPicture, 1);
    PictureView = new TImpactPictureView;
    PictureView->setObjectName(QStringLiteral("PictureView"));
    connect(BtnFitPicture, &QPushButton::clicked, PictureView, &TImpactPictureView::FitToWindow);
    picturePage->addLayout(pictureBar);
    picturePage->addWidget(PictureView);

    content->addWidget(PageControlImpactOutput, 1);

    // Connected after the pages were added, because the first page added becomes the current one
    // and would call pageChanged before the viewers exist.
    connect(PageControlImpactOutput, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
    // Clicked, not toggled, so that checking a button from code, as OpenImpactWindow does, resets
    // nothing; showEvent does the reset then. A click on the button that is already checked does
    // reset the window.
    for (QRadioButton* radio : {RadioButtonBWD, RadioButtonFWD})
        connect(radio, &QRadioButton::clicked, this, [this] {
            ActionDispatcher::Run(MyStB, [this] {
                resetForDirection();
                // Needed on top of resetForDirection, which goes through clearViews and so leaves
                // the tree as it is.
                TreeViewImpact->clear();
            });
        });
    // Another level limit keeps the results on screen, unlike a changed check, and only offers
    // Start again. During a run Stop is visible, so Start stays hidden and the change is noted for
    // EndRun.
    connect(UpDownImpactLevels, &QSpinBox::valueChanged, this, [this] {
        if (m_engine->Running())
            m_changedDuringRun = true;
        ActStartAnal->setVisible(!BtnStop->isVisible());
    });
    // These come after buttonFor has connected the buttons, so hiding the actions hides their
    // buttons too.
    BtnStop->setVisible(false);
    ActSaveResult->setVisible(false);
    ActCopyToClipboard->setVisible(false);
}

// Prepares the window for one start entity or for a list of them and blocks in exec until it is
// closed, returning the dialog's result code. The start is handed to the engine before exec, since
// the user can press Start as soon as the window shows.
int TfrmImpactAnalysis::OpenImpactWindow(bool several, int startType, const QString& startName,
                                         const QPoint& at)
{
    MyStB->ClearMessages();
    m_several = several;
    GroupBoxSelectForImpactAnalyse->setVisible(several);
    // Several entities are only walked forward, so FWD is checked and BWD disabled. For a single
    // entity the direction stays as it was last chosen.
    if (several)
        RadioButtonFWD->setChecked(true);
    RadioButtonBWD->setEnabled(!several);
    move(at);
    m_engine->StartType = startType;
    m_engine->StartName = startName;
    GBImpactAnal->setTitle(
        QStringLiteral("Impact analysis of %1 %2").arg(m_dm.TypeLongName(startType), startName));
    return exec();
}

// Replaces the list of start entities. The type code is kept beside the text, as the text alone
// does not give it back. m_filling is not raised here, so adding rows passes through checkChanged
// and clears results that are on screen.
void TfrmImpactAnalysis::SetSelectedEntities(const QList<TSelectedEntity>& entities)
{
    CheckListBoxSelectForImpactAnalyse->clear();
    for (const TSelectedEntity& entity : entities) {
        auto* row = new QListWidgetItem(entity.Text, CheckListBoxSelectForImpactAnalyse);
        row->setData(FullTextRole, entity.Text);
        row->setData(EntityTypeRole, entity.Type);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(entity.Checked ? Qt::Checked : Qt::Unchecked);
    }
}

// Returns every row in list order, unchecked ones too, so that a position in the result is also a
// row number; ItemAnalysed relies on this when it unchecks a row by the index it gets.
QList<TSelectedEntity> TfrmImpactAnalysis::SelectedEntities() const
{
    QList<TSelectedEntity> entities;
    for (int i = 0; i < CheckListBoxSelectForImpactAnalyse->count(); ++i) {
        const QListWidgetItem* row = CheckListBoxSelectForImpactAnalyse->item(i);
        entities.append({row->data(EntityTypeRole).toInt(), row->data(FullTextRole).toString(),
                         row->checkState() == Qt::Checked});
    }
    return entities;
}

// Refills the relations for the direction, and the types only while their list is empty, so the
// user's type checks survive a change of direction while relation checks start afresh.
void TfrmImpactAnalysis::FillCheckLists(bool forward)
{
    m_filling = true;
    // The guard lowers the flag on every way out, also when reading the items throws; a flag left
    // up would make checkChanged ignore the user's changes from then on.
    auto done = qScopeGuard([this] { m_filling = false; });
    if (CheckListBoxTypes->count() == 0)
        fillList(CheckListBoxTypes, ImpactTypeItems(m_dm.ParadoxDB()));
    fillList(CheckListBoxRelations, ImpactRelationItems(m_dm.ParadoxDB(), forward));
}

// Each opening starts on the filter page with empty result texts and relations that fit the
// checked direction. This is also where the lists are first filled.
void TfrmImpactAnalysis::showEvent(QShowEvent* e)
{
    TfrmQuorvaneBaseForm::showEvent(e);
    ActionDispatcher::Run(MyStB, [this] { resetForDirection(); });
}

// Brings the window to its state before a run for the checked direction. Type filters are shown
// for the forward direction only, though syncFilters hands the type list to the engine in both.
void TfrmImpactAnalysis::resetForDirection()
{
    BitBtnPrintTree->setVisible(bool(PrintTree));
    BitBtnPreViewTree->setVisible(bool(PrintTree));
    clearViews();
    PageControlImpactOutput->setCurrentWidget(TabSheetRelationsAndTypes);
    FillCheckLists(RadioButtonFWD->isChecked());
    GroupBoxTypes->setVisible(RadioButtonFWD->isChecked());
}

// Empties the texts and the picture and sets the buttons for a window without results: Start
// shown, Stop, Save and Copy hidden. The tree is not touched here; clearResults adds that.
void TfrmImpactAnalysis::clearViews()
{
    BtnStop->setVisible(false);
    ActStartAnal->setVisible(true);
    ActSaveResult->setVisible(false);
    ActCopyToClipboard->setVisible(false);
    for (TFrameSimpleViewer* view : {FrameSimpleViewerXML, FrameSimpleViewerCSV}) {
        // An emptied text makes hasText false, which also keeps showPicture from drawing a run
        // whose results were cleared, even while m_pictureStale is still set.
        view->RichEditSourceView->Clear();
        view->LabelPosition->clear();
    }
    PictureView->SetSvg({});
    LabelPicture->clear();
}

// Three cases: changes made by the code are ignored, changes during a run are only noted so that
// the running walk's output is left alone, and others clear the results, which no longer match the
// filters.
void TfrmImpactAnalysis::checkChanged()
{
    if (m_filling)
        return;
    if (m_engine->Running()) {
        m_changedDuringRun = true;
        return;
    }
    clearResults();
}

void TfrmImpactAnalysis::clearResults()
{
    clearViews();
    TreeViewImpact->clear();
}

void TfrmImpactAnalysis::pageChanged()
{
    // Copying is offered only on the CSV page and only when there is CSV text. Changing pages is
    // one of the places that must keep this up to date; ShowResults and clearViews are the others.
    ActCopyToClipboard->setVisible(PageControlImpactOutput->currentWidget() == TabSheetCSV &&
                                   hasText(FrameSimpleViewerCSV));
    if (PageControlImpactOutput->currentWidget() == TabSheetPicture)
        ActionDispatcher::Run(MyStB, [this] { showPicture(); });
}

void TfrmImpactAnalysis::showPicture()
{
    // Drawn when first looked at after a run: a large walk costs its layout only then.
    if (!m_pictureStale || !hasText(FrameSimpleViewerXML))
        return;
    // Lowered before the drawing starts, so a drawing that fails is not tried again at each visit
    // to the page, but only after the next run.
    m_pictureStale = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const TImpactGraph graph = TImpactGraph::FromRun(*m_engine);
    // Entities left out of the drawing do not count towards the limit: 450 nodes with 100 left out
    // make 350, over 300, so the view opens at the start node; with 200 left out, 250 remain and
    // it does not. The label then reads "350 of 450 entities shown".
    const int leftOut = graph.LeftOut();
    PictureView->SetSvg(RenderDotAsSvg(graph.Dot()));
    if (static_cast<int>(graph.Nodes().size()) - leftOut > ReadablePictureNodes)
        // The start's node comes first in the text: the drawing names it "node1".
        PictureView->ShowAtStart(QStringLiteral("node1"), graph.Direction() == TImpactDirection::Forward);
    LabelPicture->setText(leftOut > 0 ? QStringLiteral("%1 of %2 entities shown")
                                            .arg(QString::number(graph.Nodes().size() - leftOut),
                                                 QString::number(graph.Nodes().size()))
                                      : QStringLiteral("%1 entities").arg(graph.Nodes().size()));
}

// Copies the controls into the engine. It runs once at the start, so changes made later do not
// reach the walk in progress; that is why they are remembered in m_changedDuringRun.
void TfrmImpactAnalysis::syncFilters()
{
    m_engine->MaxLevel = UpDownImpactLevels->value();
    m_engine->TypeItems = itemsOf(CheckListBoxTypes);
    m_engine->RelationItems = itemsOf(CheckListBoxRelations);
}

void TfrmImpactAnalysis::ActStartAnalExecute()
{
    // Start is hidden and disabled while a run goes on; a start that comes anyway (from the
    // events the run processes) would begin a second walk over the first one's state.
    if (m_engine->Running())
        return;
    // Reset before the run because EndRun reads it to decide whether Start is offered again.
    m_changedDuringRun = false;
    // The XML page is in front for a run on one entity; BeginManyRun switches a run on several to
    // the filter page instead.
    PageControlImpactOutput->setCurrentWidget(TabSheetXML);
    if (BeforeRun)
        BeforeRun();
    // Set up after BeforeRun, so AfterRun is called only when BeforeRun came through, and then
    // also when the run throws. The window is raised last, after whatever AfterRun does.
    auto after = qScopeGuard([this] {
        if (AfterRun)
            AfterRun();
        raise();
        activateWindow();
    });
    syncFilters();
    if (RadioButtonFWD->isChecked()) {
        if (m_several) {
            // The run unchecks the list's items as it goes; checks changed by the user meanwhile
            // stay for the next run.
            QList<TSelectedEntity> entities = SelectedEntities();
            m_engine->RunForwardMany(entities);
        } else {
            m_engine->RunForward();
        }
    } else {
        m_engine->RunBackward();
    }
}

// Called by the engine to lock the window for a run. Clearing comes first because clearViews shows
// Start and hides Stop; done after the next lines it would undo them.
void TfrmImpactAnalysis::BeginRun(TImpactEngine&)
{
    clearResults();
    BtnStop->setVisible(true);
    ActStartAnal->setVisible(false);
    // Hidden and disabled as well: the visibility is also changed by other handlers, while the
    // enabled state is given back only by EndRun.
    ActStartAnal->setEnabled(false);
    // A direction change would refill the relation list and reset the buttons under the run.
    RadioButtonBWD->setEnabled(false);
    RadioButtonFWD->setEnabled(false);
}

void TfrmImpactAnalysis::PlaceProgress(TImpactEngine& engine)
{
    // At the Stop button's bottom-left corner. The progress window centres itself when it
    // shows: shown first, then placed.
    auto* w = dynamic_cast<QWidget*>(&engine.Progress());
    // A progress sink that is no widget has nothing to place, and a hidden Stop button gives no
    // useful corner to place it at.
    if (!w || !BtnStop->isVisible())
        return;
    if (!w->isVisible())
        w->show();
    w->move(BtnStop->mapToGlobal(QPoint(0, BtnStop->height())));
}

void TfrmImpactAnalysis::BeginManyRun(TImpactEngine&)
{
    // Shows the page with the list of entities, where the user can watch the checks go away as
    // ItemAnalysed is called.
    PageControlImpactOutput->setCurrentWidget(TabSheetRelationsAndTypes);
}

// Fills the pages from the finished walk. The picture is only marked as out of date, and the tree
// is built at once from the engine's document. Both file names carry the direction suffix, so
// results of the two directions are told apart.
void TfrmImpactAnalysis::ShowResults(TImpactEngine& engine)
{
    const QString suffix = engine.DirectionSuffix();
    showText(FrameSimpleViewerXML, engine.XmlViewText(), engine.ResultFileName(suffix));
    // Tab-indented levels two characters apart.
    const int step = TextWidth(QStringLiteral("ww"), FrameSimpleViewerXML->RichEditSourceView->font());
    FrameSimpleViewerXML->SetTabStops(1, step, 15);
    showText(FrameSimpleViewerCSV, engine.CsvLines(TCsvForm::View).join(QLatin1Char('\n')),
             engine.ResultFileName(QStringLiteral("_Csv") + suffix));
    // A forward walk gets a new progress count over the document's tokens, which BuildImpactTree
    // then steps once for each item it adds. The old progress is hidden before the new one starts.
    if (engine.Direction() == TImpactDirection::Forward) {
        engine.Progress().HideProgress();
        const int tokens = engine.ImpactDoc.Count();
        engine.Progress().StartProgress(tokens, QStringLiteral("Building tree from %1 entries").arg(tokens));
        engine.Progress().SetEstimateInterval(0);
    }
    BuildImpactTree();
    m_pictureStale = true;
    // Start disappears because the results now match the controls, and another run would repeat
    // them. A changed check or level brings it back.
    ActStartAnal->setVisible(false);
    ActSaveResult->setVisible(true);
    ActCopyToClipboard->setVisible(PageControlImpactOutput->currentWidget() == TabSheetCSV);
    BtnSaveToFile->setFocus();
}

void TfrmImpactAnalysis::showText(TFrameSimpleViewer* view, const QString& text, const QString& name)
{
    // Only the name and time stamp are kept: the views hold no file of their own. Named before
    // the text comes, so that the position label shows this run's name.
    view->LoadFile(name);
    // The viewer takes bytes in UTF-8; hasText later looks at their number, so an empty text
    // counts as no result.
    view->RichEditSourceView->SetContent(text.toUtf8());
}

bool TfrmImpactAnalysis::hasText(const TFrameSimpleViewer* view) const
{
    return view->RichEditSourceView->ByteSize() > 0;
}

// Returns the whole text of a viewer with lines joined by a line feed and none after the last.
QString TfrmImpactAnalysis::ViewText(const TFrameSimpleViewer* view)
{
    TSourceView* text = view->RichEditSourceView;
    // The view indexes a long text in parts. Without completing the index first, LineCount could
    // cover only the part done so far and the result would be cut short.
    text->CompleteIndex();
    QStringList lines;
    for (int i = 0; i < text->LineCount(); ++i)
        lines << text->LineText(i);
    return lines.join(QLatin1Char('\n'));
}

// Unlocks what BeginRun locked. BWD stays disabled for several entities, as OpenImpactWindow set
// it.
void TfrmImpactAnalysis::EndRun(TImpactEngine&)
{
    BtnStop->setVisible(false);
    RadioButtonFWD->setEnabled(true);
    RadioButtonBWD->setEnabled(!m_several);
    // Enabled again but not necessarily visible: after a run on one entity with no change
    // meanwhile, Start stays hidden, as ShowResults left it.
    ActStartAnal->setEnabled(true);
    // The several-entities run shows no results; a change made during a run is for the next.
    if (m_several || m_changedDuringRun)
        ActStartAnal->setVisible(true);
}

void TfrmImpactAnalysis::ItemAnalysed(TImpactEngine&, int item)
{
    // The run's own unchecking is no change of the filters.
    m_filling = true;
    auto done = qScopeGuard([this] { m_filling = false; });
    // An index outside the list gives a null row and is ignored.
    if (QListWidgetItem* row = CheckListBoxSelectForImpactAnalyse->item(item))
        row->setCheckState(Qt::Unchecked);
}

// Turns the flat list of elements, each with a level, into a tree. The document's first element
// supplies the direction for the root caption; the empty check must come first, as there would be
// no first element to ask.
void TfrmImpactAnalysis::BuildImpactTree()
{
    TreeViewImpact->clear();
    const TMyXMLNodeList& doc = m_engine->ImpactDoc;
    if (doc.Count() == 0)
        return;
    auto* top = new QTreeWidgetItem(
        TreeViewImpact,
        {QStringLiteral("%1 impact tree").arg(doc.Item(0)->GetAttribute(QStringLiteral("Direction")))});
    // Every element below the document's top one, under the last item of the level above.
    std::vector<QTreeWidgetItem*> parents{top};
    // parents[k] is the latest item at level k, with the root at 0. Levels 1, 2, 2, 1 give A under
    // the root, B and C under A, then D under the root: for C the list is cut from root, A, B to
    // root, A before C is added.
    for (int i = 1; i < doc.Count(); ++i) {
        const TMyXMLToken token = doc.Item(i);
        // A level of 0 or below is treated as 1, which puts the element directly under the root
        // and keeps the index level - 1 from going negative.
        const int level = std::max(1, token->Level());
        // After an element of level 1 the list holds two entries, so level 2 fits and level 3 is
        // skipped.
        if (level > static_cast<int>(parents.size()))
            continue; // no element above it
        QString caption = token->Name();
        const QString name = token->GetAttribute(QStringLiteral("Name"));
        if (!name.isEmpty())
            caption += QStringLiteral(" - ") + name;
        const QString id = token->GetAttribute(QStringLiteral("Id"));
        const QString ref = token->GetAttribute(QStringLiteral("Ref"));
        // An element with an Id shows how often it is referenced, one with a Ref shows the id it
        // points to, and the Id wins when both are there. An Id of 7 with Count 3 adds "<<
        // Referenced 3 times , id = 7 <<".
        if (!id.isEmpty())
            caption += QStringLiteral("  << Referenced %1 times , id = %2 <<")
                           .arg(token->GetAttribute(QStringLiteral("Count")), id);
        else if (!ref.isEmpty())
            caption += QStringLiteral("  >> Referencing node with id %1 >>").arg(ref);
        auto* item = new QTreeWidgetItem(parents[static_cast<size_t>(level - 1)], {caption});
        // Cuts off deeper items of the previous branch, so that a later element cannot be hung
        // under them. The check above guarantees that this only shortens the list.
        parents.resize(static_cast<size_t>(level));
        parents.push_back(item);
        m_engine->Progress().StepProgress();
    }
    TreeViewImpact->expandAll();
}

// The page in front decides the format: XML on the XML page, SVG or DOT on the picture page, and
// CSV on all others, the tree and filter pages included.
void TfrmImpactAnalysis::SaveResult()
{
    const bool xml = PageControlImpactOutput->currentWidget() == TabSheetXML;
    const bool picture = PageControlImpactOutput->currentWidget() == TabSheetPicture;
    FileDialogOptions options;
    options.title = QStringLiteral("Specify a file to save the impact results");
    options.directory = TImpactEngine::SavedResultsFolder();
    options.fileName = m_engine->ResultFileName(m_engine->DirectionSuffix());
    options.overwritePrompt = true;
    if (xml) {
        options.filter = QStringLiteral("XML files(*.xml) (*.xml)");
        options.defaultSuffix = QStringLiteral("xml");
    } else if (picture) {
        options.filter = QStringLiteral("SVG files(*.svg) (*.svg);;DOT files(*.dot) (*.dot)");
        options.defaultSuffix = QStringLiteral("svg");
    } else {
        options.filter = QStringLiteral("CSV files(*.csv) (*.csv)");
        options.defaultSuffix = QStringLiteral("csv");
    }
    const FileDialogResult chosen = Dialogs::Current().SaveFile(options);
    if (!chosen.accepted || chosen.file().isEmpty())
        m_engine->MainMessages().ShowError(QStringLiteral("Save cancelled!"), false);
    if (!picture) {
        m_engine->SaveResult(chosen.file(), xml);
        return;
    }
    TImpactEngine::RememberSavedFile(chosen.file());
    // Built from the engine's run, not taken from the view, so saving does not depend on what the
    // view has drawn.
    const QString dot = TImpactGraph::FromRun(*m_engine).Dot();
    // The filter index counts from 0: 1 is the second filter, DOT, and others save SVG. The
    // extension is set from the filter, whatever the user typed.
    if (chosen.filterIndex == 1)
        WriteTextFile(TImpactEngine::ReplaceExtension(chosen.file(), QStringLiteral(".dot")), dot);
    else
        WriteTextFile(TImpactEngine::ReplaceExtension(chosen.file(), QStringLiteral(".svg")),
                      QString::fromUtf8(RenderDotAsSvg(dot)));
}

// The text comes from the engine with the configured row limit passed along, not from the CSV
// viewer.
void TfrmImpactAnalysis::CopyResultToClipboard()
{
    QApplication::clipboard()->setText(m_engine->ClipboardText(Configuration::Current().MaxRowsToClipBoard));
}

// Finds the list that the select commands act on by the window's focus widget. Returns null when
// none of the three has it, after telling the user to click one; callers have to check for that.
QListWidget* TfrmImpactAnalysis::targetCheckList()
{
    QWidget* focus = focusWidget();
    for (QListWidget* list : {CheckListBoxTypes, CheckListBoxRelations, CheckListBoxSelectForImpactAnalyse})
        if (focus == list)
            return list;
    MyStB->ShowError(QStringLiteral("Click on a checklistbox first to use this function!"), false);
    return nullptr;
}

// Applies change to the check state of each enabled row of the focused list; disabled rows keep
// theirs. Without a focused list the loop does not start. Rows that do change emit itemChanged, so
// results on screen are cleared just as after a click.
void TfrmImpactAnalysis::forEachEnabled(const std::function<void(Qt::CheckState&)>& change)
{
    QListWidget* list = targetCheckList();
    for (int i = 0; list && i < list->count(); ++i) {
        QListWidgetItem* row = list->item(i);
        if (!(row->flags() & Qt::ItemIsEnabled))
            continue;
        Qt::CheckState state = row->checkState();
        change(state);
        row->setCheckState(state);
    }
}

void TfrmImpactAnalysis::ActSelectAllExecute()
{
    forEachEnabled([](Qt::CheckState& s) { s = Qt::Checked; });
}

void TfrmImpactAnalysis::ActUnselectAllExecute()
{
    forEachEnabled([](Qt::CheckState& s) { s = Qt::Unchecked; });
}

void TfrmImpactAnalysis::ActReverseSelectExecute()
{
    // Whatever is not fully checked becomes checked, so two calls in a row restore a list of plain
    // checked and unchecked rows.
    forEachEnabled([](Qt::CheckState& s) { s = s == Qt::Checked ? Qt::Unchecked : Qt::Checked; });
}

bool TfrmImpactAnalysis::eventFilter(QObject* watched, QEvent* event)
{
    // The vertical wheel over a result text is the Up or Down key to it.
    if (event->type() == QEvent::Wheel) {
        for (TFrameSimpleViewer* view : {FrameSimpleViewerXML, FrameSimpleViewerCSV}) {
            TSourceView* text = view->RichEditSourceView;
            if (watched != text->viewport() && watched != text->verticalScrollBar() &&
                watched != text->horizontalScrollBar())
                continue;
            const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            if (delta == 0)
                break; // a sideways wheel scrolls as it does elsewhere
            // Only the sign counts: -120 sends one Down and 360 sends one Up, so one wheel event
            // moves the caret one line however large its delta. Zero has already left the loop.
            QKeyEvent key(QEvent::KeyPress, delta < 1 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
            QCoreApplication::sendEvent(text, &key);
            // Reporting the event as handled keeps the view from scrolling by the wheel as well.
            return true;
        }
    }
    // A press on an item's label toggles its check box; the right button gives the list the
    // focus, so that the pop-up menu's commands act on it.
    if (event->type() == QEvent::MouseButtonPress) {
        for (QListWidget* list :
             {CheckListBoxTypes, CheckListBoxRelations, CheckListBoxSelectForImpactAnalyse}) {
            if (watched != list->viewport())
                continue;
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton) {
                // The press is not swallowed, so the list still gets it and the pop-up menu can
                // open.
                if (list->isEnabled() && list->isVisible())
                    list->setFocus();
            } else if (mouse->button() == Qt::LeftButton && mouse->position().x() > 14) {
                // Only presses right of x = 14 come here. Further left the list toggles the check
                // box itself, and handling the press here too would flip it twice. A press below
                // the last row finds no item and goes on to the list.
                if (QListWidgetItem* row = list->itemAt(mouse->position().toPoint())) {
                    // The press is swallowed below, so the list does not take the focus or move
                    // its current row by itself; both are done by hand here.
                    list->setFocus();
                    list->setCurrentItem(row);
                    row->setCheckState(row->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
                    return true;
                }
            }
        }
    }
    return TfrmQuorvaneBaseForm::eventFilter(watched, event);
}
