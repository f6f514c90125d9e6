/*
 * Turns a button click, or a direct Click() call, into a row move or an edit on the grid. Click()
 * runs BeforeAction, then ordinary(), then the Clicked signal, all inside ActionDispatcher::Run.
 * Moves work in source rows and end in moveTo(), which keeps the row within the model, while Post
 * and Cancel find the open cell editor through the keyboard focus. The Button value links the
 * parts: it indexes kButtons and is the key in m_buttons.
 */
#include "widgets/DBNavigator.h"

#include "base/Dialogs.h"
#include "base/QuorvaneErrors.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DBGridWithDrag.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QStyle>
#include <QToolButton>

namespace {
struct ButtonInfo
{
    const char* name;
    const char* text;
    const char* hint;
};
// Indexed by Button, so the entries must stand in the order of the enum; a new button needs its
// entry at the same position.
constexpr ButtonInfo kButtons[TDBNavigator::ButtonCount] = {
    {"nbFirst", "|<", "First record"},  {"nbPrior", "<", "Prior record"},
    {"nbNext", ">", "Next record"},     {"nbLast", ">|", "Last record"},
    {"nbInsert", "+", "Insert record"}, {"nbDelete", "-", "Delete record"},
    {"nbEdit", "^", "Edit record"},     {"nbPost", "\u2713", "Post edit"},
    {"nbCancel", "x", "Cancel edit"},   {"nbRefresh", "\u21bb", "Refresh data"},
};
} // namespace

TDBNavigator::TDBNavigator(TDBGridWithDrag* grid, QWidget* parent) : QFrame(parent), m_grid(grid)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kButtons[i].name));
        b->setText(QString::fromUtf8(kButtons[i].text));
        b->setToolTip(QString::fromLatin1(kButtons[i].hint));
        b->setMinimumWidth(26);
        layout->addWidget(b);
        m_buttons.insert(i, b);
        // i is captured by value, so each button keeps its own number after the loop has ended.
        connect(b, &QToolButton::clicked, this, [this, i] { Click(static_cast<Button>(i)); });
    }
    layout->addStretch(1);
}

QString TDBNavigator::ButtonName(Button b)
{
    return QString::fromLatin1(kButtons[b].name);
}

void TDBNavigator::SetVisibleButtons(const QList<Button>& buttons)
{
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons.value(i)->setVisible(buttons.contains(static_cast<Button>(i)));
}

// Asks isHidden() rather than isVisible(), so the answer is right even while the navigator's
// window is not yet shown.
bool TDBNavigator::ButtonVisible(Button b) const
{
    return !m_buttons.value(b)->isHidden();
}

QToolButton* TDBNavigator::ButtonOf(Button b) const
{
    return m_buttons.value(b);
}

// An exception from BeforeAction or from the ordinary action skips the rest of the lambda, so
// Clicked is emitted only after the action has run through.
void TDBNavigator::Click(Button b)
{
    ActionDispatcher::Run(nullptr, [this, b] {
        if (BeforeAction)
            BeforeAction(b); // ESilentAbort: the ordinary action does not follow
        ordinary(b);
        emit Clicked(b);
    });
}

void TDBNavigator::moveTo(int row)
{
    QAbstractItemModel* model = m_grid->SourceModel();
    if (!model || model->rowCount() == 0)
        return;
    // Clamping lets callers pass a row just outside the model: Prior on row 0 asks for -1 and
    // stays on 0, and Next on the last of 5 rows asks for 5 and stays on 4.
    row = qBound(0, row, model->rowCount() - 1);
    const QModelIndex current = m_grid->CurrentSourceIndex();
    // Keeps the current column, or starts at 0 without a current cell, and steps right past hidden
    // columns, no further than the last one.
    int column = current.isValid() ? current.column() : 0;
    while (column < model->columnCount() - 1 && m_grid->isColumnHidden(column))
        ++column;
    m_grid->SetCurrentSourceIndex(model->index(row, column));
}

// Climbs from the focused widget to the direct child of the grid's viewport, since the focus may
// sit in a part inside the editor. Returns null when the focus is outside the viewport. A click on
// a tool button does not take the focus by default, so the editor still has it here.
QWidget* TDBNavigator::openEditor() const
{
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        if (w->parentWidget() == m_grid->viewport())
            return w;
    }
    return nullptr;
}

void TDBNavigator::ordinary(Button b)
{
    // This is -1 without a current cell; Next then goes to row 0, and so does Prior, whose -2 is
    // clamped.
    const int current = m_grid->CurrentSourceRow();
    switch (b) {
    case First:
        moveTo(0);
        break;
    case Prior:
        moveTo(current - 1);
        break;
    case Next:
        moveTo(current + 1);
        break;
    case Last:
        moveTo(m_grid->SourceModel() ? m_grid->SourceModel()->rowCount() - 1 : 0);
        break;
    case Insert:
        if (InsertRow)
            InsertRow();
        break;
    case Delete:
        // Nothing is removed without a yes.
        if (DeleteRow && current >= 0 &&
            Dialogs::Current().Message(QStringLiteral("Delete record?"), MsgIcon::Question,
                                       MsgButton::Ok | MsgButton::Cancel) == MsgButton::Ok)
            DeleteRow(current);
        break;
    case Edit:
        if (const QModelIndex current = m_grid->CurrentSourceIndex(); current.isValid()) {
            // Must come before FromSource(), which gives an invalid index while the window of rows
            // does not hold the cell.
            m_grid->ScrollToSource(current);
            m_grid->edit(m_grid->FromSource(current));
        }
        break;
    case Post:
        if (QWidget* editor = openEditor()) {
            // commitData and closeEditor are protected slots of the view, so they are called by
            // name. The commit comes first, while the editor still holds the text.
            QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget*, editor));
            QMetaObject::invokeMethod(
                m_grid, "closeEditor", Q_ARG(QWidget*, editor),
                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        }
        break;
    case Cancel:
        if (QWidget* editor = openEditor())
            QMetaObject::invokeMethod(
                m_grid, "closeEditor", Q_ARG(QWidget*, editor),
                Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
        break;
    case Refresh:
        if (RefreshRows)
            RefreshRows();
        break;
    }
}
