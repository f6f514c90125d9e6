#include "widgets/MyStatusBar.h"

#include "base/Dialogs.h"
#include "base/QuorvaneErrors.h"
#include "base/TextRoutines.h"
#include "widgets/SharedRoutinesUi.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPalette>

namespace {
const QString kMoreThanOne = QStringLiteral("More than one message, click here to get them!");
const QString kDots = QStringLiteral("...");
const QString kLineBreak = QStringLiteral("\r\n");
const QString kItem = QStringLiteral("- ");
} // namespace

TMyStatusBar::TMyStatusBar(QWidget* parent)
    : QLabel(parent), m_colorErr(255, 128, 128), m_colorWarn(88, 84, 250)
{
    setObjectName(QStringLiteral("MyStB"));
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setMargin(1);
    setAutoFillBackground(true);
    // A long message must not widen the window: the bar cuts it to its own width instead.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumHeight(fontMetrics().height() + 8);
    SetColor(QColor());
}

void TMyStatusBar::SetColorErr(const QColor& c)
{
    m_colorErr = c;
}

void TMyStatusBar::SetColorWarn(const QColor& c)
{
    m_colorWarn = c;
}

QColor TMyStatusBar::ButtonFace() const
{
    return QApplication::palette(this).color(QPalette::Window);
}

QColor TMyStatusBar::currentColor() const
{
    return m_color.isValid() ? m_color : ButtonFace();
}

void TMyStatusBar::SetColor(const QColor& c)
{
    m_color = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, currentColor());
    // White text on a dark colour such as the warning blue, the normal text colour otherwise.
    const bool dark = c.isValid() && 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue() < 128;
    p.setColor(QPalette::WindowText,
               dark ? QColor(Qt::white) : QApplication::palette(this).color(QPalette::WindowText));
    setPalette(p);
}

void TMyStatusBar::SetHint(const QString& h)
{
    m_hint = h;
    QString shown = h;
    shown.replace(kLineBreak, QStringLiteral("\n"));
    setToolTip(shown);
}

void TMyStatusBar::Beep()
{
    ++m_beeps;
    QApplication::beep();
}

bool TMyStatusBar::HintBelongsToShownText() const
{
    const QString shown = text();
    if (shown.isEmpty())
        return false;
    const QString head = TrimSet(TextBeforeFirst(shown, kDots));
    return TrimSet(m_hint).startsWith(head);
}

void TMyStatusBar::ShowText(const QString& t)
{
    const QFont f = font();
    const int clientWidth = contentsRect().width();
    const int dots = TextWidth(kDots, f);
    const int room = std::max(clientWidth - dots, 10);

    int k = -1;
    if (t.size() >= 126)
        k = 120;
    else if (TextWidth(t, f) > clientWidth - dots)
        k = static_cast<int>(t.size()) - 5;

    if (k >= 0) {
        while (k > 5 && TextWidth(t.left(k), f) > room)
            k -= 5;
        k = std::max(k, 1);
        setText(t.left(k) + kDots);
        SetHint(t.left(k) + kLineBreak + t.mid(k));
        return;
    }
    if (HintBelongsToShownText())
        SetHint(QString());
    setText(t);
}

void TMyStatusBar::ClearMessages()
{
    if (m_hint == m_list || HintBelongsToShownText())
        SetHint(QString());
    SetColor(QColor());
    setText(QString());
    m_list.clear();
    m_severity = SevNone;
}

void TMyStatusBar::AddMessage(const QString& msg, int level, bool keepGoing)
{
    if (m_severity < level)
        SetColor(level == SevWarning ? m_colorWarn : level == SevError ? m_colorErr : QColor());

    if (!m_list.isEmpty()) {
        m_list += kLineBreak + kItem + msg;
        setText(kMoreThanOne);
        SetHint(m_list);
    } else {
        m_list = kItem + msg;
        ShowText(msg);
    }

    m_severity = std::max(m_severity, level);
    if (m_severity > SevNone)
        Beep();
    if (m_useMessageBox)
        Dialogs::Current().Message(m_list, MsgIcon::Error, MsgButton::Ok);
    if (!keepGoing)
        throw ESilentAbort();
}

void TMyStatusBar::AddInfo(const QString& msg)
{
    AddMessage(msg, SevNone, true);
}

void TMyStatusBar::AddWarning(const QString& msg)
{
    AddMessage(msg, SevWarning, true);
}

void TMyStatusBar::AddError(const QString& msg, bool keepGoing)
{
    AddMessage(msg, SevError, keepGoing);
}

void TMyStatusBar::ShowError(const QString& msg, bool keepGoing)
{
    if (!m_list.isEmpty()) {
        AddMessage(msg, SevError, keepGoing);
        return;
    }
    if (msg.isEmpty()) {
        ClearMessages();
        return;
    }
    SetColor(m_colorErr);
    ShowText(msg);
    m_severity = std::max<int>(m_severity, SevError);
    Beep();
    if (m_useMessageBox)
        Dialogs::Current().Message(msg, MsgIcon::Error, MsgButton::Ok);
    if (!keepGoing)
        throw ESilentAbort();
}

void TMyStatusBar::ShowInfo(const QString& msg)
{
    if (!m_list.isEmpty()) {
        AddMessage(msg, SevNone, true);
        return;
    }
    SetColor(QColor());
    ShowText(msg);
}

void TMyStatusBar::ShowWarning(const QString& msg)
{
    if (!m_list.isEmpty()) {
        AddMessage(msg, SevWarning, true);
        return;
    }
    SetColor(m_colorWarn);
    ShowText(msg);
    m_severity = std::max<int>(m_severity, SevWarning);
    Beep();
    if (m_useMessageBox)
        Dialogs::Current().Message(msg, MsgIcon::Warning, MsgButton::Ok);
}

void TMyStatusBar::ShowFatal(const QString& msg)
{
    SetColor(m_colorErr);
    setText(msg);
    m_list.clear();
    m_severity = SevFatal;
    Beep();
    Dialogs::Current().Message(msg, MsgIcon::Error, MsgButton::Abort);
    throw ESilentAbort();
}

void TMyStatusBar::ShowBuiltInBox()
{
    if (!m_list.isEmpty()) {
        Dialogs::Current().Message(QStringLiteral("The following errors occured....\r\n\r\n") + m_list,
                                   MsgIcon::Error, MsgButton::Ok);
        return;
    }
    if (text().isEmpty())
        return;
    const QString body = HintBelongsToShownText() ? m_hint : text();
    Dialogs::Current().Message(QStringLiteral("The following error occured....\r\n\r\n") + body,
                               MsgIcon::Error, MsgButton::Ok);
}

void TMyStatusBar::Click()
{
    if (OnClick)
        OnClick(this);
    else
        ShowBuiltInBox();
}

void TMyStatusBar::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
    else
        ShowBuiltInBox();
}

void TMyStatusBar::mousePressEvent(QMouseEvent* e)
{
    m_inDoubleClick = false;
    QLabel::mousePressEvent(e);
}

void TMyStatusBar::mouseReleaseEvent(QMouseEvent* e)
{
    QLabel::mouseReleaseEvent(e);
    // The release that ends a double click is not a further click.
    if (m_inDoubleClick) {
        m_inDoubleClick = false;
        return;
    }
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Click();
}

void TMyStatusBar::mouseDoubleClickEvent(QMouseEvent* e)
{
    QLabel::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    m_inDoubleClick = true;
    DblClick();
}
