#pragma once

#include "base/MessageSink.h"
#include "base/ProgressSink.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// The status bar of the command line: messages are lines on standard output, except those
// that end the operation, which go to standard error and unwind it with ESilentAbort (exit
// status 1).
class TerminalMessages : public MessageSink
{
public:
    explicit TerminalMessages(std::FILE* out = stdout, std::FILE* err = stderr) : m_out(out), m_err(err) {}

    void ClearMessages() override {}
    void AddInfo(const QString& text) override;
    void AddWarning(const QString& text) override;
    void AddError(const QString& text, bool keepGoing) override;
    void ShowError(const QString& text, bool keepGoing) override;
    void ShowInfo(const QString& text) override;
    [[noreturn]] void ShowFatal(const QString& text) override;
    void ShowWarning(const QString& text) override;

    int errorCount() const { return m_errors; }

private:
    void line(std::FILE* f, const QString& text);
    std::FILE* m_out;
    std::FILE* m_err;
    int m_errors = 0;
};

// Progress on standard error, redrawn in place at most a few times a second, and only when
// standard error is a terminal. Interrupting the program is the way to stop, so no break is
// ever requested here.
class TerminalProgress : public ProgressSink
{
public:
    TerminalProgress();

    void StartProgress(int count, const QString& caption) override;
    void StartProgressNoCount(int count, const QString& caption) override;
    void StepProgress() override;
    void StepProgressBackAndForth(bool reset) override;
    void BeginSubProgress(int count, const QString& caption) override;
    void StepSubProgress() override;
    void EndSubProgress() override;
    void HideProgress() override;
    void SetOnBreak(std::function<void()>) override {}
    void SetEstimateInterval(int steps) override { m_interval = steps; }
    int EstimateInterval() const override { return m_interval; }

private:
    void draw(bool force);
    bool m_enabled;
    bool m_shown = false;
    QString m_caption;
    qint64 m_position = 0;
    qint64 m_count = 0;
    int m_depth = 0;
    int m_interval = 0;
    QElapsedTimer m_lastDraw;
};
