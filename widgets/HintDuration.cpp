/*
 * Gives a widget whose hint duration is unset, meaning negative, the fixed one just before its
 * hint shows.
 */
#include "widgets/HintDuration.h"

#include <QEvent>
#include <QWidget>

bool THintDuration::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->toolTipDuration() < 0)
            w->setToolTipDuration(m_ms);
    }
    return QObject::eventFilter(watched, event);
}
