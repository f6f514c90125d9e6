#pragma once

#include <QString>
#include <functional>

// What a long operation reports while it runs. The progress window implements it for the
// program, the command line tool for a terminal. A step may process pending user input and,
// when a break was requested and confirmed, raise ESilentAbort; without a break handler the
// sink asks its own question.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;

    // Single-bar mode: a bar from 0 to count with its count label (or an empty label).
    virtual void StartProgress(int count, const QString& caption) = 0;
    virtual void StartProgressNoCount(int count, const QString& caption) = 0;
    virtual void StepProgress() = 0;
    virtual void StepProgressBackAndForth(bool reset) = 0;

    // Nested mode: up to twelve thin bars, one per sub-level.
    virtual void BeginSubProgress(int count, const QString& caption) = 0;
    virtual void StepSubProgress() = 0;
    virtual void EndSubProgress() = 0;

    // Callers hide the progress display themselves when done.
    virtual void HideProgress() = 0;

    // Called instead of the built-in question when a break is requested; an empty function
    // removes it. An operation that installs one removes it when it ends (see BreakGuard).
    virtual void SetOnBreak(std::function<void()> handler) = 0;
    // The time-left label is recomputed every this many main-bar steps; 0 or less: never.
    virtual void SetEstimateInterval(int steps) = 0;
    virtual int EstimateInterval() const = 0;
};

// A sink that shows nothing and never breaks.
class NullProgressSink : public ProgressSink
{
public:
    void StartProgress(int, const QString&) override {}
    void StartProgressNoCount(int, const QString&) override {}
    void StepProgress() override {}
    void StepProgressBackAndForth(bool) override {}
    void BeginSubProgress(int, const QString&) override {}
    void StepSubProgress() override {}
    void EndSubProgress() override {}
    void HideProgress() override {}
    void SetOnBreak(std::function<void()>) override {}
    void SetEstimateInterval(int steps) override { m_interval = steps; }
    int EstimateInterval() const override { return m_interval; }

private:
    int m_interval = 0;
};

// Installs a break handler for the lifetime of an operation, removing it on every exit path.
class BreakGuard
{
public:
    BreakGuard(ProgressSink& sink, std::function<void()> handler) : m_sink(sink)
    {
        m_sink.SetOnBreak(std::move(handler));
    }
    ~BreakGuard() { m_sink.SetOnBreak({}); }
    BreakGuard(const BreakGuard&) = delete;
    BreakGuard& operator=(const BreakGuard&) = delete;

private:
    ProgressSink& m_sink;
};

// Ends a sub-progress level on every exit path of a step.
class SubProgressScope
{
public:
    SubProgressScope(ProgressSink& sink, int count, const QString& caption) : m_sink(sink)
    {
        m_sink.BeginSubProgress(count, caption);
    }
    ~SubProgressScope() { m_sink.EndSubProgress(); }
    SubProgressScope(const SubProgressScope&) = delete;
    SubProgressScope& operator=(const SubProgressScope&) = delete;

private:
    ProgressSink& m_sink;
};
