#include "widgets/QuorvaneBaseForm.h"

#include "base/Settings.h"
#include "widgets/MyStatusBar.h"
#include "widgets/SharedRoutinesUi.h"

#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QStringList>
#include <QVBoxLayout>

TfrmQuorvaneBaseForm::TfrmQuorvaneBaseForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("ContentWidget"));
    MyStB = new TMyStatusBar(this);
    MyStB->SetColorErr(QColor(255, 128, 128));
    MyStB->SetColorWarn(QColor(88, 84, 250));
    m_layout->addWidget(m_content, 1);
    m_layout->addWidget(MyStB);
    PlaceStatusBar(ReadSettingBool(QString::fromLatin1(Setting::StatusBarOnPageTop), true));
    // Key preview: the application's filter sees a key stroke before the focused control.
    qApp->installEventFilter(this);
}

TfrmQuorvaneBaseForm::~TfrmQuorvaneBaseForm()
{
    qApp->removeEventFilter(this);
}

void TfrmQuorvaneBaseForm::PlaceStatusBar(bool onTop)
{
    m_barOnTop = onTop;
    m_layout->removeWidget(MyStB);
    m_layout->insertWidget(onTop ? 0 : m_layout->count(), MyStB);
}

bool TfrmQuorvaneBaseForm::RestoreBounds()
{
    if (m_boundsSetting.isEmpty())
        return false;
    const QStringList parts = ReadSetting(m_boundsSetting).split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return false;
    setGeometry(v[0], v[1], qMax(v[2], minimumWidth()), qMax(v[3], minimumHeight()));
    // A screen that has gone or shrunk since must not leave the window out of reach.
    FitFormToWorkArea(this);
    return true;
}

void TfrmQuorvaneBaseForm::StoreBounds() const
{
    if (m_boundsSetting.isEmpty())
        return;
    const QRect r = geometry();
    WriteSetting(m_boundsSetting, QStringLiteral("%1,%2,%3,%4")
                                      .arg(QString::number(r.left()), QString::number(r.top()),
                                           QString::number(r.width()), QString::number(r.height())));
}

void TfrmQuorvaneBaseForm::setVisible(bool visible)
{
    if (visible && !isVisible() && KeepsBounds())
        RestoreBounds();
    QDialog::setVisible(visible);
}

void TfrmQuorvaneBaseForm::hideEvent(QHideEvent* e)
{
    // A window minimized with its owner is hidden by the window system; its bounds stay.
    if (!e->spontaneous() && KeepsBounds())
        StoreBounds();
    QDialog::hideEvent(e);
}

bool TfrmQuorvaneBaseForm::FormKeyDown(QKeyEvent*)
{
    return false;
}

bool TfrmQuorvaneBaseForm::FormKeyUp(QKeyEvent*)
{
    return false;
}

bool TfrmQuorvaneBaseForm::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QDialog::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this)
        return QDialog::eventFilter(watched, event);

    // An unaccepted key event travels up to the parents; only its first receiver counts.
    if (event == m_lastKeyEvent && m_lastKeyReceiver && m_lastKeyReceiver != watched) {
        for (QObject* o = m_lastKeyReceiver; o; o = o->parent())
            if (o == watched)
                return QDialog::eventFilter(watched, event);
    }
    m_lastKeyEvent = event;
    m_lastKeyReceiver = watched;

    auto* key = static_cast<QKeyEvent*>(event);
    const bool down = type == QEvent::KeyPress;
    if (key->key() == Qt::Key_Shift)
        m_shiftDown = down;
    else if (key->key() == Qt::Key_Control)
        m_ctrlDown = down;
    if (down ? FormKeyDown(key) : FormKeyUp(key))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmQuorvaneBaseForm::changeEvent(QEvent* e)
{
    // A key released while another window was active never reaches this one.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) {
        m_ctrlDown = false;
        m_shiftDown = false;
    }
    QDialog::changeEvent(e);
}

void TfrmQuorvaneBaseForm::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}
