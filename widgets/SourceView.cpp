/*
 * Shows text line by line from a byte buffer, without decoding it as a whole. OpenFile and
 * SetContent fill the state and call start, which runs indexSlice once directly and leaves the
 * rest to a timer; each slice reads more bytes, tests the encoding and records where lines begin.
 * Painting, the mouse and the caret fetch single lines through LineText and lay them out with
 * layoutLine, so columns agree between them. Line numbers reach only as far as the index has come,
 * so code that needs the real end calls CompleteIndex first. Caret and anchor together form the
 * selection, which is empty when they coincide.
 */
#include "widgets/SourceView.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int LeftMargin = 4;
}

TSourceView::TSourceView(QWidget* parent) : QAbstractScrollArea(parent)
{
    // Bars that are always present keep the viewport's size independent of the ranges that
    // updateScrollBars derives from it.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // An interval of 0 fires whenever the event loop has nothing else waiting, so indexing goes on
    // between user events.
    m_indexTimer.setInterval(0);
    connect(&m_indexTimer, &QTimer::timeout, this, &TSourceView::indexSlice);
    SetTabStops(0, 0, 0);
}

TSourceView::~TSourceView()
{
    Clear();
}

// Returns to the empty state before new content and on destruction. For the longest line, -1 as
// its number means none is known and -1 as its width means not yet measured.
void TSourceView::Clear()
{
    m_indexTimer.stop();
    m_file.close();
    m_buffer.clear();
    m_size = m_indexed = m_longestLine = 0;
    m_longestLineNo = -1;
    m_longestWidth = -1;
    m_lineStarts.clear();
    m_latin1 = false;
    m_decoder.reset();
    m_caretLine = m_caretColumn = m_anchorLine = m_anchorColumn = 0;
    updateScrollBars();
    viewport()->update();
}

// The old content is gone even if opening fails, which leaves an empty view. The error text is
// optional.
bool TSourceView::OpenFile(const QString& path, QString* error)
{
    Clear();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    // A file that grows while it is read is shown as it was when opened.
    m_size = m_file.size();
    m_buffer.reserve(m_size);
    start();
    return true;
}

void TSourceView::SetContent(const QByteArray& utf8)
{
    Clear();
    m_buffer = utf8;
    m_size = m_buffer.size();
    start();
}

void TSourceView::start()
{
    m_decoder = std::make_unique<QStringDecoder>(QStringDecoder::Utf8);
    m_lineStarts.push_back(0);
    indexSlice(); // the first screen at once
    if (!IndexComplete())
        m_indexTimer.start();
    updateScrollBars();
    viewport()->update();
    // While the timer is still running, the last line reported here is only the last one indexed
    // so far. If the first slice completed the index, IndexingFinished has been sent before this.
    emit CaretMoved(0, LineCount() - 1);
}

void TSourceView::indexSlice()
{
    qint64 end = std::min(m_size, m_indexed + SliceBytes);
    if (m_file.isOpen() && m_buffer.size() < end) {
        // Reads just what the buffer lacks up to the slice's end. Content from SetContent is there
        // already and its file is closed, so it skips this.
        m_buffer.append(m_file.read(end - m_buffer.size()));
        if (m_buffer.size() < end) // cut short on disk meanwhile
            m_size = end = m_buffer.size();
    }
    // Taken after the append, which may move the buffer.
    const char* d = data();
    // The UTF-8 test of this slice (a sequence cut at the slice's end waits for the next).
    if (!m_latin1 && m_decoder) {
        QStringDecoder& dec = *m_decoder;
        // Decoding only to learn whether the bytes are valid; the text is not kept.
        const QByteArrayView slice(d + m_indexed, end - m_indexed);
        std::vector<QChar> scratch(static_cast<size_t>(dec.requiredSpace(slice.size())));
        dec.appendToBuffer(scratch.data(), slice);
        // One invalid sequence switches the whole text to Latin-1, lines already shown included,
        // hence the repaint at the end of the slice.
        if (dec.hasError())
            m_latin1 = true;
    }
    qint64 pos = m_indexed;
    while (pos < end) {
        const void* nl = std::memchr(d + pos, '\n', static_cast<size_t>(end - pos));
        if (!nl)
            break;
        const qint64 next = static_cast<const char*>(nl) - d + 1;
        // Called before the next start is stored, because noteLineLength takes the last line known
        // as the one that has just ended.
        noteLineLength(next - m_lineStarts.back());
        // A newline at the very end opens no further line: "ab\ncd\n" has 6 bytes and gets the
        // starts 0 and 3, not 6.
        if (next < m_size)
            m_lineStarts.push_back(next);
        pos = next;
    }
    m_indexed = end;
    if (IndexComplete()) {
        // The last line may have no newline to end it, so its length is noted here.
        noteLineLength(m_size - m_lineStarts.back());
        m_indexTimer.stop();
        m_decoder.reset();
        m_file.close();
        emit IndexingFinished();
    }
    updateScrollBars();
    if (m_latin1 || IndexComplete())
        viewport()->update();
}

