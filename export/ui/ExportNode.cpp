/*
 * Lets the user pick owned types, runs the ownership export for one entity and saves the result as
 * XML. PrepareExportWindow has to come before StartExport: it stores the entity, fills the list
 * and sets OwnsRelation, all of which the export reads. The list items keep their full text with
 * the code behind the equals sign; the delegate hides that part and checkedTypes reads it. The
 * document is complete before the file dialog opens, so cancelling there discards a finished
 * export.
 */
#include "export/ui/ExportNode.h"

#include "base/Configuration.h"
#include "base/Dialogs.h"
#include "base/Paths.h"
#include "base/ProgressSink.h"
#include "base/Settings.h"
#include "export/core/NodeOwnershipExport.h"
#include "impact/core/PellamXML.h"
#include "store/BDE_Data.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Draws only the type's long name of an item "long name=code", at a fixed item height.
class TypeItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int itemHeight = 0;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const qsizetype eq = option->text.indexOf(QLatin1Char('='));
        if (eq >= 0)
            option->text = option->text.left(eq);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        if (itemHeight > 0)
            s.setHeight(itemHeight);
        return s;
    }
};

} // namespace

TfrmExportNode::TfrmExportNode(TDM_BDE& dm, ProgressSink& progress, TfrmQuorvaneBaseForm* mainWindow)
    : TfrmQuorvaneBaseForm(mainWindow), m_dm(dm), m_progress(progress), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("frmExportNode"));
    setWindowTitle(QStringLiteral("Export Node"));
    setMinimumSize(250, 190);
    // The export reports to this window's status bar, so its message about the size limit goes
    // here and not to the main window.
    m_export = std::make_unique<NodeOwnershipExport>(dm, progress, *MyStB);
    buildControls();
}

// Defined here because destroying m_export needs the complete NodeOwnershipExport, which the
// header only declares.
TfrmExportNode::~TfrmExportNode() = default;

void TfrmExportNode::buildControls()
{
    ActStartExport = new QAction(QStringLiteral("Start exporting"), this);
    ActStartExport->setObjectName(QStringLiteral("ActStartExport"));
    addAction(ActStartExport);
    // The button's modal result: the window closes when the export has ended, whatever the outcome.
    ActionDispatcher::Connect(ActStartExport, MyStB, [this] {
        const auto close = qScopeGuard([this] { accept(); });
        StartExport();
    });

    auto* row = new QHBoxLayout(ContentWidget());
    row->setContentsMargins(6, 6, 6, 6);
    CLBSelectedTypes = new QListWidget(ContentWidget());
    CLBSelectedTypes->setObjectName(QStringLiteral("CLBSelectedTypes"));
    CLBSelectedTypes->setItemDelegate(new TypeItemDelegate(CLBSelectedTypes));
    CLBSelectedTypes->setUniformItemSizes(true);
    row->addWidget(CLBSelectedTypes, 3);
    connect(CLBSelectedTypes, &QListWidget::itemChanged, this,
            [this](QListWidgetItem* item) { itemChecked(CLBSelectedTypes->row(item)); });

    auto* side = new QVBoxLayout;
    BtnStart = new QPushButton(ActStartExport->text(), ContentWidget());
    BtnStart->setObjectName(QStringLiteral("BtnStart"));
    connect(BtnStart, &QPushButton::clicked, ActStartExport, &QAction::trigger);
    side->addWidget(BtnStart);
    side->addStretch(1);
    row->addLayout(side, 2);
}

// Checking row 3 checks rows 0 to 2 as well. The blocker keeps those changes from calling this
// handler again for each row.
void TfrmExportNode::itemChecked(int row)
{
    QListWidgetItem* item = CLBSelectedTypes->item(row);
    if (!item || item->checkState() != Qt::Checked)
        return;
    // Checking a type checks every type above it; unchecking touches only the item.
    const QSignalBlocker block(CLBSelectedTypes);
    for (int i = 0; i < row; ++i)
        CLBSelectedTypes->item(i)->setCheckState(Qt::Checked);
}

