// Long texts in the grid: a cell too narrow for its text (a long name) shows it elided in
// its middle, and the whole text as its tooltip when the pointer rests on it.
#include "widgets/DBGridWithDrag.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {
// A tooltip line holds at most this many characters: a long path without blanks would
// otherwise run off the screen.
constexpr int TipLineLength = 100;

QString inLines(const QString& text)
{
    QStringList lines;
    for (qsizetype at = 0; at < text.size(); at += TipLineLength)
        lines.append(text.mid(at, TipLineLength));
    return lines.join(QLatin1Char('\n'));
}

// The room for a cell's text: the cell less the style's margins on either side.
int textRoom(const QStyleOptionViewItem& option)
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    return option.rect.width() - 2 * margin;
}
} // namespace

// The style lays a long text out before eliding it and may elide a part of it only; the
// delegate gives it the text elided to the cell already.
class TElidingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem elided(option);
        initStyleOption(&elided, index);
        const int room = textRoom(elided);
        if (room > 0 && elided.fontMetrics.horizontalAdvance(elided.text) > room)
            elided.text = elided.fontMetrics.elidedText(elided.text, elided.textElideMode, room);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &elided, painter, widget);
    }
};

void TDBGridWithDrag::InstallElidingDelegate()
{
    setItemDelegate(new TElidingDelegate(this));
}

QString TDBGridWithDrag::CellToolTip(const QModelIndex& viewIndex) const
{
    if (!viewIndex.isValid())
        return {};
    const QVariant own = viewIndex.data(Qt::ToolTipRole);
    if (own.isValid())
        return own.toString();
    const QString text = viewIndex.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(viewIndex);
    option.widget = this;
    return option.fontMetrics.horizontalAdvance(text) > textRoom(option) ? text : QString();
}

bool TDBGridWithDrag::viewportEvent(QEvent* e)
{
    if (e->type() != QEvent::ToolTip)
        return QTableView::viewportEvent(e);
    const auto* help = static_cast<QHelpEvent*>(e);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = CellToolTip(index);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        e->ignore();
    } else {
        QToolTip::showText(help->globalPos(), inLines(tip), viewport(), visualRect(index));
    }
    return true;
}
