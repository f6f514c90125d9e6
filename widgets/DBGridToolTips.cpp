// The tooltips of the grid: a cell too narrow for its text (a long name, elided) shows the
// whole text when the pointer rests on it.
#include "widgets/DBGridWithDrag.h"

#include <QAbstractItemDelegate>
#include <QHelpEvent>
#include <QStyleOptionViewItem>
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
} // namespace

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
    const QAbstractItemDelegate* delegate = itemDelegateForIndex(viewIndex);
    if (!delegate || delegate->sizeHint(option, viewIndex).width() <= option.rect.width())
        return {};
    return text;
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
