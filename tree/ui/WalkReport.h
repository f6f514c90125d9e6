#pragma once

#include <QString>

class QFontMetricsF;
class QPainter;
class QPrinter;
class TPrintTreeWalk;

// The walk report: the listing of a tree with its connector lines, one band per node below a
// page header (QRLabelHeader: the report title) and above a footer with the page number. The
// layout follows the report's units (1/96 inch): 20 units of indentation per level, the
// connector images 16 wide at level x 20, the start mark 24 x 12 and the stop mark 16 x 16
// after the connector, the text 10 points after them. The first line shows its text only.
class TWalkReport
{
public:
    static constexpr int IndentStep = 20;
    static constexpr int NodeLineWidth = 16; // QRImageNodeLine, QRImageLastLine, QRImageNodeLineMiddle
    static constexpr int StartWidth = 24;    // QRImageStart
    static constexpr int StartHeight = 12;
    static constexpr int StopWidth = 16; // QRImageStop
    static constexpr int BandHeight = 18;
    static constexpr int HeaderHeight = 32;
    static constexpr int FooterHeight = 22;

    TWalkReport(const TPrintTreeWalk& walk, QString title);

    QString Title() const { return m_title; }
    // The left edge of a line's text, in units.
    static int TextLeft(int level, int state);

    // Paints every page; answers the number of pages.
    int Paint(QPrinter& printer) const;
    // How many node bands a page of the printer holds.
    int RowsPerPage(const QPrinter& printer) const;
    int PageCount(const QPrinter& printer) const;
    static QString PageFooter(int page, int pages);
    // A caption as its band prints it: elided in its middle when wider than the band, so that
    // long names of one beginning keep the ends that tell them apart; never overprinted.
    static QString FittedCaption(const QString& caption, const QFontMetricsF& metrics, double width);

private:
    void paintRow(QPainter& p, int row, double top, double scale, double width) const;

    const TPrintTreeWalk& m_walk;
    QString m_title;
};
