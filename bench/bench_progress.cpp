// Cost of the progress window's step call on a million steps: with the throttled event
// processing, with event processing on every step (a clock that jumps 20 ms per reading),
// and the bare loop through a sink that does nothing. Run with QT_QPA_PLATFORM=offscreen.
#include "widgets/Progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {
double run(ProgressSink& sink, int steps)
{
    QElapsedTimer t;
    t.start();
    sink.SetEstimateInterval(1000);
    sink.StartProgress(steps, QStringLiteral("Benchmark"));
    for (int i = 0; i < steps; ++i)
        sink.StepProgress();
    sink.HideProgress();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int steps = argc > 1 ? std::atoi(argv[1]) : 1000000;

    NullProgressSink null;
    const double bare = run(null, steps);

    TfrmProgress throttled;
    const double withThrottle = run(throttled, steps);

    TfrmProgress every;
    every.SetClock([t = qint64(0)]() mutable { return t += TfrmProgress::PumpIntervalMs; });
    const double everyStep = run(every, steps);

    std::printf("steps: %d\n", steps);
    std::printf("null sink:                 %9.1f ms\n", bare);
    std::printf("progress window, throttled: %9.1f ms  (%d event passes)\n", withThrottle,
                throttled.PumpCount());
    std::printf("progress window, every step:%9.1f ms  (%d event passes)\n", everyStep, every.PumpCount());
    std::printf("every step / throttled:     %9.1fx\n", everyStep / withThrottle);
    return 0;
}
