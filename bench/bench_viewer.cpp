// The viewer frame on a large source file: the time until its first screen is painted, the
// time until all lines are indexed while the event loop runs, and the longest pause of the
// event loop meanwhile; beside a plain text edit given the whole file. Run with
// QT_QPA_PLATFORM=offscreen.
//
//   bench_viewer [megabytes]
#include "bench/BenchSupport.h"
#include "widgets/FrameSimpleViewer.h"
#include "widgets/SourceView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
double ms(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 50;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.cbl"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        QByteArray line;
        for (int i = 0; f.size() < qint64(megabytes) * 1024 * 1024; ++i) {
            line = "       MOVE WS-FIELD-" + QByteArray::number(i % 100000).rightJustified(5, '0') +
                   " TO OUT-REC-FIELD.          *> line " + QByteArray::number(i) + "\r\n";
            f.write(line);
        }
    }
    const double before = BenchSupport::memoryMiB("VmRSS:");

    QElapsedTimer t;
    t.start();
    TFrameSimpleViewer frame;
    frame.resize(900, 700);
    frame.show();
    frame.LoadContent(path);
    frame.RichEditSourceView->viewport()->repaint();
    const double firstScreen = ms(t);

    // The event loop's longest pause while the rest is indexed.
    double longestPause = 0;
    QElapsedTimer pause;
    pause.start();
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, ms(pause));
        pause.restart();
    });
    tick.start();
    while (!frame.RichEditSourceView->IndexComplete())
        QApplication::processEvents();
    tick.stop();
    const double indexed = ms(t);
    const double viewerMiB = BenchSupport::memoryMiB("VmRSS:") - before;
    const int lines = frame.RichEditSourceView->LineCount();
    frame.hide();

    t.restart();
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.resize(900, 700);
    edit.show();
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        edit.setPlainText(QString::fromUtf8(f.readAll()));
    }
    edit.viewport()->repaint();
    const double plain = ms(t);
    const double plainMiB = BenchSupport::memoryMiB("VmRSS:") - before - viewerMiB;

    std::printf("file: %d MB, %d lines\n", megabytes, lines);
    std::printf("viewer, first screen:        %9.1f ms\n", firstScreen);
    std::printf("viewer, all lines indexed:   %9.1f ms (longest event-loop pause %.1f ms)\n", indexed,
                longestPause);
    std::printf("viewer, memory:              %9.1f MiB\n", viewerMiB);
    std::printf("plain text edit, first screen: %7.1f ms (the loop blocked throughout)\n", plain);
    std::printf("plain text edit, memory:     %9.1f MiB\n", plainMiB);
    std::printf("first screen ratio plain/viewer: %.0fx\n", plain / std::max(0.001, firstScreen));
    return 0;
}
