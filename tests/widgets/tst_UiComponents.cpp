/*
 * Tests user interface parts with real Qt objects: action dispatch and error reporting, message
 * and file dialogs, font conversion, drop targets, the about box and a string list holder. init()
 * gives each test a fresh environment and scripted dialogs. Tests of failures first state the
 * message they expect, cause the failure and then check what the scripted dialogs showed. Tests of
 * the real Qt dialogs queue a step with onModal() before the blocking call, and that step answers
 * the dialog while its event loop runs. main() supplies the application object through which
 * escaped failures pass.
 */
#include "base/QuorvaneErrors.h"
#include "base/StringListHolder.h"
#include "base/VersionRecord.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "widgets/AboutBox.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/DropTargets.h"
#include "widgets/MyStatusBar.h"
#include "widgets/QtDialogs.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <stdexcept>

namespace {
// An object whose event handler fails, as a faulty slot or handler would.
class Faulty : public QObject
{
public:
    bool event(QEvent* e) override
    {
        // Two event numbers pick the failure: User throws an error that has to be shown, User + 1
        // an abort that has to stay silent. Other events get the normal handling.
        if (e->type() == QEvent::User)
            throw EQuorvaneError(QStringLiteral("handler failed"));
        if (e->type() == QEvent::User + 1)
            throw ESilentAbort();
        return QObject::event(e);
    }
};

// Runs f on the next modal dialog that opens.
void onModal(std::function<void(QWidget*)> f)
{
    // Opening the dialog blocks the caller, so the step is queued beforehand and runs once the
    // dialog's own event loop turns. A test must therefore call onModal() before it opens the
    // dialog.
    QTimer::singleShot(0, [f = std::move(f)] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            // The timer can fire before the dialog is active; waiting 50 ms, with events still
            // processed, gives it a second chance.
            QTest::qWait(50);
            w = QApplication::activeModalWidget();
        }
        QVERIFY(w);
        // f may close the dialog, and closing may destroy it. The guarded pointer turns null in
        // that case, so the check below does not touch a dead widget.
        const QPointer<QWidget> guard(w);
        f(w);
        // A dialog the check left open would block the test for good.
        if (guard && guard->isVisible())
            guard->close();
    });
}
} // namespace

class TestUiComponents : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void dispatcherShowsFailureOnce_data();
    void dispatcherShowsFailureOnce();
    void actionRunsThroughDispatcher();
    void applicationNetCatchesEscapedFailures();

    void qtMessageBox_data();
    void qtMessageBox();
    void qtOpenFile();
    void qtSaveFileSuffixFollowsType_data();
    void qtSaveFileSuffixFollowsType();
    void fontChoiceRoundTrip();

    void dropTargetsDeliverLocalPaths_data();
    void dropTargetsDeliverLocalPaths();

    void aboutBoxTexts();
    void aboutBoxMemo_data();
    void aboutBoxMemo();
    void aboutBoxLayout();

    void stringListHolder();

private:
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<DialogsScope> m_scope;
};

void TestUiComponents::init()
{
    m_env = std::make_unique<TestEnv>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    m_scope = std::make_unique<DialogsScope>(m_dialogs.get());
}

void TestUiComponents::cleanup()
{
    // The scope was given a raw pointer to the scripted dialogs, so it has to end before they are
    // destroyed.
    m_scope.reset();
    m_dialogs.reset();
    m_env.reset();
}

void TestUiComponents::dispatcherShowsFailureOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("box");

    QTest::newRow("program error") << "quorvane"
                                   << "Cannot open C:\\R\\QuorvaneBaseDB.DB";
    QTest::newRow("database error") << "database"
                                    << "Key violation: UNIQUE constraint failed";
    QTest::newRow("standard exception") << "std"
                                        << "bad thing";
    QTest::newRow("anything else") << "int"
                                   << "Unknown error";
    // A silent abort has an empty box just like a run without failure; the two differ in the
    // result of Run(), false here and true there.
    QTest::newRow("silent abort") << "silent"
                                  << "";
    QTest::newRow("no failure") << "none"
                                << "";
}

