/*
 * Shows one text file read-only under a bar that prints, closes and reports the caret position.
 * LoadContent picks one of three routes into the source view: the installed XML formatter, a
 * UTF-16 conversion in memory, or the view opening the file by path. The file is remembered only
 * once its content is shown, and the caret label, printing and dragging all work from that
 * remembered name. A filter on the bar turns a left press followed by enough movement into a drag
 * of the file.
 */
#include "widgets/FrameSimpleViewer.h"

#include "base/MessageSink.h"
#include "base/Paths.h"
#include "base/QuorvaneErrors.h"
#include "widgets/ReportOutput.h"
#include "widgets/SharedRoutinesUi.h"
#include "widgets/SourceView.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTextLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Held inside a function, so it is constructed on first use and can be set at any point of
// start-up. It stays empty until SetXmlFormatter runs, and LoadContent tests for that before
// calling it. All viewers share it.
TFrameSimpleViewer::XmlFormatter& Formatter()
{
    static TFrameSimpleViewer::XmlFormatter f;
    return f;
}
} // namespace

void TFrameSimpleViewer::SetXmlFormatter(XmlFormatter formatter)
{
    Formatter() = std::move(formatter);
}

TFrameSimpleViewer::TFrameSimpleViewer(QWidget* parent, bool xmlFormatting)
    : TFrameViewerBase(parent), XmlFormatting(xmlFormatting)
{
    setObjectName(QStringLiteral("FrameSimpleViewer"));
    PanelSimpleViewer = new QFrame(this);
    PanelSimpleViewer->setObjectName(QStringLiteral("PanelSimpleViewer"));
    // The hand cursor and the hint go with the event filter installed on this panel below, which
    // starts the drag.
    PanelSimpleViewer->setCursor(Qt::OpenHandCursor);
    PanelSimpleViewer->setToolTip(QStringLiteral("Drag from here to copy the file"));
    BitBtnPrint = new QPushButton(QStringLiteral("&Print"), PanelSimpleViewer);
    BitBtnPrint->setObjectName(QStringLiteral("BitBtnPrint"));
    BitBtnClose = new QPushButton(QStringLiteral("&Close"), PanelSimpleViewer);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    LabelPosition = new QLabel(PanelSimpleViewer);
    LabelPosition->setObjectName(QStringLiteral("LabelPosition"));
    auto* row = new QHBoxLayout(PanelSimpleViewer);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(BitBtnPrint);
    row->addWidget(BitBtnClose);
    row->addSpacing(12);
    row->addWidget(LabelPosition, 1);

    RichEditSourceView = new TSourceView(this);
    RichEditSourceView->setObjectName(QStringLiteral("RichEditSourceView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(PanelSimpleViewer);
    column->addWidget(RichEditSourceView, 1);

    PanelSimpleViewer->installEventFilter(this);
    connect(RichEditSourceView, &TSourceView::CaretMoved, this, &TFrameSimpleViewer::showPosition);
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] {
        // Qt does not support exceptions passing through its signal and event code, so a printing
        // error has to end here as a message.
        try {
            PrintContent();
        } catch (const EQuorvaneError& e) {
            if (StatusLink)
                StatusLink->AddError(e.message(), true);
        }
    });
    // A close request to the active window: the main window closes its shown page on it.
    connect(BitBtnClose, &QPushButton::clicked, this, [] {
        // Queued, so the click is fully handled before the window closes and possibly deletes this
        // frame together with the button.
        if (QWidget* w = QApplication::activeWindow())
            QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
    });
}

// Puts the frame into the page's layout, making one when the page has none. With a null page the
// frame has no parent and the caller owns it.
TFrameSimpleViewer* TFrameSimpleViewer::CreateViewer(QWidget* page, const QFont& font, const QString& path,
                                                     bool xmlFormatting)
{
    auto* frame = new TFrameSimpleViewer(page, xmlFormatting);
    if (page) {
        if (!page->layout()) {
            auto* l = new QVBoxLayout(page);
            l->setContentsMargins(0, 0, 0, 0);
        }
        page->layout()->addWidget(frame);
    }
    // The font goes first because LoadContent measures the tab width of formatted XML with the
    // view's font.
    frame->SetViewerFont(font);
    frame->LoadContent(path);
    return frame;
}

void TFrameSimpleViewer::SetViewerFont(const QFont& font)
{
    TFrameViewerBase::SetViewerFont(font);
    RichEditSourceView->setFont(font);
}

void TFrameSimpleViewer::SetTabStops(int first, int step, int count)
{
    RichEditSourceView->SetTabStops(first, step, count);
}

