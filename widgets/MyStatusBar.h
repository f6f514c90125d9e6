#pragma once

#include "base/MessageSink.h"

#include <QColor>
#include <QLabel>
#include <functional>

// The message status bar of a window: one text panel whose colour tells the severity of
// what it shows. It beeps for warnings and errors, collects the messages of one operation
// into a list, shows the whole text or list in a message box on a click and, when asked,
// ends the caller's operation with ESilentAbort.
class TMyStatusBar : public QLabel, public MessageSink
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorErr READ ColorErr WRITE SetColorErr)
    Q_PROPERTY(QColor ColorWarn READ ColorWarn WRITE SetColorWarn)
    Q_PROPERTY(bool UseMessageBox READ UseMessageBox WRITE SetUseMessageBox)

public:
    enum Severity
    {
        SevNone = 0,
        SevWarning = 1,
        SevError = 2,
        SevFatal = 3
    };

    explicit TMyStatusBar(QWidget* parent = nullptr);

    // MessageSink
    void ClearMessages() override;
    void AddInfo(const QString& text) override;
    void AddWarning(const QString& text) override;
    void AddError(const QString& text, bool keepGoing) override;
    void ShowError(const QString& text, bool keepGoing) override;
    void ShowInfo(const QString& text) override;
    [[noreturn]] void ShowFatal(const QString& text) override;
    void ShowWarning(const QString& text) override;

    QColor ColorErr() const { return m_colorErr; }
    void SetColorErr(const QColor& c);
    QColor ColorWarn() const { return m_colorWarn; }
    void SetColorWarn(const QColor& c);
    bool UseMessageBox() const { return m_useMessageBox; }
    void SetUseMessageBox(bool on) { m_useMessageBox = on; }

    // Handlers that replace the built-in click behaviour; empty functions restore it.
    std::function<void(TMyStatusBar*)> OnClick;
    std::function<void(TMyStatusBar*)> OnDblClick;

    // What the bar holds.
    QString shownText() const { return text(); }
    QString hint() const { return m_hint; }
    QString messageList() const { return m_list; }
    int severity() const { return m_severity; }
    QColor currentColor() const;
    // Beeps so far (warnings and errors beep).
    int beepCount() const { return m_beeps; }

    // The built-in reaction to a click or a double click, as a user gets it.
    void Click();
    void DblClick();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void AddMessage(const QString& text, int level, bool keepGoing);
    void ShowText(const QString& t);
    void SetColor(const QColor& c);
    void SetHint(const QString& h);
    void Beep();
    void ShowBuiltInBox();
    bool HintBelongsToShownText() const;
    QColor ButtonFace() const;

    QColor m_colorErr;
    QColor m_colorWarn;
    QColor m_color; // invalid: the button face
    bool m_useMessageBox = false;
    QString m_hint;
    QString m_list;
    int m_severity = SevNone;
    int m_beeps = 0;
    bool m_inDoubleClick = false;
};