void TestUiComponents::dispatcherShowsFailureOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, box);

    TMyStatusBar bar;
    // Leaves a text and a severity behind, so that the check inside the handler proves that Run()
    // clears the bar before it calls the handler.
    bar.ShowWarning(QStringLiteral("left from before"));
    if (!box.isEmpty())
        m_dialogs->expectMessage(box);
    bool sawClearBar = false;
    const bool completed = ActionDispatcher::Run(&bar, [&] {
        sawClearBar = bar.shownText().isEmpty() && bar.severity() == 0;
        if (kind == QLatin1String("quorvane"))
            throw EQuorvaneError(box);
        if (kind == QLatin1String("database"))
            throw EDatabaseError(box);
        if (kind == QLatin1String("std"))
            throw std::runtime_error("bad thing");
        if (kind == QLatin1String("int"))
            throw 42;
        if (kind == QLatin1String("silent"))
            throw ESilentAbort();
    });
    QVERIFY(sawClearBar);
    QCOMPARE(completed, kind == QLatin1String("none"));
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->shown().size(), box.isEmpty() ? 0 : 1);
    if (!box.isEmpty()) {
        QCOMPARE(m_dialogs->shown().first().text, box);
        QCOMPARE(m_dialogs->shown().first().icon, MsgIcon::Error);
    }
}

void TestUiComponents::actionRunsThroughDispatcher()
{
    TMyStatusBar bar;
    QAction action(QStringLiteral("Import"));
    action.setObjectName(QStringLiteral("ActImport"));
    int runs = 0;
    ActionDispatcher::Connect(&action, &bar, [&] {
        ++runs;
        bar.ShowError(QStringLiteral("no repository"), false);
    });
    // Registered before the first trigger although only the second action uses it: the count of 0
    // below then shows that the first failure opened no box.
    m_dialogs->expectMessage(QStringLiteral("second failure"));
    action.trigger(); // the silent abort stays inside
    QCOMPARE(runs, 1);
    QCOMPARE(bar.shownText(), QStringLiteral("no repository"));
    QCOMPARE(m_dialogs->shown().size(), 0);

    QAction other;
    ActionDispatcher::Connect(&other, &bar, [] { throw EQuorvaneError(QStringLiteral("second failure")); });
    other.trigger();
    QCOMPARE(bar.shownText(), QString()); // cleared before the handler ran
    QVERIFY_DIALOGS(*m_dialogs);
}

void TestUiComponents::applicationNetCatchesEscapedFailures()
{
    // The exceptions below pass through the application object's event delivery, so the test
    // depends on that object being the QuorvaneApplication that main() creates.
    QVERIFY(qobject_cast<QuorvaneApplication*>(qApp));
    Faulty faulty;
    m_dialogs->expectMessage(QStringLiteral("handler failed"));
    QEvent failing(QEvent::User);
    QCOMPARE(QCoreApplication::sendEvent(&faulty, &failing), false);
    QEvent silent(static_cast<QEvent::Type>(QEvent::User + 1));
    QCoreApplication::sendEvent(&faulty, &silent);
    // postEvent() takes ownership of the event, hence new here and stack objects for sendEvent().
    // The failure then happens on the queued path, inside processEvents().
    QCoreApplication::postEvent(&faulty, new QEvent(static_cast<QEvent::Type>(QEvent::User + 1)));
    QCoreApplication::processEvents();
    QVERIFY_DIALOGS(*m_dialogs);
    // Three failures were raised, but the two silent ones add no box.
    QCOMPARE(m_dialogs->shown().size(), 1);
}

