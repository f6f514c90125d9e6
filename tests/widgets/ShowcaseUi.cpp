// Puts the status bar, the progress window and the about box on screen in their typical
// states, for looking at them (under xvfb: run, then take a screenshot). Not installed.
#include "base/Settings.h"
#include "widgets/AboutBox.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/MyStatusBar.h"
#include "widgets/Progress.h"
#include "widgets/QtDialogs.h"
#include "widgets/QuorvaneBaseForm.h"
#include "widgets/SharedRoutinesUi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The window gets its geometry and is shown before ArrangeButtons runs, so that call works on a
// window that already has its size. The pointer is not deleted here or by the callers, so the
// windows last as long as the process; callers use it to reach the window's status bar.
TfrmQuorvaneBaseForm* sampleWindow(const QString& title, const QPoint& at)
{
    auto* w = new TfrmQuorvaneBaseForm;
    w->setWindowTitle(title);
    auto* layout = new QVBoxLayout(w->ContentWidget());
    layout->addWidget(new QLabel(QStringLiteral("Base entity:"), w->ContentWidget()));
    layout->addWidget(new QLineEdit(QStringLiteral("PGM_ACCOUNTS"), w->ContentWidget()));
    auto* buttons = new QWidget(w->ContentWidget());
    buttons->setObjectName(QStringLiteral("PanelButtons"));
    buttons->setMinimumHeight(30);
    layout->addWidget(buttons);
    for (const char* caption : {"&Start", "S&top", "Save &XML", "Copy CSV"}) {
        // The ampersand marks the shortcut letter, so "&Start" answers to Alt+S and "S&top" to
        // Alt+T, while "Copy CSV" has none. The buttons get no layout and no position at this
        // point.
        auto* b = new QPushButton(QLatin1String(caption), buttons);
        b->setProperty("Tag", 1);
    }
    w->setGeometry(at.x(), at.y(), 460, 150);
    w->show();
    ArrangeButtons(w);
    return w;
}
} // namespace

// The first argument picks the scene and the second the seconds it stays, with bar and 5 as
// defaults. An unknown scene opens no window but still waits for the timer. A second argument that
// is not a number becomes 0, which ends the program as soon as the event loop runs.
int main(int argc, char** argv)
{
    QuorvaneApplication app(argc, argv);
    // Settings written below land in a temporary directory that is removed when main returns, so
    // they do not outlast the run. The file has to be set before the first WriteSettingBool.
    QTemporaryDir settings;
    SetSettingsFile(settings.filePath(QStringLiteral("settings.ini")));
    // Install gets the address of this local, which lives until main returns and so covers the
    // whole event loop.
    QtDialogs dialogs;
    Dialogs::Install(&dialogs);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("bar");
    const int seconds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;

    if (what == QLatin1String("bar") || what == QLatin1String("barclick")) {
        // The setting is false while the first four windows are built and turns true just before
        // the fifth, so the order of these writes and windows matters.
        WriteSettingBool(QString::fromLatin1(Setting::StatusBarOnPageTop), false);
        sampleWindow(QStringLiteral("Information"), {10, 10})
            ->MyStB->ShowInfo(QStringLiteral("1250 relations imported from relations.txt"));
        sampleWindow(QStringLiteral("Warning"), {10, 200})
            ->MyStB->ShowWarning(QStringLiteral("The repository lies on a network drive"));
        sampleWindow(QStringLiteral("Error, cut to the bar"), {10, 390})
            ->MyStB->ShowError(
                QStringLiteral("Cannot open the file /home/analyst/projects/portfolio/relations/"
                               "2026-12-31/derived_relations_of_all_programs.txt: "
                               "No such file or directory (the import stopped before line 1)"),
                true);
        TfrmQuorvaneBaseForm* list = sampleWindow(QStringLiteral("Message list"), {10, 580});
        list->MyStB->AddWarning(QStringLiteral("Line 12: unknown type XYZ"));
        list->MyStB->AddError(QStringLiteral("Line 40: no target name"), true);
        if (what == QLatin1String("barclick"))
            QTimer::singleShot(300, list->MyStB, &TMyStatusBar::Click);
        WriteSettingBool(QString::fromLatin1(Setting::StatusBarOnPageTop), true);
        sampleWindow(QStringLiteral("Bar on top"), {500, 10})->MyStB->ShowInfo(QStringLiteral("Ready"));
    } else if (what == QLatin1String("progress")) {
        auto* single = new TfrmProgress;
        // A clock that runs 70 ms per reading, so that the estimate shows the minutes form.
        single->SetClock([t = qint64(0)]() mutable { return t += 70; });
        // The clock above answers 70, then 140, then 210, so the number of readings and not real
        // time decides when this interval has passed.
        single->SetEstimateInterval(100);
        single->StartProgress(5000, QStringLiteral("Importing relations.txt"));
        single->move(40, 40);
        auto* counting = new TfrmProgress;
        counting->StartProgress(5000, QStringLiteral("Importing with a count"));
        counting->move(40, 200);
        auto* nested = new TfrmProgress;
        for (int level = 0; level < 5; ++level)
            nested->BeginSubProgress(10, QStringLiteral("Impact analysis of PGM_ACCOUNTS"));
        nested->move(500, 40);
        // Let time pass so that the estimate and the bars show something.
        QTimer::singleShot(300, [=] {
            // 1500 of 5000 steps are 30 percent of the work for both windows. The pointers are
            // captured by value because the block's local variables are gone when the timer fires.
            for (int i = 0; i < 1500; ++i) {
                single->StepProgress();
                counting->StepProgress();
            }
            // Closes the five levels opened above, with 1, 3, 5, 7 and 9 steps made before the
            // successive ends.
            for (int level = 0; level < 5; ++level) {
                for (int i = 0; i <= 2 * level; ++i)
                    nested->StepSubProgress();
                nested->EndSubProgress();
            }
            // Four levels are opened anew and left open after 3, 5, 7 and 9 of their 10 steps, so
            // the window is seen part way through.
            for (int level = 0; level < 4; ++level) {
                nested->BeginSubProgress(10, QString());
                for (int i = 0; i < 3 + level * 2; ++i)
                    nested->StepSubProgress();
            }
        });
    } else if (what == QLatin1String("about")) {
        auto* about = new TAboutBoxDlg;
        about->PgmTitle = QStringLiteral("Quorvane II.");
        about->Heading = QStringLiteral("Quorvane II.");
        about->MemoContent = QStringLiteral(
            "Repository: "
            "/home/analyst/repositories/legacy-portfolio/mainframe/production/2026-12\r\nVersion: 0.4");
        // Execute is put off until the event loop runs, so the exit timer below is already set
        // when the box opens.
        QTimer::singleShot(0, [about] { about->Execute(); });
    }
    // exit, not quit: a visible progress window refuses to close.
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
}
