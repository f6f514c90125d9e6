#include "widgets/Progress.h"

#include "base/Dialogs.h"
#include "base/QuorvaneErrors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <cmath>

namespace {
constexpr int kInitialWidth = 360;
constexpr int kMargin = 8;
constexpr int kPanel1Height = 56;
constexpr int kThinTop = 8;
constexpr int kThinHeight = 8;
constexpr int kThinGap = 8;
constexpr int kBelowLowestThin = 5;

const QString kBarHint = QStringLiteral("Click here to stop processing!");

qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

void prepareBar(QProgressBar* bar)
{
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setToolTip(kBarHint);
}

// A position moved by step, staying inside the bar's range.
int advanced(const QProgressBar* bar, int position, int step)
{
    const qint64 v = static_cast<qint64>(position) + step;
    return static_cast<int>(std::clamp<qint64>(v, bar->minimum(), bar->maximum()));
}
} // namespace

TfrmProgress::TfrmProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Importing...."));
    setToolTip(QStringLiteral("Press Esc to stop processing!"));
    setModal(false);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ProgressBarBase = new QProgressBar(Panel1);
    ProgressBarBase->setObjectName(QStringLiteral("ProgressBarBase"));
    prepareBar(ProgressBarBase);
    ProgressBarBase->installEventFilter(this);
    LabelMax = new QLabel(Panel1);
    LabelMax->setObjectName(QStringLiteral("LabelMax"));
    LabelMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    for (int i = 0; i < MaxSubBars; ++i) {
        auto* bar = new QProgressBar(Panel2);
        bar->setObjectName(QStringLiteral("ProgressBar%1").arg(i + 1));
        prepareBar(bar);
        bar->installEventFilter(this);
        bar->hide();
        SubBars[i] = bar;
    }
    Panel2->hide();

    setFixedSize(kInitialWidth, kPanel1Height);
    LayoutChildren();
}

void TfrmProgress::SetClock(std::function<qint64()> clock)
{
    m_clock = std::move(clock);
}

qint64 TfrmProgress::Now() const
{
    return m_clock ? m_clock() : monotonicMs();
}

void TfrmProgress::LayoutChildren()
{
    const int w = width();
    Panel1->setGeometry(0, 0, w, kPanel1Height);
    ProgressBarBase->setGeometry(kMargin, 10, w - 2 * kMargin, 18);
    LabelMax->setGeometry(kMargin, 32, w - 2 * kMargin, 18);
    Panel2->setGeometry(0, 0, w, height());
    for (int i = 0; i < MaxSubBars; ++i)
        SubBars[i]->setGeometry(kMargin, kThinTop + i * (kThinHeight + kThinGap), w - 2 * kMargin,
                                kThinHeight);
}

void TfrmProgress::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    LayoutChildren();
}

void TfrmProgress::FitHeight()
{
    int h = kPanel1Height;
    if (!Panel2->isHidden()) {
        h = kThinTop;
        for (QProgressBar* bar : SubBars)
            if (!bar->isHidden())
                h = bar->y() + bar->height() + kBelowLowestThin;
    }
    setFixedHeight(h);
}

void TfrmProgress::WidenFor(const QString& caption)
{
    const int needed = QFontMetrics(font()).horizontalAdvance(caption + QStringLiteral("WWWWWWWW"));
    if (needed > width())
        setFixedWidth(needed);
}

void TfrmProgress::SingleBarMode()
{
    Panel1->show();
    Panel2->hide();
    FitHeight();
}

void TfrmProgress::SyncBars()
{
    if (ProgressBarBase->value() != m_position)
        ProgressBarBase->setValue(m_position);
    for (int i = 0; i < m_subLevel; ++i)
        if (SubBars[i]->value() != m_subPos[i])
            SubBars[i]->setValue(m_subPos[i]);
}

