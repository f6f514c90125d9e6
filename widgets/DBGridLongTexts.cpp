// Long texts in the grid: a cell too narrow for its text (a long name) shows it elided in
// its middle, and the whole text as its tooltip when the pointer rests on it.
#include "widgets/DBGridWithDrag.h"

#include "widgets/ElidingDelegate.h"

#include <QHelpEvent>
#include <QStyleOptionViewItem>
#include <QToolTip>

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
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    const QVariant icon = viewIndex.data(Qt::DecorationRole);
    if (icon.isValid())
        option.features |= QStyleOptionViewItem::HasDecoration;
    return option.fontMetrics.horizontalAdvance(text) > TElidingDelegate::TextRoom(option) ? text : QString();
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
        QToolTip::showText(help->globalPos(), TElidingDelegate::InLines(tip), viewport(), visualRect(index));
    }
    return true;
}
