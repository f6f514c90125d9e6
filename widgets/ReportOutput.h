#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QPrintPreviewDialog;
class QWidget;

// Where a report goes: the printer, the preview window or a PDF file. A report is a function
// that paints all its pages on the printer it is given (A4 portrait, 10 mm margins) and answers
// how many it painted. Without an installed printer, printing writes a PDF to a file the user
// chooses, and the preview still works.
class TReportOutput
{
public:
    using PaintFunction = std::function<int(QPrinter&)>;

    static bool HasPrinter();
    // A4 portrait with 10 mm margins and the document name.
    static void Setup(QPrinter& printer, const QString& documentName);

    // Prints on the default printer, or without one asks for a PDF file and writes it. False
    // when the user cancelled the file choice.
    static bool Print(const QString& documentName, const PaintFunction& paint);
    // Writes the report as PDF; answers the number of pages painted.
    static int WritePdf(const QString& path, const QString& documentName, const PaintFunction& paint);

    // The preview window over the report (its print button prints as Print does). Preview
    // shows it modally; MakePreview leaves the showing to the caller.
    static void Preview(const QString& documentName, const PaintFunction& paint, QWidget* parent);
    static QPrintPreviewDialog* MakePreview(QPrinter& printer, const PaintFunction& paint, QWidget* parent);

    static QString PdfFilter();
};
