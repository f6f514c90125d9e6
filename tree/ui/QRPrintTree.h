#pragma once

#include <QImage>
#include <QString>

class QPrinter;
class QWidget;

// The snapshot report of a tree control: the picture QRImage1 of what the control shows,
// centred below the page header "Hardcopy print from Quorvane", at its own size or smaller
// when the page is narrower.
class TfrmQRPrintTree
{
public:
    static QString ReportTitle() { return QStringLiteral("Quorvane hardcopy printout"); }
    static QString HeaderText() { return QStringLiteral("Hardcopy print from Quorvane"); }

    // The control painted on a white picture of its current size: only what it shows.
    static QImage Snapshot(QWidget* control);

    QImage QRImage1;
    int Paint(QPrinter& printer) const;
};
