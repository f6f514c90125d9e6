/*
 * Prints a picture of a widget on one page: Snapshot() renders the widget into an image, and
 * Paint() draws the image held in QRImage1 below a header line. Paint() returns 1 for a drawn
 * page, or 0 when painting on the printer cannot start.
 */
#include "tree/ui/QRPrintTree.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QWidget>

QImage TfrmQRPrintTree::Snapshot(QWidget* control)
{
    QPixmap picture(control->size());
    picture.fill(Qt::white);
    control->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return picture.toImage();
}

int TfrmQRPrintTree::Paint(QPrinter& printer) const
{
    QPainter p(&printer);
    if (!p.isActive())
        return 0;
    // Sizes are given in pixels of 96 dpi: at 600 dpi s is 6.25, and a picture 800 pixels wide
    // takes 5000 dots.
    const double s = printer.resolution() / 96.0;
    const double width = printer.width();
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(10);
    p.setFont(f);
    const double header = 32 * s;
    p.drawText(QRectF(0, 0, width, header - 8 * s), Qt::AlignHCenter | Qt::AlignVCenter, HeaderText());
    if (!QRImage1.isNull()) {
        // The picture's pixels are screen pixels: at its own size on paper, shrunk to fit.
        QSizeF size(QRImage1.width() * s, QRImage1.height() * s);
        // The box is at most the picture's own size, so nothing is enlarged: 5000 x 2500 on a
        // width of 4500 becomes 4500 x 2250.
        size.scale(QSizeF(std::min(size.width(), width), std::min(size.height(), printer.height() - header)),
                   Qt::KeepAspectRatio);
        p.drawImage(QRectF((width - size.width()) / 2, header, size.width(), size.height()), QRImage1);
    }
    return 1;
}
