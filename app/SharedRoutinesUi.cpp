#include "SharedRoutinesUi.h"

#include <QApplication>
#include <QFontMetrics>
#include <QStyle>

int TextWidth(const QString& text, const QFont& font)
{
    const int border = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return QFontMetrics(font).horizontalAdvance(text) + 4 * border;
}

QCursor LoadAnimatedCursor(const QString& resourceName)
{
    // "HANDWAIT" and "HORSE" stand for waiting on the user; the others for busy work.
    if (resourceName.compare(QLatin1String("HANDWAIT"), Qt::CaseInsensitive) == 0 ||
        resourceName.compare(QLatin1String("HORSE"), Qt::CaseInsensitive) == 0)
        return QCursor(Qt::BusyCursor);
    return QCursor(Qt::WaitCursor);
}
