#pragma once

#include <QString>
#include <QStyledItemDelegate>

// An item delegate for views that show long names (grids, the relation tree): a text wider
// than its cell is elided, in the view's elide mode, before the style lays it out (the style
// would lay a long text out first and elide a part of it only), and a long tooltip is shown
// in lines rather than as one line running off the screen.
class TElidingDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Characters of a tooltip line at most.
    static constexpr int TipLineLength = 100;
    // The text in lines of at most TipLineLength characters.
    static QString InLines(const QString& text);
    // The room the style leaves for the text of an item drawn with the option.
    static int TextRoom(const QStyleOptionViewItem& option);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