void TestUiComponents::qtMessageBox_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<int>("qtIcon");

    QTest::newRow("warning, yes/no, no") << int(MsgIcon::Warning) << int(MsgButton::Yes | MsgButton::No)
                                         << int(MsgButton::No) << int(QMessageBox::Warning);
    QTest::newRow("error, abort") << int(MsgIcon::Error) << int(MsgButton::Abort) << int(MsgButton::Abort)
                                  << int(QMessageBox::Critical);
    QTest::newRow("information, ok") << int(MsgIcon::Information) << int(MsgButton::Ok) << int(MsgButton::Ok)
                                     << int(QMessageBox::Information);
    QTest::newRow("question, yes to all")
        << int(MsgIcon::Question) << int(MsgButton::Yes | MsgButton::YesToAll | MsgButton::Cancel)
        << int(MsgButton::YesToAll) << int(QMessageBox::Question);
    // MsgButton::All has no entry in the test's map to Qt buttons, so the test finds this button
    // by its caption. Cancel with All appears twice to cover both answers.
    QTest::newRow("warning, cancel/all, all")
        << int(MsgIcon::Warning) << int(MsgButton::Cancel | MsgButton::All) << int(MsgButton::All)
        << int(QMessageBox::Warning);
    QTest::newRow("warning, cancel/all, cancel")
        << int(MsgIcon::Warning) << int(MsgButton::Cancel | MsgButton::All) << int(MsgButton::Cancel)
        << int(QMessageBox::Warning);
}

void TestUiComponents::qtMessageBox()
{
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, qtIcon);

    const QMap<int, QMessageBox::StandardButton> toQt = {
        {int(MsgButton::Yes), QMessageBox::Yes},           {int(MsgButton::No), QMessageBox::No},
        {int(MsgButton::Abort), QMessageBox::Abort},       {int(MsgButton::Ok), QMessageBox::Ok},
        {int(MsgButton::YesToAll), QMessageBox::YesToAll}, {int(MsgButton::Cancel), QMessageBox::Cancel},
    };
    QtDialogs dialogs;
    QString seenText;
    int seenIcon = -1;
    int seenButtons = 0;
    onModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        seenText = box->text();
        seenIcon = box->icon();
        seenButtons = static_cast<int>(box->buttons().size());
        if (press == int(MsgButton::All)) {
            QAbstractButton* all = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QLatin1String("All"))
                    all = b;
            QVERIFY(all);
            all->click();
        } else {
            box->button(toQt.value(press))->click();
        }
    });
    // Blocks until the queued step has clicked a button. The text goes in with a CRLF line break
    // and must reach the box with a plain line feed.
    const MsgButton answer =
        dialogs.Message(QStringLiteral("line one\r\nline two"), static_cast<MsgIcon>(icon),
                        MsgButtons::fromInt(buttons), QStringLiteral("Quorvane"));
    QCOMPARE(int(answer), press);
    QCOMPARE(seenText, QStringLiteral("line one\nline two"));
    QCOMPARE(seenIcon, qtIcon);
    // Counts on one bit for each button flag: Yes, YesToAll and Cancel set three bits, so three
    // buttons must be there.
    QCOMPARE(seenButtons, qPopulationCount(static_cast<quint32>(buttons)));
}

void TestUiComponents::qtOpenFile()
{
    const QString a = m_env->writeFile(QStringLiteral("in/a.txt"), QStringLiteral("x"));
    m_env->writeFile(QStringLiteral("in/b.csv"), QStringLiteral("y"));
    QtDialogs dialogs;
    QStringList filters;
    QString selectedFilter;
    onModal([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        QVERIFY(fd);
        filters = fd->nameFilters();
        selectedFilter = fd->selectedNameFilter();
        fd->selectFile(a);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(fd, "accept");
    });
    FileDialogOptions options;
    options.title = QStringLiteral("Import data file(s)");
    options.filter = QStringLiteral("CSV files (*.csv);;Text files (*.txt)");
    // Filter indexes count from 0, so 1 opens the dialog on the text files entry, and the same
    // number must come back in the result.
    options.filterIndex = 1;
    options.directory = m_env->path(QStringLiteral("in"));
    const FileDialogResult r = dialogs.OpenFile(options);
    QCOMPARE(filters,
             (QStringList{QStringLiteral("CSV files (*.csv)"), QStringLiteral("Text files (*.txt)")}));
    QCOMPARE(selectedFilter, QStringLiteral("Text files (*.txt)"));
    QVERIFY(r.accepted);
    QCOMPARE(r.files, QStringList{a});
    QCOMPARE(r.filterIndex, 1);
}

