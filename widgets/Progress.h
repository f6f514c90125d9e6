#pragma once

#include "base/ProgressSink.h"

#include <QDialog>
#include <array>
#include <functional>

class QFrame;
class QLabel;
class QProgressBar;

// The progress window shared by the long operations. They run on the user-interface thread
// and call it after each unit of work; it processes pending events inside those calls, at
// most about every 20 ms, so that it repaints and sees Esc or a click on a bar, which ask to
// break the operation. Single-bar mode shows the main bar with the count or the time left;
// nested mode a stack of up to twelve thin bars.
class TfrmProgress : public QDialog, public ProgressSink
{
    Q_OBJECT

public:
    static constexpr int MaxSubBars = 12;
    // Event processing inside the step calls happens at most this often.
    static constexpr int PumpIntervalMs = 20;

    explicit TfrmProgress(QWidget* parent = nullptr);

    // ProgressSink
    void StartProgress(int count, const QString& caption) override;
    void StartProgressNoCount(int count, const QString& caption) override;
    void StepProgress() override;
    void StepProgressBackAndForth(bool reset) override;
    void BeginSubProgress(int count, const QString& caption) override;
    void StepSubProgress() override;
    void EndSubProgress() override;
    void HideProgress() override { hide(); }
    void SetOnBreak(std::function<void()> handler) override { OnBreak = std::move(handler); }
    void SetEstimateInterval(int steps) override { m_estimateInterval = steps; }
    int EstimateInterval() const override { return m_estimateInterval; }

    // Called instead of the built-in question when a break is requested.
    std::function<void()> OnBreak;

    // Calls OnBreak, or asks whether to break and on Yes hides the window and ends the
    // caller's operation with ESilentAbort. Clears BreakRequested in every case.
    void HandleBreakRequest();
    void UpdateTimeLeft();

    bool BreakRequested = false;
    bool ShiftDown() const { return m_shiftDown; }
    bool CtrlDown() const { return m_ctrlDown; }
    bool EscDown() const { return m_escDown; }
    int SubLevel() const { return m_subLevel; }
    // Where the main bar and the thin bar of a level (1..12) stand. The bars themselves show
    // it from the next event pass on: moving a bar on every step would cost more than the
    // step's own work.
    int Position() const { return m_position; }
    int SubPosition(int level) const { return level >= 1 && level <= MaxSubBars ? m_subPos[level - 1] : 0; }
    int SubDepth() const { return m_subDepth; }

    QFrame* Panel1 = nullptr;
    QFrame* Panel2 = nullptr;
    QProgressBar* ProgressBarBase = nullptr;
    QLabel* LabelMax = nullptr;
    std::array<QProgressBar*, MaxSubBars> SubBars{}; // ProgressBar1 .. ProgressBar12

    // The clock in milliseconds that the time left and the event throttle read; tests set
    // their own. An empty function restores the monotonic clock.
    void SetClock(std::function<qint64()> clock);
    // How often pending events were processed (for the throttle's tests and benchmark).
    int PumpCount() const { return m_pumps; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void StartMain(int count, const QString& caption, bool withCount);
    void WidenFor(const QString& caption);
    void FitHeight();
    void LayoutChildren();
    void SingleBarMode();
    void SyncBars();
    void ProcessEvents(bool force);
    void CheckBreak();
    qint64 Now() const;

    std::function<qint64()> m_clock;
    int m_estimateInterval = 0;
    int m_step = 1;
    int m_position = 0;
    std::array<int, MaxSubBars> m_subPos{};
    qint64 m_startTime = 0;
    qint64 m_lastPump = 0;
    bool m_pumped = false;
    bool m_syncPending = false;
    int m_pumps = 0;
    int m_subLevel = 0;
    int m_subDepth = 0;
    bool m_shiftDown = false;
    bool m_ctrlDown = false;
    bool m_escDown = false;
};