// Runs the remaining slices in one go, so the caller waits until the whole content is read.
void TSourceView::CompleteIndex()
{
    while (!IndexComplete())
        indexSlice();
}

// The result refers to the buffer's bytes without copying them, so it must not be kept past a
// change of m_buffer. An unknown line gives an empty array.
QByteArray TSourceView::lineBytes(int line, bool limited) const
{
    if (line < 0 || line >= LineCount())
        return QByteArray();
    const qint64 begin = m_lineStarts[static_cast<size_t>(line)];
    qint64 end = line + 1 < LineCount() ? m_lineStarts[static_cast<size_t>(line) + 1] : m_indexed;
    if (line + 1 == LineCount() && !IndexComplete()) {
        // The last line indexed may run on into the part not yet indexed.
        const void* nl = std::memchr(data() + begin, '\n', static_cast<size_t>(m_buffer.size() - begin));
        end = nl ? static_cast<const char*>(nl) - data() + 1 : m_buffer.size();
    }
    // Removes one newline and then one carriage return, so "ab\r\n" and "ab\n" both give "ab".
    if (end > begin && data()[end - 1] == '\n')
        --end;
    if (end > begin && data()[end - 1] == '\r')
        --end;
    // UTF-8 takes at most four bytes a character, so four times the limit is enough to fill the
    // shown length without decoding a huge line in full.
    const qint64 length =
        limited ? std::min<qint64>(end - begin, qint64(MaxShownLineLength) * 4) : end - begin;
    return QByteArray::fromRawData(data() + begin, length);
}

QString TSourceView::CutMark()
{
    return QStringLiteral(" ... [line cut after %1 characters]").arg(MaxShownLineLength);
}

// Caret columns count the characters of this text, with the mark of a cut line included.
QString TSourceView::LineText(int line) const
{
    const QByteArray bytes = lineBytes(line);
    QString text = m_latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    // Fewer bytes were read than the line holds, or they made more characters than are shown.
    bool cut = text.size() > MaxShownLineLength;
    if (!cut && bytes.size() == qsizetype(MaxShownLineLength) * 4)
        cut = lineBytes(line, false).size() > bytes.size();
    if (cut) {
        text.truncate(MaxShownLineLength);
        text += CutMark();
    }
    return text;
}

// The stops lie at first * step and then every step: 2, 40 and 3 give 80, 120 and 160. A step of 0
// or less leaves m_tabs empty, and changeEvent takes that as the sign to work out the default
// again for a new font.
void TSourceView::SetTabStops(int first, int step, int count)
{
    m_tabs.clear();
    if (step <= 0) {
        // Eight average characters, as a text control's default.
        m_tabStep = fontMetrics().horizontalAdvance(QLatin1Char('x')) * 8;
    } else {
        m_tabStep = step;
        qreal x = first * step;
        for (int i = 0; i < count; ++i, x += step)
            m_tabs << x;
    }
    m_longestWidth = -1;
    updateScrollBars();
    viewport()->update();
}

void TSourceView::layoutLine(QTextLayout& layout, const QString& text) const
{
    layout.setText(text);
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(m_tabStep);
    if (!m_tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (qreal x : m_tabs)
            tabs << QTextOption::Tab(x, QTextOption::LeftTab);
        option.setTabs(tabs);
    }
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    // With wrapping off and a width far beyond any shown line, the text stays on a single line,
    // which is why callers read lineAt(0).
    if (l.isValid())
        l.setLineWidth(1e7);
    layout.endLayout();
}

int TSourceView::FirstVisibleLine() const
{
    return verticalScrollBar()->value();
}