void TestUiComponents::qtSaveFileSuffixFollowsType_data()
{
    QTest::addColumn<int>("chosen"); // the file type entry the user picks
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("first type") << 0 << "labels"
                                << "labels.csv";
    // The chosen type wins over the default suffix csv: entry 1 of filterSuffixes is sql, so
    // labels becomes labels.sql. An extension that was typed stays, even if it does not belong to
    // the chosen type.
    QTest::newRow("second type") << 1 << "labels"
                                 << "labels.sql";
    QTest::newRow("typed extension kept") << 1 << "labels.txt"
                                          << "labels.txt";
}

void TestUiComponents::qtSaveFileSuffixFollowsType()
{
    QFETCH(int, chosen);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    QtDialogs dialogs;
    const QStringList filters{QStringLiteral("CSV files(*.csv)"), QStringLiteral("SQL files(*.SQL *.sql)")};
    onModal([&](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        QVERIFY(fd);
        // As a pick in the file type list does.
        fd->selectNameFilter(filters.value(chosen));
        // selectNameFilter() does not emit filterSelected(), which a user's pick does, so the test
        // emits it by hand before it enters the file name.
        emit fd->filterSelected(filters.value(chosen));
        fd->selectFile(typed);
        QMetaObject::invokeMethod(fd, "accept");
    });
    FileDialogOptions options;
    options.title = QStringLiteral("Specify export file name");
    options.filter = filters.join(QStringLiteral(";;"));
    options.defaultSuffix = QStringLiteral("csv");
    // Runs parallel to the filters: entry n is the suffix for file type n, so both lists must keep
    // the same order.
    options.filterSuffixes = {QStringLiteral("csv"), QStringLiteral("sql")};
    options.directory = m_env->path(QStringLiteral("out"));
    QDir().mkpath(options.directory);
    const FileDialogResult r = dialogs.SaveFile(options);
    QVERIFY(r.accepted);
    QCOMPARE(r.filterIndex, chosen);
    QCOMPARE(QFileInfo(r.file()).fileName(), saved);
}

void TestUiComponents::fontChoiceRoundTrip()
{
    FontChoice choice;
    choice.name = QApplication::font().family();
    choice.size = 13;
    choice.bold = true;
    choice.underline = true;
    const QFont font = FontFromChoice(choice);
    QCOMPARE(font.pointSize(), 13);
    QVERIFY(font.bold() && font.underline() && !font.italic() && !font.strikeOut());
    const FontChoice back = ChoiceFromFont(font);
    QCOMPARE(back.name, choice.name);
    QCOMPARE(back.size, 13);
    // The height was not set in the first choice, so there is no value to compare it with; it just
    // has to come back as a positive number.
    QVERIFY(back.height > 0);
    QVERIFY(back.bold && back.underline && !back.italic);
}

void TestUiComponents::dropTargetsDeliverLocalPaths_data()
{
    QTest::addColumn<bool>("panel");
    QTest::addColumn<bool>("withHandler");
    QTest::newRow("button with handler") << false << true;
    QTest::newRow("panel with handler") << true << true;
    QTest::newRow("button without handler") << false << false;
    QTest::newRow("panel without handler") << true << false;
}