void TfrmProgress::ProcessEvents(bool force)
{
    const qint64 now = Now();
    if (!force && m_pumped && now - m_lastPump < PumpIntervalMs) {
        // Should the operation now wait in another event loop (a question, a file dialog),
        // the bars still catch up with it.
        if (!m_syncPending) {
            m_syncPending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_syncPending = false;
                    SyncBars();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    m_pumped = true;
    m_lastPump = now;
    ++m_pumps;
    SyncBars();
    QCoreApplication::processEvents();
}

void TfrmProgress::StartMain(int count, const QString& caption, bool withCount)
{
    SingleBarMode();
    // Sized before it shows, so that it is centred at its final size.
    WidenFor(caption);
    setWindowTitle(caption);
    ProgressBarBase->setRange(0, std::max(count, 0));
    ProgressBarBase->setValue(0);
    m_position = 0;
    m_step = 1;
    LabelMax->setText(withCount ? QStringLiteral("Number of entries to process: %1").arg(count) : QString());
    show();
    raise();
    activateWindow();
    m_startTime = Now();
    ProcessEvents(true);
}

void TfrmProgress::StartProgress(int count, const QString& caption)
{
    StartMain(count, caption, true);
}

void TfrmProgress::StartProgressNoCount(int count, const QString& caption)
{
    StartMain(count, caption, false);
}

void TfrmProgress::CheckBreak()
{
    if (BreakRequested)
        HandleBreakRequest();
}

void TfrmProgress::StepProgress()
{
    BreakRequested = false;
    m_position = advanced(ProgressBarBase, m_position, m_step);
    UpdateTimeLeft();
    ProcessEvents(false);
    CheckBreak();
}

void TfrmProgress::StepProgressBackAndForth(bool reset)
{
    BreakRequested = false;
    QProgressBar* bar = ProgressBarBase;
    if (reset) {
        m_position = bar->minimum();
        bar->setValue(m_position);
        return;
    }
    if (m_position > bar->minimum() && m_position >= bar->maximum()) {
        m_step = -std::abs(m_step);
        m_startTime = Now();
    } else if (m_position <= bar->minimum()) {
        m_step = std::abs(m_step);
        m_startTime = Now();
    }
    m_position = advanced(bar, m_position, m_step);
    UpdateTimeLeft();
    ProcessEvents(false);
    CheckBreak();
}

void TfrmProgress::BeginSubProgress(int count, const QString& caption)
{
    if (Panel2->isHidden()) {
        Panel1->hide();
        Panel2->show();
        for (QProgressBar* bar : SubBars)
            bar->hide();
        m_subLevel = 0;
        m_subDepth = 0;
        FitHeight();
        WidenFor(caption);
        setWindowTitle(caption);
        show();
        raise();
        activateWindow();
    }
    ++m_subDepth;
    if (m_subLevel < MaxSubBars) {
        ++m_subLevel;
        QProgressBar* bar = SubBars[m_subLevel - 1];
        if (bar->isHidden()) {
            bar->show();
            FitHeight();
        }
        bar->setRange(0, std::max(count, 0));
        bar->setValue(0);
        m_subPos[m_subLevel - 1] = 0;
    }
}

void TfrmProgress::StepSubProgress()
{
    if (m_subLevel > 0)
        m_subPos[m_subLevel - 1] = advanced(SubBars[m_subLevel - 1], m_subPos[m_subLevel - 1], 1);
    ProcessEvents(false);
    CheckBreak();
}

void TfrmProgress::EndSubProgress()
{
    if (m_subLevel >= m_subDepth && m_subLevel > 0) {
        QProgressBar* bar = SubBars[m_subLevel - 1];
        m_subPos[m_subLevel - 1] = bar->minimum();
        bar->setValue(bar->minimum());
        --m_subLevel;
    }
    if (m_subDepth > 0)
        --m_subDepth;
}

void TfrmProgress::HandleBreakRequest()
{
    struct ClearFlag
    {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clear{BreakRequested};

    if (OnBreak) {
        OnBreak();
        return;
    }
    if (Dialogs::Current().Message(QStringLiteral("Do you really want to break the current processing?"),
                                   MsgIcon::Warning, MsgButton::Yes | MsgButton::No) == MsgButton::Yes) {
        hide();
        throw ESilentAbort();
    }
}

void TfrmProgress::UpdateTimeLeft()
{
    if (m_estimateInterval <= 0)
        return;
    const QProgressBar* bar = ProgressBarBase;
    const qint64 position = m_position;
    if ((position - bar->minimum()) % m_estimateInterval != 0)
        return;
    raise();
    const qint64 elapsed = Now() - m_startTime;
    qint64 done;
    qint64 remaining;
    if (m_step >= 0) {
        done = std::max<qint64>(position - bar->minimum(), 1);
        remaining = bar->maximum() - position;
    } else {
        done = std::max<qint64>(bar->maximum() - position, 1);
        remaining = position - bar->minimum();
    }
    const qint64 seconds =
        static_cast<qint64>(std::floor(static_cast<double>(remaining) * static_cast<double>(elapsed) /
                                       static_cast<double>(done) / 1000.0)) +
        1;
    if (seconds > 60)
        LabelMax->setText(QStringLiteral("%1 min %2 sec left")
                              .arg(QString::number(seconds / 60), QString::number(seconds % 60)));
    else
        LabelMax->setText(QStringLiteral("%1 sec left").arg(seconds));
}

bool TfrmProgress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ProgressBarBase ||
            std::find(SubBars.begin(), SubBars.end(), watched) != SubBars.end()) {
            BreakRequested = true;
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmProgress::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Shift:
        m_shiftDown = true;
        break;
    case Qt::Key_Control:
        m_ctrlDown = true;
        break;
    case Qt::Key_Escape:
        // Esc asks to break; it does not close the window as in other dialogs.
        m_escDown = true;
        BreakRequested = true;
        break;
    default:
        QDialog::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TfrmProgress::keyReleaseEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Shift:
        m_shiftDown = false;
        break;
    case Qt::Key_Control:
        m_ctrlDown = false;
        break;
    case Qt::Key_Escape:
        m_escDown = false;
        break;
    default:
        QDialog::keyReleaseEvent(e);
        return;
    }
    e->accept();
}

void TfrmProgress::showEvent(QShowEvent* e)
{
    BreakRequested = false;
    // Centred on the window the operation runs in, else on the desktop.
    QRect around;
    QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (owner && owner != this && owner->isVisible())
        around = owner->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    if (around.isValid()) {
        const QSize frame = frameGeometry().size();
        move(around.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    QDialog::showEvent(e);
}

void TfrmProgress::hideEvent(QHideEvent* e)
{
    BreakRequested = false;
    SingleBarMode();
    QDialog::hideEvent(e);
}

void TfrmProgress::closeEvent(QCloseEvent* e)
{
    // Closing the window while an operation runs would leave it without its display: a
    // close request is a break request instead. Callers hide the window when done.
    e->ignore();
    BreakRequested = true;
}