void TfrmExportNode::PrepareExportWindow(int type, const QString& name, const QPoint& treeCorner,
                                         const QPoint& screenCorner)
{
    MyStB->ClearMessages();
    move(screenCorner);
    KeepOnWorkArea(this);
    m_treeCorner = treeCorner;
    ItemHeight = CLBSelectedTypes->fontMetrics().boundingRect(QStringLiteral("Wg")).height();
    // The cast relies on buildControls having set this delegate. The height goes in before the
    // items, so that they are measured with it.
    static_cast<TypeItemDelegate*>(CLBSelectedTypes->itemDelegate())->itemHeight = ItemHeight;
    m_exportType = type;
    ExportTypeName = m_dm.TypeLongName(type);
    ExportName = name;
    setWindowTitle(QStringLiteral("Export of node %1 %2").arg(ExportTypeName, ExportName));
    // Setting flags on items already in the list would otherwise raise itemChanged while it is
    // being filled.
    const QSignalBlocker block(CLBSelectedTypes);
    CLBSelectedTypes->clear();
    for (const QString& text : m_export->OwnedTypeItems(type)) {
        auto* item = new QListWidgetItem(text, CLBSelectedTypes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    OwnsRelation = m_export->OwnsRelation;
}

void TfrmExportNode::OpenExportWindow(int type, const QString& name, const QPoint& treeCorner,
                                      const QPoint& screenCorner)
{
    PrepareExportWindow(type, name, treeCorner, screenCorner);
    exec();
}

// An empty result means no restriction: OwnedRowsStatement then reads owned entities of every
// type.
QList<int> TfrmExportNode::checkedTypes() const
{
    QList<int> codes;
    for (int i = 0; i < CLBSelectedTypes->count(); ++i) {
        const QListWidgetItem* item = CLBSelectedTypes->item(i);
        // The code stands behind the last equals sign, so a name that contains one still gives the
        // right number: A=B=12 yields 12.
        if (item->checkState() == Qt::Checked)
            codes.append(item->text().mid(item->text().lastIndexOf(QLatin1Char('=')) + 1).toInt());
    }
    return codes;
}

void TfrmExportNode::placeProgress()
{
    // The progress sink need not be a widget; if it is none, there is nothing to place.
    auto* w = dynamic_cast<QWidget*>(&m_progress);
    if (!w)
        return;
    if (!w->isVisible())
        w->show();
    // The node's corner in tree coordinates, taken as a point of this window.
    QRect r = w->geometry();
    r.moveTopLeft(mapToGlobal(m_treeCorner));
    const QRect screen = (this->screen() ? this->screen() : QApplication::primaryScreen())->geometry();
    const QRect mine = frameGeometry();
    // On a screen 1080 high, a lower edge at 700 puts the progress window's top at 700, while one
    // at 1070 leaves it at the height of the node's corner.
    if (mine.bottom() >= 0 && mine.bottom() <= screen.height() - 20)
        r.moveTop(mine.bottom());
    if (mine.left() >= 0 && mine.left() <= screen.width() - 20)
        r.moveLeft(mine.left());
    r.setWidth(width());
    w->setGeometry(r);
}

void TfrmExportNode::StartExport()
{
    MyStB->ClearMessages();
    const QList<int> types = checkedTypes();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Runs on every way out, cancelling and exceptions included, so that the main window does not
    // stay minimised nor the cursor busy.
    const auto restore = qScopeGuard([this] {
        m_progress.HideProgress();
        QApplication::restoreOverrideCursor();
        if (m_mainWindow)
            m_mainWindow->showNormal();
        raise();
        activateWindow();
    });
    placeProgress();
    if (m_mainWindow)
        m_mainWindow->showMinimized();

    m_export->OwnsRelation = OwnsRelation;
    m_export->MaxExportedNodeSize = Configuration::Current().MaxExportedNodeSize;
    // ESilentAbort from here passes through, and neither the dialog nor the settings are reached.
    const std::unique_ptr<TMyXMLNodeList> doc = m_export->Export(m_exportType, ExportName, types);
    // Hidden before the dialog opens; the guard's own call covers an export that ends by an
    // exception.
    m_progress.HideProgress();

    FileDialogOptions options;
    options.title = QStringLiteral("Specify a file to save the exported relations");
    options.filter = QStringLiteral("XML files(*.xml)");
    options.filterIndex = 0;
    options.defaultSuffix = QStringLiteral("xml");
    options.overwritePrompt = true;
    // Only the folder of the last export is reused. Without a setting, the default path Nodeexport
    // in the documents folder yields that folder.
    options.directory =
        QFileInfo(ReadSettingDefault(QLatin1String(Setting::LastExportFile),
                                     QDir(DocumentsFolder()).filePath(QStringLiteral("Nodeexport"))))
            .absolutePath();
    options.fileName = NodeOwnershipExport::ProposedFileName(ExportTypeName, ExportName);
    const FileDialogResult file = Dialogs::Current().SaveFile(options);
    if (!file.accepted || file.file().isEmpty()) {
        // The message goes to the main window where there is one, as this window closes once its
        // action has ended.
        TMyStatusBar* bar = m_mainWindow ? m_mainWindow->MyStB : MyStB;
        bar->ShowError(QStringLiteral("Save cancelled!"), false);
        return;
    }
    // Remembered before saving, so the folder is kept even if the save fails.
    WriteSetting(QLatin1String(Setting::LastExportFile), file.file());
    // Stored counting from 1: the first filter, index 0, becomes 1.
    WriteSettingInt(QLatin1String(Setting::LastExportFileType), file.filterIndex + 1);
    doc->SaveToFile(file.file(), -1);
}
