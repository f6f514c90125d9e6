#include "tree/ui/TreePanel.h"

#include "base/Settings.h"
#include "widgets/DropTargets.h"

#include <QAction>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

TTreePanel::TTreePanel(const Links& links, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PanelTree"));
    setMinimumWidth(DesignWidth);
    auto* treeLayout = new QVBoxLayout(this);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(2);

    PanelTop = new QFrame(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setMinimumHeight(22);
    auto* top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(2, 1, 2, 1);
    top->setSpacing(2);
    UpDownIndent = new QSpinBox(PanelTop);
    UpDownIndent->setObjectName(QStringLiteral("UpDownIndent"));
    UpDownIndent->setRange(0, 200);
    UpDownIndent->setToolTip(QStringLiteral("Increase/Decrease tree indentation"));
    UpDownIndent->setStatusTip(UpDownIndent->toolTip());
    top->addWidget(UpDownIndent);

    BitBtnRootSelect = new TBitBtnWM_Drop(PanelTop);
    BitBtnRootSelect->setObjectName(QStringLiteral("BitBtnRootSelect"));
    BitBtn2 = new QPushButton(PanelTop);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(PanelTop);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtnWM_Drop_ImportToDB = new TBitBtnWM_Drop(PanelTop);
    BitBtnWM_Drop_ImportToDB->setObjectName(QStringLiteral("BitBtnWM_Drop_ImportToDB"));
    for (QPushButton* b : {static_cast<QPushButton*>(BitBtnRootSelect), BitBtn2, BitBtn3,
                           static_cast<QPushButton*>(BitBtnWM_Drop_ImportToDB)}) {
        b->setAutoDefault(false);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        b->setFocusPolicy(Qt::TabFocus);
        top->addWidget(b);
    }
    top->addStretch(1);
    LinkButton(BitBtnRootSelect, links.RootSelect);
    LinkButton(BitBtn2, links.InspectDB);
    LinkButton(BitBtn3, links.EditDB);
    LinkButton(BitBtnWM_Drop_ImportToDB, links.ImportToDB);
    // The captions must stay readable in the platform's font, which may be wider than the
    // panel's design width allows.
    setMinimumWidth(std::max(DesignWidth, PanelTop->sizeHint().width()));
    BitBtnRootSelect->OnWMDropFileMessage = [dropped = links.DirectoryDropped](QObject*,
                                                                               const QStringList& paths) {
        if (dropped && paths.size() == 1 && QFileInfo(paths.first()).isDir())
            dropped(paths.first());
    };
    treeLayout->addWidget(PanelTop);

    GroupBoxNodeDetails = new QGroupBox(QStringLiteral("Node details"), this);
    GroupBoxNodeDetails->setObjectName(QStringLiteral("GroupBoxNodeDetails"));
    GroupBoxNodeDetails->setMinimumHeight(60);
    treeLayout->addWidget(GroupBoxNodeDetails);

    TreeViewMain = new QTreeWidget(this);
    TreeViewMain->setObjectName(QStringLiteral("TreeViewMain"));
    TreeViewMain->setHeaderHidden(true);
    TreeViewMain->setIndentation(DefaultTreeIndent);
    TreeViewMain->setContextMenuPolicy(Qt::CustomContextMenu);
    treeLayout->addWidget(TreeViewMain, 1);
    connect(UpDownIndent, &QSpinBox::valueChanged, TreeViewMain, &QTreeWidget::setIndentation);

    PopupMenuTree = links.TreePopup;
    if (PopupMenuTree)
        connect(TreeViewMain, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& p) { PopupMenuTree->popup(TreeViewMain->viewport()->mapToGlobal(p)); });

    BitBtnRootSelect->setProperty("HelpContext", 62);
    BitBtn2->setProperty("HelpContext", 64);
    BitBtn3->setProperty("HelpContext", 66);
    BitBtnWM_Drop_ImportToDB->setProperty("HelpContext", 68);
    TreeViewMain->setProperty("HelpContext", 72);
}

void TTreePanel::LinkButton(QPushButton* button, QAction* action)
{
    if (!action)
        return;
    auto sync = [button, action] {
        QString text = action->text();
        button->setText(text.replace(QLatin1Char('&'), QLatin1String("&&")));
        button->setEnabled(action->isEnabled());
        button->setVisible(action->isVisible());
        button->setToolTip(action->toolTip());
    };
    sync();
    connect(action, &QAction::changed, button, sync);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

bool TTreePanel::TreeHasNodes() const
{
    return TreeViewMain->topLevelItemCount() > 0;
}

void TTreePanel::ClearTree()
{
    TreeViewMain->clear();
}

void TTreePanel::ReadTreeIndent()
{
    const int indent = ReadSettingInt(QString::fromLatin1(Setting::TreeIndent), TreeViewMain->indentation());
    UpDownIndent->setValue(indent);
    TreeViewMain->setIndentation(indent);
}

void TTreePanel::StoreTreeIndent() const
{
    WriteSettingInt(QString::fromLatin1(Setting::TreeIndent), TreeViewMain->indentation());
}

void TTreePanel::AcceptDrops()
{
    BitBtnWM_Drop_ImportToDB->setAcceptDrops(true);
    BitBtnRootSelect->setAcceptDrops(true);
}