void TFrameSimpleViewer::LoadContent(const QString& path)
{
    // The dot and comma delimit the suffix, so only whole ones match: "a.XML" gives ".xml,", which
    // is in the list, while "a.xm" gives ".xm,", which is not.
    const QString suffix = QLatin1Char('.') + QFileInfo(path).suffix().toLower() + QLatin1Char(',');
    if (XmlFormatting && Formatter() && QStringLiteral(".wsdl,.xml,").contains(suffix) && suffix.size() > 2) {
        RichEditSourceView->SetContent(Formatter()(path).toUtf8());
        SetTabStops(1, TextWidth(QStringLiteral("ww"), RichEditSourceView->font()), 15);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EQuorvaneError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
        // The two bytes are consumed here, so the readAll below starts after the mark.
        const QByteArray head = file.read(2);
        if (head == QByteArray("\xff\xfe", 2)) {
            // UTF-16 with its byte-order mark: converted once, then shown from memory.
            const QByteArray wide = file.readAll();
            // The size is in 16-bit units: 6 bytes after the mark make 3 units, and an odd last
            // byte is left out.
            const QString text =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.constData()), wide.size() / 2);
            RichEditSourceView->SetContent(text.toUtf8());
        } else {
            // From here the view opens the file itself by its path; this handle served only to
            // look at the first bytes.
            file.close();
            QString error;
            if (!RichEditSourceView->OpenFile(path, &error))
                throw EQuorvaneError(QStringLiteral("Cannot open %1: %2").arg(path, error));
        }
    }
    // Reached only when no route has thrown, so a failed load leaves the earlier FileName and
    // FileTime in place. It must precede showPosition, which prints FileName.
    LoadFile(path);
    showPosition(0, RichEditSourceView->LineCount() - 1);
}

void TFrameSimpleViewer::LoadFile(const QString& path)
{
    FileName = path;
    FileTime = FileDateTime(path);
}

QString TFrameSimpleViewer::PositionText(int line, int lineCount, const QString& fileName)
{
    return QStringLiteral("Line %1 of %2 in %3 ")
        .arg(QString::number(line + 1), QString::number(lineCount + 1), fileName);
}

// The label shows the bare file name, the status bar the full path.
void TFrameSimpleViewer::showPosition(int line, int lineCount)
{
    const QString text = PositionText(line, lineCount, FileName);
    LabelPosition->setText(PositionText(line, lineCount, QFileInfo(FileName).fileName()));
    if (StatusLink)
        StatusLink->ShowInfo(text);
}

void TFrameSimpleViewer::PrintContent()
{
    TSourceView* view = RichEditSourceView;
    // Done before painting because the paint loop runs up to LineCount and has to reach the end of
    // the file.
    view->CompleteIndex();
    const QFont font = view->font();
    const qreal tabStep = view->TabStep();
    // Paints the whole text and returns the number of pages, or 0 when the painter cannot start on
    // the printer.
    const auto paint = [view, font, tabStep](QPrinter& printer) {
        QPainter p(&printer);
        if (!p.isActive())
            return 0;
        QFont f = font;
        p.setFont(f);
        const qreal lineHeight = QFontMetricsF(f, &printer).lineSpacing();
        // At least one line a page, which also keeps the remainder below from dividing by zero.
        const int perPage = std::max(1, static_cast<int>(printer.height() / lineHeight));
        // Tab stops are kept in 96-per-inch pixels and scaled to the printer: at 600 dpi the
        // factor is 6.25, so a step of 40 becomes 250.
        const qreal scale = printer.resolution() / 96.0;
        int pages = 1;
        for (int line = 0; line < view->LineCount(); ++line) {
            const int onPage = line % perPage;
            if (line > 0 && onPage == 0) {
                printer.newPage();
                ++pages;
            }
            QTextLayout layout(view->LineText(line), f, &printer);
            QTextOption option;
            // Each text line takes exactly one printed line, which the page arithmetic relies on;
            // wrapped lines would overlap the next ones.
            option.setWrapMode(QTextOption::NoWrap);
            option.setTabStopDistance(tabStep * scale);
            layout.setTextOption(option);
            layout.beginLayout();
            layout.createLine().setLineWidth(printer.width());
            layout.endLayout();
            layout.draw(&p, QPointF(0, onPage * lineHeight));
        }
        return pages;
    };
    TReportOutput::Print(QFileInfo(FileName).fileName(), paint);
}

void TFrameSimpleViewer::startDrag()
{
    // The view is read-only: what is dragged is always the file as it is on disk.
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data, so it is not deleted here.
    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(FileName)});
    drag->setMimeData(mime);
    const QPixmap image = RichEditSourceView->grab();
    // The drag picture is at most 240 pixels wide: a view 800 wide is scaled down to 240, one 100
    // wide keeps its size.
    drag->setPixmap(image.scaledToWidth(std::min(240, std::max(1, image.width())), Qt::SmoothTransformation));
    // Only copying is offered, so a drop target cannot ask for the file to be moved. The call
    // returns when the drag has ended.
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// Follows a press on the panel until it is released or becomes a drag. Nothing is tracked before a
// file has been loaded, as there would be nothing to drag.
bool TFrameSimpleViewer::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == PanelSimpleViewer && !FileName.isEmpty()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            m_pressed = me->button() == Qt::LeftButton;
            m_pressPos = me->position().toPoint();
        } else if (e->type() == QEvent::MouseButtonRelease) {
            m_pressed = false;
        } else if (e->type() == QEvent::MouseMove && m_pressed) {
            auto* me = static_cast<QMouseEvent*>(e);
            if ((me->position().toPoint() - m_pressPos).manhattanLength() >=
                QApplication::startDragDistance()) {
                // Cleared before the drag because exec runs its own event loop and the release may
                // never arrive here; a later move would otherwise start another drag.
                m_pressed = false;
                startDrag();
                return true;
            }
        }
    }
    return TFrameViewerBase::eventFilter(watched, e);
}
