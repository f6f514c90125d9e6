#include "tree/ui/WalkReport.h"

#include "tree/core/PrintTreeWalk.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <algorithm>

namespace {

double UnitScale(const QPrinter& printer)
{
    return printer.resolution() / 96.0;
}

QFont LabelFont(bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(10);
    f.setBold(bold);
    return f;
}

// The five images, drawn in a box of the band's full height so that the lines of one band
// meet those of the next.
void DrawNodeLine(QPainter& p, const QRectF& box, bool last)
{
    const double x = box.left() + box.width() / 2;
    const double mid = box.top() + box.height() / 2;
    p.drawLine(QPointF(x, box.top()), QPointF(x, last ? mid : box.bottom()));
    p.drawLine(QPointF(x, mid), QPointF(box.right(), mid));
}

void DrawContinuation(QPainter& p, const QRectF& box)
{
    const double x = box.left() + box.width() / 2;
    p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
}

void DrawStart(QPainter& p, const QRectF& box)
{
    // A green tag pointing right.
    QPainterPath tag;
    const double tip = box.width() * 0.3;
    tag.moveTo(box.left(), box.top());
    tag.lineTo(box.right() - tip, box.top());
    tag.lineTo(box.right(), box.center().y());
    tag.lineTo(box.right() - tip, box.bottom());
    tag.lineTo(box.left(), box.bottom());
    tag.closeSubpath();
    p.save();
    p.setPen(QPen(QColor(0, 100, 0), box.height() / 12));
    p.setBrush(QColor(0, 170, 0));
    p.drawPath(tag);
    p.restore();
}

void DrawStop(QPainter& p, const QRectF& box)
{
    // A red no-entry sign.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 0, 0));
    p.drawEllipse(box);
    p.setBrush(Qt::white);
    const double h = box.height() / 5;
    p.drawRect(QRectF(box.left() + box.width() / 5, box.center().y() - h / 2, box.width() * 3 / 5, h));
    p.restore();
}

} // namespace

TWalkReport::TWalkReport(const TPrintTreeWalk& walk, QString title) : m_walk(walk), m_title(std::move(title))
{
}

int TWalkReport::TextLeft(int level, int state)
{
    int left = level * IndentStep + NodeLineWidth;
    if (state == 1)
        left += StartWidth + 10;
    else if (state == 2)
        left += StopWidth + 10;
    return left;
}

QString TWalkReport::PageFooter(int page, int pages)
{
    return QStringLiteral("Page %1 of %2").arg(QString::number(page), QString::number(pages));
}

int TWalkReport::RowsPerPage(const QPrinter& printer) const
{
    const double s = UnitScale(printer);
    const double body = printer.height() / s - HeaderHeight - FooterHeight;
    return std::max(1, static_cast<int>(body / BandHeight));
}

int TWalkReport::PageCount(const QPrinter& printer) const
{
    const int rows = RowsPerPage(printer);
    return std::max(1, (m_walk.NodeCount() + rows - 1) / rows);
}

int TWalkReport::Paint(QPrinter& printer) const
{
    const double s = UnitScale(printer);
    const double width = printer.width();
    const int rows = RowsPerPage(printer);
    const int pages = PageCount(printer);
    QPainter p(&printer);
    if (!p.isActive())
        return 0;
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            printer.newPage();
        // QRLabelHeader, then a rule below it.
        p.setFont(LabelFont(true));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, width, (HeaderHeight - 8) * s), Qt::AlignLeft | Qt::AlignVCenter, m_title);
        p.setPen(QPen(Qt::black, s));
        p.drawLine(QPointF(0, (HeaderHeight - 6) * s), QPointF(width, (HeaderHeight - 6) * s));

        p.setFont(LabelFont());
        const int first = page * rows;
        const int end = std::min(m_walk.NodeCount(), first + rows);
        for (int row = first; row < end; ++row)
            paintRow(p, row, (HeaderHeight + (row - first) * BandHeight) * s, s, width);

        p.setPen(Qt::black);
        p.drawText(QRectF(0, printer.height() - FooterHeight * s, width, FooterHeight * s),
                   Qt::AlignRight | Qt::AlignBottom, PageFooter(page + 1, pages));
    }
    return pages;
}

void TWalkReport::paintRow(QPainter& p, int row, double top, double s, double width) const
{
    const TWalkNode& node = m_walk.Nodes()[static_cast<size_t>(row)];
    const double band = BandHeight * s;
    p.setPen(QPen(Qt::black, std::max(1.0, s * 0.8)));
    if (row > 0) {
        const double x = node.Level * IndentStep * s;
        DrawNodeLine(p, QRectF(x, top, NodeLineWidth * s, band), m_walk.IsLastConnector(row));
        for (int level = 0; level <= m_walk.MaxLevel(); ++level)
            if (m_walk.HasContinuation(row, level))
                DrawContinuation(p, QRectF(level * IndentStep * s, top, NodeLineWidth * s, band));
        const double markLeft = x + NodeLineWidth * s;
        if (node.State == 1)
            DrawStart(p,
                      QRectF(markLeft, top + (band - StartHeight * s) / 2, StartWidth * s, StartHeight * s));
        else if (node.State == 2)
            DrawStop(p, QRectF(markLeft, top + (band - StopWidth * s) / 2, StopWidth * s, StopWidth * s));
    }
    const double left = TextLeft(node.Level, node.State) * s;
    p.setPen(Qt::black);
    const QFontMetricsF fm(p.font(), p.device());
    const QString text = FittedCaption(node.Caption, fm, width - left);
    p.drawText(QRectF(left, top, width - left, band), Qt::AlignLeft | Qt::AlignVCenter, text);
}

QString TWalkReport::FittedCaption(const QString& caption, const QFontMetricsF& metrics, double width)
{
    return metrics.elidedText(caption, Qt::ElideMiddle, std::max(0.0, width));
}
