/*
 * Asks for the target of a path search: an entity type, a name of that type, a depth limit and
 * whether all shortest chains are wanted. ShowFindWay fills the lists and runs the dialog modally;
 * the search itself is left to the caller, who reads the choice through TargetType, TargetName,
 * MaxDepth and AllChains. The names depend on the type, and m_namesOf remembers the position in
 * the type list whose names are loaded, so they are fetched again just when that position differs.
 */
#include "tree/ui/FindWay.h"

#include "store/BDE_Data.h"
#include "tree/core/PathFinder.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shows the wait cursor for the length of a scope, exceptions included. Qt stacks override
// cursors, so one may nest in another, as when ShowFindWay calls IncCTargetTypeChange. Copying is
// forbidden because a copy would restore a cursor it never set.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
} // namespace

TfrmFindWay::TfrmFindWay(TDM_BDE& dm, QWidget* parent) : TfrmQuorvaneBaseForm(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frmFindWay"));
    setWindowTitle(QStringLiteral("Find the way to ..."));
    setModal(true);
    buildControls();
    // The name list follows the type once the search in the type list has settled.
    connect(IncCTargetType, &QComboBox::currentIndexChanged, this, [this] {
        // One timer is enough for a burst of index changes, as it looks at the selection when it
        // fires and not at the value signalled.
        if (m_typeQueued)
            return;
        m_typeQueued = true;
        // A zero timeout runs once control is back in the event loop, after the current signal has
        // been handled.
        QTimer::singleShot(0, this, [this] {
            m_typeQueued = false;
            // If the selection goes from 2 to 5 and back to 2 before the timer fires, m_namesOf is
            // still 2 and no names are read.
            if (IncCTargetType->SelectedPosition() != m_namesOf)
                ActionDispatcher::Run(MyStB, [this] { IncCTargetTypeChange(); });
        });
    });
    connect(BitBtnFind, &QPushButton::clicked, this,
            [this] { ActionDispatcher::Run(MyStB, [this] { BitBtnFindClick(); }); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmFindWay::~TfrmFindWay() = default;

void TfrmFindWay::buildControls()
{
    auto* grid = new QGridLayout(ContentWidget());
    grid->setContentsMargins(8, 8, 8, 4);
    grid->setHorizontalSpacing(8);
    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(QString::fromLatin1(caption), ContentWidget());
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto combo = [this](const char* name) {
        auto* c = new TIncCombo(ContentWidget());
        c->setObjectName(QString::fromLatin1(name));
        c->setToolTip(QString::fromLatin1(TIncCombo::DefaultHint));
        c->setMinimumWidth(320);
        return c;
    };
    LabelStart = label("LabelStart", "");
    LabelTargetType = label("LabelTargetType", "Target type");
    IncCTargetType = combo("IncCTargetType");
    LabelTargetName = label("LabelTargetName", "Target name");
    IncCTargetName = combo("IncCTargetName");
    LabelMaxDepth = label("LabelMaxDepth", "At most relations");
    UpDownMaxDepth = new QSpinBox(ContentWidget());
    UpDownMaxDepth->setObjectName(QStringLiteral("UpDownMaxDepth"));
    // Set before the value, since a spin box clamps its value to the range in force.
    UpDownMaxDepth->setRange(1, 100);
    UpDownMaxDepth->setValue(TPathFinder::DefaultMaxDepth);
    CheckBoxAllChains = new QCheckBox(QStringLiteral("Every shortest chain"), ContentWidget());
    CheckBoxAllChains->setObjectName(QStringLiteral("CheckBoxAllChains"));
    LabelTargetType->setBuddy(IncCTargetType);
    LabelTargetName->setBuddy(IncCTargetName);
    LabelMaxDepth->setBuddy(UpDownMaxDepth);

    grid->addWidget(LabelStart, 0, 0, 1, 2);
    grid->addWidget(LabelTargetType, 1, 0);
    grid->addWidget(IncCTargetType, 1, 1);
    grid->addWidget(LabelTargetName, 2, 0);
    grid->addWidget(IncCTargetName, 2, 1);
    grid->addWidget(LabelMaxDepth, 3, 0);
    auto* depthRow = new QHBoxLayout;
    depthRow->addWidget(UpDownMaxDepth);
    depthRow->addSpacing(16);
    depthRow->addWidget(CheckBoxAllChains);
    depthRow->addStretch(1);
    grid->addLayout(depthRow, 3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtnFind = new QPushButton(QStringLiteral("Find the way"), ContentWidget());
    BitBtnFind->setObjectName(QStringLiteral("BitBtnFind"));
    BitBtnFind->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Cancel"), ContentWidget());
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    buttons->addWidget(BitBtnFind);
    buttons->addWidget(BitBtnCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

int TfrmFindWay::ShowFindWay(const QString& startCaption)
{
    LabelStart->setText(QStringLiteral("From: ") + startCaption);
    // The types are read on the first opening and kept for later ones, together with the last
    // choice, until ClearTargets empties the list.
    if (IncCTargetType->ItemCount() == 0) {
        WaitCursor wait;
        IncCTargetType->FillFromDataSet(TPathFinder::TargetTypes(m_dm.ParadoxDB()));
        // Called directly so that the names are there before the dialog appears. A check queued by
        // filling the types then finds m_namesOf up to date and does not load them twice.
        IncCTargetTypeChange();
    }
    IncCTargetName->setFocus();
    // Returns the QDialog result code, Accepted or Rejected. The wait cursor has ended with the
    // block above, so it does not cover the dialog.
    return exec();
}

void TfrmFindWay::ClearTargets()
{
    // Without the blocker, clearing the types could signal an index change and queue a load of
    // names for a list that is being emptied.
    const QSignalBlocker types(IncCTargetType);
    IncCTargetType->ClearAll();
    IncCTargetName->ClearAll();
    // -1 stands for no type, so the next type selected counts as new.
    m_namesOf = -1;
}

void TfrmFindWay::IncCTargetTypeChange()
{
    WaitCursor wait;
    // Recorded first, as the queued check compares the selection with it.
    m_namesOf = IncCTargetType->SelectedPosition();
    QList<std::pair<QString, QString>> names;
    // Without a selected type the list of names stays empty, and the fill below leaves no names of
    // an earlier type behind.
    if (m_namesOf >= 0)
        for (const QString& n : TPathFinder::TargetNames(m_dm.ParadoxDB(), TargetType()))
            names.append({n, n});
    IncCTargetName->ClearAll();
    IncCTargetName->FillFromDataSet(names);
}

qint32 TfrmFindWay::TargetType() const
{
    // toInt returns 0 for text that is no number, which could pass for a type code; ok tells the
    // two apart, and -1 means no type.
    bool ok = false;
    const int code = IncCTargetType->SecondInd().toInt(&ok);
    return ok ? code : -1;
}

QString TfrmFindWay::TargetName() const
{
    // The name as the edit shows it: the list's entry, or a name typed that the list does not
    // hold (the list keeps one of two names that differ only in case).
    const QString typed = IncCTargetName->currentText().trimmed();
    // Text of blanks alone counts as empty after trimming and falls back to the list's entry.
    return typed.isEmpty() ? IncCTargetName->SecondInd() : typed;
}

int TfrmFindWay::MaxDepth() const
{
    // From 1 to 100, the range set on the spin box.
    return UpDownMaxDepth->value();
}

bool TfrmFindWay::AllChains() const
{
    return CheckBoxAllChains->isChecked();
}

QString TfrmFindWay::NoTargetMessage()
{
    return QStringLiteral("Choose the type and the name of the target entity");
}

void TfrmFindWay::BitBtnFindClick()
{
    if (TargetType() < 0 || TargetName().isEmpty())
        MyStB->ShowError(NoTargetMessage(), false);
    accept();
}