void TestUiComponents::dropTargetsDeliverLocalPaths()
{
    QFETCH(bool, panel);
    QFETCH(bool, withHandler);

    TBitBtnWM_Drop button(QStringLiteral("Import data file(s) to the repository"));
    TPanelWM_Drop frame;
    QWidget* target = panel ? static_cast<QWidget*>(&frame) : &button;
    // Both classes have a handler field of the same type and name, so one reference lets the rest
    // of the test treat button and panel alike.
    DropFilesHandler& handler = panel ? frame.OnWMDropFileMessage : button.OnWMDropFileMessage;
    target->setAcceptDrops(true);

    QObject* sender = nullptr;
    QStringList got;
    int calls = 0;
    if (withHandler)
        handler = [&](QObject* s, const QStringList& paths) {
            sender = s;
            got = paths;
            ++calls;
        };

    const QString first = m_env->writeFile(QStringLiteral("one.txt"), QStringLiteral("a"));
    const QString second = m_env->writeFile(QStringLiteral("two words.txt"), QStringLiteral("b"));
    QMimeData mime;
    // The web address stands between two local files: it has to be dropped while the files keep
    // their order. The space in the second name shows that paths arrive as plain paths, not
    // URL-encoded.
    mime.setUrls({QUrl::fromLocalFile(first), QUrl(QStringLiteral("https://example.org/x.txt")),
                  QUrl::fromLocalFile(second)});

    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Without a handler nothing would take the files, so the drag is refused on entry. The drop is
    // still sent below and must then pass without a call.
    QCOMPARE(enter.isAccepted(), withHandler);

    QDropEvent dropEvent(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropEvent);
    QCOMPARE(calls, withHandler ? 1 : 0);
    if (withHandler) {
        QCOMPARE(sender, static_cast<QObject*>(target));
        QCOMPARE(got, (QStringList{first, second}));
    }

    // A drag that carries no local file is refused.
    QMimeData textOnly;
    textOnly.setText(QStringLiteral("not a file"));
    QDragEnterEvent textEnter(QPoint(2, 2), Qt::CopyAction, &textOnly, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &textEnter);
    // Holds in every data row, so a handler alone is not enough for a drag to be accepted.
    QVERIFY(!textEnter.isAccepted());
}

void TestUiComponents::aboutBoxTexts()
{
    TAboutBoxDlg dlg;
    // The caller owns the returned window, hence the unique_ptr. With PgmTitle unset, the title
    // falls back to the product name.
    std::unique_ptr<TfrmAbout> plain(dlg.CreateWindow());
    QCOMPARE(plain->LabelTitle->text(), VersionInfoValue(QStringLiteral("ProductName")));
    QCOMPARE(plain->LabelDescription->text(), VersionInfoValue(QStringLiteral("FileDescription")));
    QCOMPARE(plain->LabelFileVersion->text(),
             "File Version: " + VersionInfoValue(QStringLiteral("FileVersion")));
    QCOMPARE(plain->LabelProductVersion->text(),
             "Product Version: " + VersionInfoValue(QStringLiteral("ProductVersion")));
    QCOMPARE(plain->LabelCopyright->text(), VersionInfoValue(QStringLiteral("LegalCopyright")));
    QVERIFY(!plain->LabelCopyright->text().isEmpty());
    QCOMPARE(plain->LabelMaker->text(), VersionInfoValue(QStringLiteral("CompanyName")));

    // Built on: the program file's time, as year, month name, day, weekday and time.
    const QString built = plain->LabelBuilt->text();
    const QDateTime when = QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    // The groups are year, month name, two-digit day, weekday, hour, minute and second. \S+
    // accepts names in whatever language the locale uses, as long as they hold no space. Minute
    // and second are checked for their form alone.
    const QRegularExpression form(
        QStringLiteral("^Built on: (\\d{4}) (\\S+) (\\d{2}),(\\S+) (\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = form.match(built);
    QVERIFY2(m.hasMatch(), qPrintable(built));
    QCOMPARE(m.captured(1).toInt(), when.date().year());
    QCOMPARE(m.captured(2), QLocale().monthName(when.date().month()));
    QCOMPARE(m.captured(3).toInt(), when.date().day());
    QCOMPARE(m.captured(4), QLocale().dayName(when.date().dayOfWeek()));
    QCOMPARE(m.captured(5).toInt(), when.time().hour());

    dlg.PgmTitle = QStringLiteral("Quorvane II.");
    dlg.Heading = QStringLiteral("About Quorvane II.");
    std::unique_ptr<TfrmAbout> titled(dlg.CreateWindow());
    QCOMPARE(titled->LabelTitle->text(), QStringLiteral("Quorvane II."));
    QCOMPARE(titled->windowTitle(), QStringLiteral("About Quorvane II."));
    QVERIFY(titled->isModal());
    QCOMPARE(titled->palette().color(QPalette::Window), QColor(252, 242, 186));
}

void TestUiComponents::aboutBoxMemo_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("height");

    // Alignment and height are fillers in this row, since the test returns before it compares
    // them.
    QTest::newRow("empty: hidden") << "" << false << "" << 0 << 0;
    QTest::newRow("centred") << "Repository: /data/r\r\nVersion 0.4" << true
                             << "Repository: /data/r\nVersion 0.4" << int(Qt::AlignHCenter) << 38;
    // A leading @ is taken off and turns centring into left alignment. The height follows the line
    // count at 19 pixels a line: 38 for two lines, 57 for three.
    QTest::newRow("at sign: left") << "@one\r\ntwo\r\nthree" << true << "one\ntwo\nthree"
                                   << int(Qt::AlignLeft) << 57;
}

void TestUiComponents::aboutBoxMemo()
{
    QFETCH(QString, memo);
    QFETCH(bool, visible);
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, height);

    TAboutBoxDlg dlg;
    dlg.MemoContent = memo;
    std::unique_ptr<TfrmAbout> w(dlg.CreateWindow());
    // isVisible() is false for a child as long as its window is not shown, so without this the
    // hidden and the visible memo would look alike.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->MemoContent->isVisible(), visible);
    if (!visible)
        return;
    QCOMPARE(w->MemoContent->toPlainText(), text);
    QCOMPARE(int(w->MemoContent->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask),
             alignment);
    QCOMPARE(w->MemoContent->height(), height);
}

