/*
 * Shortens cell text to the width the style leaves for it before drawing, and breaks long tooltips
 * into lines. Both work on copies, so the model's text stays whole.
 */
#include "widgets/ElidingDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>

// Cuts by count, not at word ends: 250 characters give lines of 100, 100 and 50, and an empty text
// gives an empty string.
QString TElidingDelegate::InLines(const QString& text)
{
    QStringList lines;
    for (qsizetype at = 0; at < text.size(); at += TipLineLength)
        lines.append(text.mid(at, TipLineLength));
    return lines.join(QLatin1Char('\n'));
}

int TElidingDelegate::TextRoom(const QStyleOptionViewItem& option)
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The style keeps this margin free on both sides of the text, so a text rectangle of 100 with
    // a margin of 3 leaves 94.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget).width() - 2 * margin;
}

void TElidingDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyleOptionViewItem elided(option);
    initStyleOption(&elided, index);
    const int room = TextRoom(elided);
    // Without room the text is left as it is.
    if (room > 0 && elided.fontMetrics.horizontalAdvance(elided.text) > room)
        elided.text = elided.fontMetrics.elidedText(elided.text, elided.textElideMode, room);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &elided, painter, widget);
}

bool TElidingDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                 const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event && view && event->type() == QEvent::ToolTip) {
        const QString tip = index.data(Qt::ToolTipRole).toString();
        // Shorter tips go to the base class.
        if (tip.size() > TipLineLength) {
            QToolTip::showText(event->globalPos(), InLines(tip), view, view->visualRect(index));
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