// Counts whole lines, and at least one, so that paging moves even in a very low viewport.
int TSourceView::VisibleLineCount() const
{
    return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

// Compares lengths in bytes, which needs no decoding. The width in pixels is marked as unknown and
// measured by updateScrollBars when needed.
void TSourceView::noteLineLength(qint64 bytes)
{
    if (bytes <= m_longestLine)
        return;
    m_longestLine = bytes;
    m_longestLineNo = LineCount() - 1;
    m_longestWidth = -1;
}

void TSourceView::updateScrollBars()
{
    const int visible = VisibleLineCount();
    // The vertical bar counts lines, not pixels: 100 lines with 30 visible give a range of 0 to
    // 70.
    verticalScrollBar()->setRange(0, std::max(0, LineCount() - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
    const qreal charWidth = fontMetrics().averageCharWidth();
    qreal textWidth = std::min<qint64>(m_longestLine, MaxShownLineLength + CutMark().size()) * charWidth;
    // The longest line as it is drawn, so that its end (and the mark of a cut line) can be
    // scrolled to whatever the widths of its characters.
    if (m_longestLineNo >= 0 && m_longestLineNo < LineCount()) {
        // Measured once and kept until the longest line, the tab stops or the font change, since
        // this runs after every slice and every resize.
        if (m_longestWidth < 0) {
            QTextLayout layout;
            layoutLine(layout, LineText(m_longestLineNo));
            m_longestWidth = layout.lineAt(0).naturalTextWidth();
        }
        textWidth = std::max(textWidth, m_longestWidth);
    }
    const int width = static_cast<int>(std::ceil(textWidth)) + 2 * LeftMargin;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(static_cast<int>(charWidth * 2));
}

void TSourceView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const int h = fontMetrics().lineSpacing();
    const int first = FirstVisibleLine();
    // One line more than fits whole is drawn, to fill a partly visible row at the bottom: at a
    // height of 205 and a spacing of 20, rows 0 to 10.
    const int last = std::min(LineCount() - 1, first + VisibleLineCount());
    const qreal x0 = LeftMargin - horizontalScrollBar()->value();
    const int selFromLine = std::min(m_anchorLine, m_caretLine);
    const int selToLine = std::max(m_anchorLine, m_caretLine);
    // The anchor may lie after the caret when a selection was made backwards, so the ends are put
    // in order before drawing.
    const bool forward =
        m_anchorLine < m_caretLine || (m_anchorLine == m_caretLine && m_anchorColumn <= m_caretColumn);
    const int selFromCol = forward ? m_anchorColumn : m_caretColumn;
    const int selToCol = forward ? m_caretColumn : m_anchorColumn;
    const bool selection = HasSelection();
    for (int line = first; line <= last; ++line) {
        QTextLayout layout;
        const QString text = LineText(line);
        layoutLine(layout, text);
        const QPointF at(x0, (line - first) * h);
        QList<QTextLayout::FormatRange> ranges;
        if (selection && line >= selFromLine && line <= selToLine) {
            const int from = line == selFromLine ? selFromCol : 0;
            // On a line selected through its end the range runs one position past the text, where
            // SelectedText puts the line break.
            const int to = line == selToLine ? selToCol : static_cast<int>(text.size()) + 1;
            QTextLayout::FormatRange r;
            r.start = from;
            r.length = std::max(0, to - from);
            r.format.setBackground(palette().highlight());
            r.format.setForeground(palette().highlightedText());
            ranges << r;
        }
        layout.draw(&p, at, ranges);
        if (line == m_caretLine && hasFocus())
            layout.drawCursor(&p, at, std::min<int>(m_caretColumn, text.size()));
    }
}

void TSourceView::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void TSourceView::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        m_longestWidth = -1;
        // The default tab distance is made of character widths, so it has to follow the font.
        if (m_tabs.isEmpty())
            SetTabStops(0, 0, 0);
        updateScrollBars();
        viewport()->update();
    }
}

bool TSourceView::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        viewport()->update();
    return QAbstractScrollArea::viewportEvent(e);
}

// Undoes the shift that paintEvent applies, turning a viewport position into one within the laid
// out line.
int TSourceView::columnAt(int line, qreal x) const
{
    QTextLayout layout;
    layoutLine(layout, LineText(line));
    return layout.lineAt(0).xToCursor(x - LeftMargin + horizontalScrollBar()->value());
}

// Limits both values, so callers may pass a line before the first or past the last. The column is
// limited after the line, as it depends on that line's text; moving through a short line therefore
// loses a larger column. Without extendSelection the anchor follows and the selection is gone.
void TSourceView::SetCaret(int line, int column, bool extendSelection)
{
    line = std::clamp(line, 0, std::max(0, LineCount() - 1));
    column = std::clamp(column, 0, static_cast<int>(LineText(line).size()));
    m_caretLine = line;
    m_caretColumn = column;
    if (!extendSelection) {
        m_anchorLine = line;
        m_anchorColumn = column;
    }
    ensureCaretVisible();
    viewport()->update();
    emit CaretMoved(m_caretLine, LineCount() - 1);
}