void TestUiComponents::aboutBoxLayout()
{
    TAboutBoxDlg dlg;
    dlg.PgmTitle = QStringLiteral("Quorvane II.");
    std::unique_ptr<TfrmAbout> w(dlg.CreateWindow());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    const QRect panel = w->PanelTitle->geometry();
    const QRect label = w->LabelTitle->geometry();
    QCOMPARE(panel.width(), label.width() + 10);
    // geometry() is relative to the parent, so the panel is compared with the window and the label
    // with the panel. Halving whole numbers can be off by one, hence the tolerance.
    QVERIFY(qAbs(panel.center().x() - w->width() / 2) <= 1);
    QVERIFY(qAbs(label.center().x() - panel.width() / 2) <= 1);
    QVERIFY(qAbs(w->LabelCopyright->geometry().center().x() - w->width() / 2) <= 1);
    QVERIFY(w->OKButton->geometry().bottom() < w->height());

    QSignalSpy accepted(w.get(), &QDialog::accepted);
    w->OKButton->click();
    QCOMPARE(accepted.count(), 1);
    QVERIFY(!w->isVisible());
}

void TestUiComponents::stringListHolder()
{
    TStringListHolder holder;
    QStringList lines{QStringLiteral("[Database]"), QStringLiteral("Limit=100")};
    holder.SetStringList(lines);
    lines[0] = QStringLiteral("changed");
    QCOMPARE(holder.Count(), 2);
    QCOMPARE(holder.Line(0), QStringLiteral("[Database]"));
    QCOMPARE(holder.Line(1), QStringLiteral("Limit=100"));
    QCOMPARE(holder.Line(2), QString());
    QCOMPARE(holder.property("StringList").toStringList().size(), 2);
}

int main(int argc, char** argv)
{
    // Created by hand instead of by QTEST_MAIN because the tests need this application class. It
    // has to exist before a test creates its first widget.
    QuorvaneApplication app(argc, argv);
    TestUiComponents test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_UiComponents.moc"
