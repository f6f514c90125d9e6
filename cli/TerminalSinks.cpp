/*
 * Prints the messages and the progress of long operations on a terminal. Messages that let the
 * work go on are written to the output stream; those that end it are counted, written to the error
 * stream and followed by ESilentAbort, which tells callers that the text was already shown.
 * Progress is a single line on standard error, drawn over itself from the caption, count, position
 * and nesting depth that the step and start calls keep. HideProgress must run before other text is
 * to share the terminal.
 */
#include "cli/TerminalSinks.h"

#include "base/QuorvaneErrors.h"

#include <unistd.h>

void TerminalMessages::line(std::FILE* f, const QString& text)
{
    // Messages keep their own CR LF line breaks as plain line breaks on a terminal.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    std::fprintf(f, "%s\n", t.toUtf8().constData());
    // Flushing each line keeps the two streams in order when both go to the same place.
    std::fflush(f);
}

void TerminalMessages::AddInfo(const QString& text)
{
    line(m_out, text);
}

void TerminalMessages::AddWarning(const QString& text)
{
    line(m_out, text);
}

void TerminalMessages::AddError(const QString& text, bool keepGoing)
{
    // An error that lets the operation go on is part of its report (the import's summaries
    // are such messages); one that ends the operation is its failure.
    if (keepGoing) {
        line(m_out, text);
        return;
    }
    ++m_errors;
    line(m_err, text);
    throw ESilentAbort();
}

void TerminalMessages::ShowError(const QString& text, bool keepGoing)
{
    // An empty text neither prints nor throws, even with keepGoing false, so the caller goes on.
    if (text.isEmpty())
        return;
    AddError(text, keepGoing);
}

void TerminalMessages::ShowInfo(const QString& text)
{
    line(m_out, text);
}

void TerminalMessages::ShowFatal(const QString& text)
{
    ++m_errors;
    line(m_err, text);
    throw ESilentAbort();
}

void TerminalMessages::ShowWarning(const QString& text)
{
    line(m_out, text);
}

TerminalProgress::TerminalProgress() : m_enabled(isatty(STDERR_FILENO) == 1)
{
    // draw reads the elapsed time, which is defined only once the timer has started.
    m_lastDraw.start();
}

void TerminalProgress::StartProgress(int count, const QString& caption)
{
    m_caption = caption.trimmed();
    m_count = count;
    m_position = 0;
    draw(true);
}

void TerminalProgress::StartProgressNoCount(int count, const QString& caption)
{
    StartProgress(count, caption);
}

void TerminalProgress::StepProgress()
{
    ++m_position;
    draw(false);
}

void TerminalProgress::StepProgressBackAndForth(bool reset)
{
    if (reset)
        m_position = 0;
    else
        ++m_position;
    draw(false);
}

void TerminalProgress::BeginSubProgress(int count, const QString& caption)
{
    // Only the outermost sub-progress sets the caption and restarts the position; a nested one
    // just replaces the count.
    if (m_depth == 0) {
        m_caption = caption.trimmed();
        m_position = 0;
    }
    ++m_depth;
    m_count = count;
    draw(true);
}

void TerminalProgress::StepSubProgress()
{
    ++m_position;
    draw(false);
}

void TerminalProgress::EndSubProgress()
{
    if (m_depth > 0)
        --m_depth;
}

void TerminalProgress::HideProgress()
{
    if (m_enabled && m_shown) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
    m_shown = false;
    // This also drops sub-progresses that were never ended, for instance because an exception
    // passed them.
    m_depth = 0;
}

void TerminalProgress::draw(bool force)
{
    // Steps redraw at most every 200 milliseconds; a new start or sub-progress is forced through.
    if (!m_enabled || (!force && m_lastDraw.elapsed() < 200))
        return;
    m_lastDraw.restart();
    QString text = m_caption;
    // The position is capped, so step 12 of 10 shows "10/10". Inside a sub-progress only the bare
    // position is shown.
    if (m_count > 0 && m_depth == 0)
        text += QStringLiteral(" %1/%2").arg(QString::number(qMin(m_position, m_count)),
                                             QString::number(m_count));
    else if (m_position > 0)
        text += QStringLiteral(" %1").arg(m_position);
    // Carriage return and the erase sequence clear the old line first, so a shorter text leaves no
    // remains of a longer one.
    std::fprintf(stderr, "\r\033[K%s", text.left(200).toUtf8().constData());
    std::fflush(stderr);
    m_shown = true;
}