void TSourceView::ensureCaretVisible()
{
    QScrollBar* v = verticalScrollBar();
    if (m_caretLine < v->value())
        v->setValue(m_caretLine);
    else if (m_caretLine >= v->value() + VisibleLineCount())
        v->setValue(m_caretLine - VisibleLineCount() + 1);
    QTextLayout layout;
    layoutLine(layout, LineText(m_caretLine));
    const qreal x = layout.lineAt(0).cursorToX(m_caretColumn);
    QScrollBar* hbar = horizontalScrollBar();
    const int w = viewport()->width() - 2 * LeftMargin;
    if (x < hbar->value())
        hbar->setValue(static_cast<int>(x));
    else if (x > hbar->value() + w)
        hbar->setValue(static_cast<int>(x) - w);
}

bool TSourceView::HasSelection() const
{
    return m_anchorLine != m_caretLine || m_anchorColumn != m_caretColumn;
}

// Lines are joined by a plain newline whatever ends them in the content, and the last one gets
// none.
QString TSourceView::SelectedText() const
{
    if (!HasSelection())
        return QString();
    const bool forward =
        m_anchorLine < m_caretLine || (m_anchorLine == m_caretLine && m_anchorColumn <= m_caretColumn);
    const int l1 = forward ? m_anchorLine : m_caretLine, c1 = forward ? m_anchorColumn : m_caretColumn;
    const int l2 = forward ? m_caretLine : m_anchorLine, c2 = forward ? m_caretColumn : m_anchorColumn;
    QString out;
    for (int line = l1; line <= l2; ++line) {
        const QString text = LineText(line);
        const int from = line == l1 ? c1 : 0;
        const int to = line == l2 ? c2 : static_cast<int>(text.size());
        out += text.mid(from, to - from);
        if (line < l2)
            out += QLatin1Char('\n');
    }
    return out;
}

void TSourceView::SelectAll()
{
    // Without this, only the lines indexed so far would be selected. The anchor is then set to the
    // start and SetCaret, extending, leaves it there.
    CompleteIndex();
    m_anchorLine = m_anchorColumn = 0;
    SetCaret(LineCount() - 1, static_cast<int>(LineText(LineCount() - 1).size()), true);
}

void TSourceView::Copy() const
{
    // With nothing selected the clipboard keeps its content.
    if (HasSelection())
        QApplication::clipboard()->setText(SelectedText());
}

// The keys only work out a target and leave limits, scrolling and the signal to SetCaret; Shift
// keeps the anchor. Keys not handled here go to the base class.
void TSourceView::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    int line = m_caretLine;
    int column = m_caretColumn;
    switch (e->key()) {
    case Qt::Key_Up:
        --line;
        break;
    case Qt::Key_Down:
        ++line;
        break;
    case Qt::Key_PageUp:
        line -= VisibleLineCount();
        break;
    case Qt::Key_PageDown:
        line += VisibleLineCount();
        break;
    case Qt::Key_Left:
        if (column > 0)
            --column;
        else if (line > 0)
            column = static_cast<int>(LineText(--line).size());
        break;
    case Qt::Key_Right:
        if (column < LineText(line).size())
            ++column;
        else if (line + 1 < LineCount()) {
            ++line;
            column = 0;
        }
        break;
    case Qt::Key_Home:
        if (ctrl)
            line = 0;
        column = 0;
        break;
    case Qt::Key_End:
        if (ctrl) {
            // Ctrl+End needs the true last line, so the rest of the index is built first.
            CompleteIndex();
            line = LineCount() - 1;
        }
        column = static_cast<int>(LineText(std::clamp(line, 0, std::max(0, LineCount() - 1))).size());
        break;
    default:
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    SetCaret(line, column, shift);
}

void TSourceView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(e);
    const int line = FirstVisibleLine() + static_cast<int>(e->position().y()) / fontMetrics().lineSpacing();
    const int clamped = std::clamp(line, 0, std::max(0, LineCount() - 1));
    SetCaret(clamped, columnAt(clamped, e->position().x()), e->modifiers() & Qt::ShiftModifier);
}

void TSourceView::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(e);
    // While the button is held, positions outside the viewport arrive too. They give lines above
    // or below the visible ones, and SetCaret scrolls to them; the anchor stays where the press
    // put it.
    const int line = FirstVisibleLine() + static_cast<int>(e->position().y()) / fontMetrics().lineSpacing();
    const int clamped = std::clamp(line, 0, std::max(0, LineCount() - 1));
    SetCaret(clamped, columnAt(clamped, e->position().x()), true);
}
