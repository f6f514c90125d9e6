// The controls of the new relation window: its actions, the three search combos, the two check
// boxes, the box of the new node's details, the two entity lists with their searches and
// navigators, the buttons, and the connections between them. The behaviour behind them is in
// NewRelation.cpp.
#include "tree/ui/NewRelation.h"

#include "base/TextRoutines.h"
#include "tree/ui/SelectionControls.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"
#include "widgets/IncCombo.h"
#include "widgets/MyStatusBar.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// QStringLiteral takes only a literal, so the lambdas below, which get their names and captions as
// const char*, convert them here.
QString L(const char* s)
{
    return QString::fromLatin1(s);
}
} // namespace

using namespace SelectionControls;

// Builds from top to bottom, since each addLayout() or addWidget() on the content column puts its
// part below the ones before. The actions come first because the button takes its caption from
// ActAddRelation and triggers it. The connections to the target grid and the searches come after
// buildLists().
void TfrmNewRelation::buildControls()
{
    ActAddRelation = MakeAction(this, MyStB, "ActAddRelation", QStringLiteral("Add relation"),
                                [this] { ActAddRelationExecute(); });
    buildFindActions(true);

    // buildContent() hands back two layouts: the column as its result and, through the argument,
    // the grid that takes the three combos.
    QGridLayout* combos = nullptr;
    QVBoxLayout* content = buildContent(combos);
    IncCAddNew_SourceTypes = AddCombo(combos, ContentWidget(), "IncCAddNew_SourceTypes", "LabelSourceTypes",
                                      LabelSourceTypes, QStringLiteral("Object type"), 0);
    IncCAddNew_Relations = AddCombo(combos, ContentWidget(), "IncCAddNew_Relations", "LabelRelations",
                                    LabelRelations, QStringLiteral("Relations"), 1);
    IncCAddNew_TargetTypes = AddCombo(combos, ContentWidget(), "IncCAddNew_TargetTypes", "LabelTargetTypes",
                                      LabelTargetTypes, QStringLiteral("Target type"), 2);
    content->addLayout(combos);

    auto* checks = new QHBoxLayout;
    CheckBoxRelations = new QCheckBox(QStringLiteral("Hide not used types and relations"), ContentWidget());
    CheckBoxRelations->setObjectName(QStringLiteral("CheckBoxRelations"));
    CheckBoxTargets = new QCheckBox(
        QStringLiteral("Allow entering new source and/or target names for new relations"), ContentWidget());
    CheckBoxTargets->setObjectName(QStringLiteral("CheckBoxTargets"));
    for (QCheckBox* box : {CheckBoxRelations, CheckBoxTargets}) {
        box->setChecked(true);
        checks->addWidget(box);
        // QCheckBox::clicked comes from the user's clicks and not from setChecked(), so code can
        // set a box without running CheckBoxClick().
        connect(box, &QCheckBox::clicked, this,
                [this] { ActionDispatcher::Run(MyStB, [this] { CheckBoxClick(); }); });
    }
    checks->addStretch(1);
    content->addLayout(checks);

    GroupBoxNewNode = new QGroupBox(QStringLiteral("New node details"), ContentWidget());
    GroupBoxNewNode->setObjectName(QStringLiteral("GroupBoxNewNode"));
    auto* details = new QGridLayout(GroupBoxNewNode);
    details->setContentsMargins(4, 2, 4, 4);
    details->setHorizontalSpacing(4);
    details->setVerticalSpacing(2);
    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(L(caption), GroupBoxNewNode);
        l->setObjectName(L(name));
        return l;
    };
    auto edit = [this](const char* name, bool readOnly) {
        auto* e = new QLineEdit(GroupBoxNewNode);
        e->setObjectName(L(name));
        e->setReadOnly(readOnly);
        return e;
    };
    LSourceType = label("LSourceType", "Source Type");
    LTargetType = label("LTargetType", "Target Type");
    LInternalKey = label("LInternalKey", "");
    // Starts empty and hidden; a hidden widget takes no room in its layout, so column 2 of this
    // row stays blank until the label is shown.
    LInternalKey->setVisible(false);
    // Only the source and target names can be typed. The relation and the description are
    // read-only and change through setText() alone.
    EditSourceNewRelation = edit("EditSourceNewRelation", false);
    EditRelation = edit("EditRelation", true);
    EditTargetNewRelation = edit("EditTargetNewRelation", false);
    EditDescrNewRelation = edit("EditDescrNewRelation", true);
    details->addWidget(LSourceType, 0, 0);
    // Spans columns 1 and 2, because the source row has no second field; the target row shares the
    // same width between name and description.
    details->addWidget(EditSourceNewRelation, 0, 1, 1, 2);
    details->addWidget(EditRelation, 1, 1);
    details->addWidget(LInternalKey, 1, 2);
    details->addWidget(LTargetType, 2, 0);
    details->addWidget(EditTargetNewRelation, 2, 1);
    details->addWidget(EditDescrNewRelation, 2, 2);
    // Measured from the fixed text and not from the label's current one, so the column does not
    // get narrower when LSourceType shows something shorter.
    details->setColumnMinimumWidth(
        0, LSourceType->fontMetrics().horizontalAdvance(QStringLiteral("Source Type")) + 8);
    // Extra width goes 3 to 2 to the name and description columns: of 500 pixels about 300 and
    // 200.
    details->setColumnStretch(1, 3);
    details->setColumnStretch(2, 2);
    content->addWidget(GroupBoxNewNode);

    // The navigator above moves the list below it.
    buildLists(content, NavigatorPlace::Above, true);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    BitBtnAddRelation = new QPushButton(ActAddRelation->text(), ContentWidget());
    BitBtnAddRelation->setObjectName(QStringLiteral("BitBtnAddRelation"));
    BitBtnAddRelation->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("Cancel"), ContentWidget());
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    // In a QDialog a focused auto-default button takes over the Enter key. With the property off,
    // Enter stays with "Add relation" even while Cancel has the focus.
    BitBtnCancel->setAutoDefault(false);
    bottom->addWidget(BitBtnAddRelation);
    bottom->addWidget(BitBtnCancel);
    content->addLayout(bottom);
    // The button and the double click below both go through the action, so disabling
    // ActAddRelation stops both: trigger() does nothing on a disabled action.
    connect(BitBtnAddRelation, &QPushButton::clicked, ActAddRelation, &QAction::trigger);
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] {
        // The window is reused, so its messages are cleared before it closes and do not greet the
        // next showing.
        MyStB->ClearMessages();
        reject();
    });
    connect(DBGridTargets, &QAbstractItemView::doubleClicked, ActAddRelation, &QAction::trigger);
    // A typed target name brings the description of that entity, none for a new one: the
    // description of the entity the list stands on does not belong to it.
    connect(EditTargetNewRelation, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited is emitted for typing and not for setText(), so filling the field from code
        // does not start this lookup. Without a selected target type (position below 0) there is
        // no code to look up by, and the description is emptied.
        ActionDispatcher::Run(MyStB, [this, text] {
            EditDescrNewRelation->setText(
                IncCAddNew_TargetTypes->SelectedPosition() < 0
                    ? QString()
                    : m_queries.TargetDescription(IncCAddNew_TargetTypes->SecondInd().toInt(),
                                                  TrimSet(text)));
        });
    });
    connectSearches();
}
