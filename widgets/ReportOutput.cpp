#include "widgets/ReportOutput.h"

#include "base/Dialogs.h"
#include "base/QuorvaneErrors.h"

#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

bool TReportOutput::HasPrinter()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

void TReportOutput::Setup(QPrinter& printer, const QString& documentName)
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    printer.setFullPage(false);
    printer.setDocName(documentName);
}

QString TReportOutput::PdfFilter()
{
    return QStringLiteral("PDF files (*.pdf);;All files (*)");
}

int TReportOutput::WritePdf(const QString& path, const QString& documentName, const PaintFunction& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    Setup(printer, documentName);
    const int pages = paint(printer);
    if (!QFileInfo::exists(path))
        throw EQuorvaneError(QStringLiteral("Cannot write %1").arg(path));
    return pages;
}

bool TReportOutput::Print(const QString& documentName, const PaintFunction& paint)
{
    if (!HasPrinter()) {
        FileDialogOptions o;
        o.title = documentName;
        o.filter = PdfFilter();
        o.fileName = documentName + QStringLiteral(".pdf");
        o.defaultSuffix = QStringLiteral("pdf");
        const FileDialogResult r = Dialogs::Current().SaveFile(o);
        if (!r.accepted || r.file().isEmpty())
            return false;
        WritePdf(r.file(), documentName, paint);
        return true;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    Setup(printer, documentName);
    paint(printer);
    return true;
}

QPrintPreviewDialog* TReportOutput::MakePreview(QPrinter& printer, const PaintFunction& paint,
                                                QWidget* parent)
{
    auto* dialog = new QPrintPreviewDialog(&printer, parent);
    dialog->setObjectName(QStringLiteral("PrintPreview"));
    dialog->setWindowTitle(printer.docName());
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [paint](QPrinter* p) {
        // Qt calls this from its own frame: nothing may escape it.
        try {
            paint(*p);
        } catch (...) {
        }
    });
    return dialog;
}

void TReportOutput::Preview(const QString& documentName, const PaintFunction& paint, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!HasPrinter())
        printer.setOutputFormat(QPrinter::PdfFormat);
    Setup(printer, documentName);
    QPrintPreviewDialog* dialog = MakePreview(printer, paint, parent);
    dialog->resize(900, 800);
    dialog->exec();
    delete dialog;
}
