/*
 * Exercises TMyStatusBar on its own and inside TfrmQuorvaneBaseForm windows, checking what a user
 * would see: text, colour, hint, beeps and message boxes. Message boxes go to a ScriptedDialogs
 * object, so a test announces the expected box first, then triggers it, then checks with
 * QVERIFY_DIALOGS. Messages reach the bar by direct calls or by a small text script, and
 * table-driven tests take their rows from the matching _data function. The later tests turn to the
 * window around the bar: where the bar sits, how bounds are kept in the settings, and how keys are
 * previewed.
 */
#include "base/QuorvaneErrors.h"
#include "base/Settings.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/TestEnv.h"
#include "widgets/ActionDispatcher.h"
#include "widgets/MyStatusBar.h"
#include "widgets/QuorvaneBaseForm.h"
#include "widgets/SharedRoutinesUi.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {
const QString kMore = QStringLiteral("More than one message, click here to get them!");

// Runs a short script of bar calls: "aI:x" AddInfo, "aW" AddWarning, "aE" AddError,
// "sI" ShowInfo, "sW" ShowWarning, "sE" ShowError, separated by blanks.
void play(TMyStatusBar& bar, const QString& script)
{
    // Blanks separate the steps, so a message text in a script cannot contain one itself.
    for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Two letters name the call and the text starts at index 3, past the colon: "aW:w" gives
        // op "aW" and text "w".
        const QString op = step.left(2);
        const QString text = step.mid(3);
        if (op == QLatin1String("aI"))
            bar.AddInfo(text);
        else if (op == QLatin1String("aW"))
            bar.AddWarning(text);
        else if (op == QLatin1String("aE"))
            bar.AddError(text, true);
        else if (op == QLatin1String("sI"))
            bar.ShowInfo(text);
        else if (op == QLatin1String("sW"))
            bar.ShowWarning(text);
        else if (op == QLatin1String("sE"))
            bar.ShowError(text, true);
        else
            QTest::qFail(qPrintable(QStringLiteral("bad step ") + step), __FILE__, __LINE__);
    }
}

// Lets the data tables name a colour instead of repeating RGB values. Any name but "warn" and
// "err", such as "face", gives the plain window colour.
QColor colourNamed(const TMyStatusBar& bar, const QString& name)
{
    if (name == QLatin1String("warn"))
        return bar.ColorWarn();
    if (name == QLatin1String("err"))
        return bar.ColorErr();
    return QApplication::palette().color(QPalette::Window);
}

// A window that counts the keys it previews and swallows F2.
class PreviewForm : public TfrmQuorvaneBaseForm
{
public:
    // The edit and the layout get ContentWidget as parent, so Qt deletes them with the form and
    // the edit pointer owns nothing.
    PreviewForm()
    {
        auto* layout = new QVBoxLayout(ContentWidget());
        edit = new QLineEdit(ContentWidget());
        edit->setObjectName(QStringLiteral("EditProbe"));
        layout->addWidget(edit);
    }
    QLineEdit* edit;
    int f5Seen = 0;

protected:
    // Returning true keeps the key from the focused control. A is kept as well as F2, because
    // keyFlagsAndPreview needs a printable key whose absence shows in the edit. F5 is counted but
    // let through, so it can travel on to the edit and its parents.
    bool FormKeyDown(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_F5)
            ++f5Seen;
        return e->key() == Qt::Key_F2 || e->key() == Qt::Key_A;
    }
};
} // namespace

// Qt Test runs the private slots in order of declaration and pairs a slot with the one of the same
// name ending in _data. A renamed test must have its _data slot renamed too, or its QFETCH calls
// find no columns.
class TestMyStatusBar : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row as well as around each plain test, so no
    // message, setting object or dialog script is carried from one row to the next.
    void init();
    void cleanup();

    void initialColours();
    void twoWarningsMakeListAndClickShowsBoth();
    void severityAndColour_data();
    void severityAndColour();
    void longTextIsCutWithRestInHint_data();
    void longTextIsCutWithRestInHint();
    void shortTextAfterCutDropsOldHint();
    void endingTheOperation_data();
    void endingTheOperation();
    void fatalShowsAbortBox();
    void emptyShowErrorClears();
    void messageBoxWhenAsked_data();
    void messageBoxWhenAsked();
    void clickHandlersReplaceBuiltIn();
    void clickOnEmptyBarShowsNothing();

    void barPlacement_data();
    void barPlacement();
    void keyFlagsAndPreview();
    void escDoesNotCloseWindow();
    void boundsSurviveAHide();
    void keptBoundsAreChecked_data();
    void keptBoundsAreChecked();

private:
    // The members are declared in the order init builds them. Should cleanup not run, they would
    // still be destroyed in reverse, with the bar first.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<DialogsScope> m_scope;
    std::unique_ptr<TMyStatusBar> m_bar;
};

void TestMyStatusBar::init()
{
    m_env = std::make_unique<TestEnv>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // The scope gets a bare pointer to the dialogs, so m_dialogs has to outlive m_scope.
    m_scope = std::make_unique<DialogsScope>(m_dialogs.get());
    m_bar = std::make_unique<TMyStatusBar>();
    // Text is cut according to the bar's width, so a fixed size keeps the expected texts stable.
    // Tests about cutting set their own width.
    m_bar->resize(400, 24);
}

// Tears down in the reverse order of init, so the bar goes while the dialogs and the environment
// still exist.
void TestMyStatusBar::cleanup()
{
    m_bar.reset();
    m_scope.reset();
    m_dialogs.reset();
    m_env.reset();
}

// Pins the actual colour values. The other tests compare with ColorErr and ColorWarn and would not
// notice if these changed.
void TestMyStatusBar::initialColours()
{
    QCOMPARE(m_bar->ColorErr(), QColor(255, 128, 128));
    QCOMPARE(m_bar->ColorWarn(), QColor(88, 84, 250));
    QCOMPARE(m_bar->objectName(), QStringLiteral("MyStB"));
    QCOMPARE(m_bar->currentColor(), QApplication::palette().color(QPalette::Window));
}

void TestMyStatusBar::twoWarningsMakeListAndClickShowsBoth()
{
    m_bar->AddWarning(QStringLiteral("first"));
    m_bar->AddWarning(QStringLiteral("second"));
    // From the second added message on, the bar shows a fixed notice, while the hint holds the
    // full list, one "- " line per message.
    QCOMPARE(m_bar->shownText(), kMore);
    QCOMPARE(m_bar->currentColor(), m_bar->ColorWarn());
    QCOMPARE(m_bar->hint(), QStringLiteral("- first\r\n- second"));
    QCOMPARE(m_bar->beepCount(), 2);

    // The heading says "errors" for a list and "error" for a single message, as the later click
    // tests show. The box has the error icon even though both entries are warnings.
    m_dialogs->expectMessage(QStringLiteral("The following errors occured....\r\n\r\n- first\r\n- second"));
    QTest::mouseClick(m_bar.get(), Qt::LeftButton);
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->shown().size(), 1);
    QCOMPARE(m_dialogs->shown().first().text,
             QStringLiteral("The following errors occured....\r\n\r\n- first\r\n- second"));
    QCOMPARE(m_dialogs->shown().first().icon, MsgIcon::Error);
}

// Severity runs 0 for info, 1 for warning and 2 for error. Added messages go into the list, while
// shown ones leave it empty unless an added message is already there.
void TestMyStatusBar::severityAndColour_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("severity");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("list");

    // Colour and severity follow the worst entry in the list, whatever the order: "aW:w aE:e" and
    // "aE:e aW:w" both end in the error colour with severity 2.
    QTest::newRow("warning then error rises") << "aW:w aE:e"
                                              << "err" << 2 << 2 << kMore << "- w\r\n- e";
    QTest::newRow("error then warning stays") << "aE:e aW:w"
                                              << "err" << 2 << 2 << kMore << "- e\r\n- w";
    QTest::newRow("info then warning") << "aI:i aW:w"
                                       << "warn" << 1 << 1 << kMore << "- i\r\n- w";
    // One added message shows its own text, not the notice, but is already in the list as "- i".
    // Info on its own does not beep.
    QTest::newRow("info alone is quiet") << "aI:i"
                                         << "face" << 0 << 0 << "i"
                                         << "- i";
    // ShowInfo does not replace the text here, because an added error is pending. It becomes the
    // second list entry, and this time the bar beeps for it, which makes 2 beeps.
    QTest::newRow("show info after add error joins the list") << "aE:e sI:i"
                                                              << "err" << 2 << 2 << kMore << "- e\r\n- i";
    QTest::newRow("show warning after add error joins the list") << "aE:e sW:w"
                                                                 << "err" << 2 << 2 << kMore << "- e\r\n- w";
    QTest::newRow("show error alone") << "sE:e"
                                      << "err" << 2 << 1 << "e"
                                      << "";
    // Colour and severity part here: the colour follows the info now shown, but severity keeps the
    // highest value reached, 2, until the bar is cleared.
    QTest::newRow("show info replaces a shown error") << "sE:e sI:i"
                                                      << "face" << 2 << 1 << "i"
                                                      << "";
    QTest::newRow("show warning alone") << "sW:w"
                                        << "warn" << 1 << 1 << "w"
                                        << "";
}

void TestMyStatusBar::severityAndColour()
{
    QFETCH(QString, script);
    QFETCH(QString, colour);
    QFETCH(int, severity);
    QFETCH(int, beeps);
    QFETCH(QString, shown);
    QFETCH(QString, list);

    play(*m_bar, script);
    QCOMPARE(m_bar->currentColor(), colourNamed(*m_bar, colour));
    // Checks the palette too, since that is what the widget is painted with; currentColor alone
    // would only show what the bar reports.
    QCOMPARE(m_bar->palette().color(QPalette::Window), colourNamed(*m_bar, colour));
    QCOMPARE(m_bar->severity(), severity);
    QCOMPARE(m_bar->beepCount(), beeps);
    QCOMPARE(m_bar->shownText(), shown);
    QCOMPARE(m_bar->messageList(), list);
    QVERIFY_DIALOGS(*m_dialogs);

    // ClearMessages has to bring back severity 0 from every state in the table, including those
    // where a later info left it at 2.
    m_bar->ClearMessages();
    QCOMPARE(m_bar->severity(), 0);
    QCOMPARE(m_bar->shownText(), QString());
    QCOMPARE(m_bar->messageList(), QString());
    QCOMPARE(m_bar->currentColor(), colourNamed(*m_bar, QStringLiteral("face")));
}

// Two separate limits lead to a cut. From 126 characters on, the text is cut even in a 4000 pixel
// bar; below that, it is cut only if it is too wide for the bar, as with 80 characters in 200
// pixels.
void TestMyStatusBar::longTextIsCutWithRestInHint_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<bool>("cut");

    QTest::newRow("300 characters in 400 pixels") << 300 << 400 << true;
    QTest::newRow("126 characters always cut") << 126 << 4000 << true;
    QTest::newRow("125 characters that fit") << 125 << 4000 << false;
    QTest::newRow("80 characters too wide") << 80 << 200 << true;
    QTest::newRow("20 characters that fit") << 20 << 400 << false;
}

void TestMyStatusBar::longTextIsCutWithRestInHint()
{
    QFETCH(int, length);
    QFETCH(int, barWidth);
    QFETCH(bool, cut);

    QString text;
    // Adds one digit per pass, so the text ends at exactly the wanted length. The running digits
    // make a lost or doubled character at the cut show up in the comparisons.
    for (int i = 0; text.size() < length; ++i)
        text += QString::number(i % 10);
    m_bar->resize(barWidth, 24);
    m_bar->ShowError(text, true);

    if (!cut) {
        QCOMPARE(m_bar->shownText(), text);
        QCOMPARE(m_bar->hint(), QString());
        return;
    }
    const QString shown = m_bar->shownText();
    QVERIFY2(shown.endsWith(QStringLiteral("...")), qPrintable(shown));
    // k is the number of characters kept in front of the three dots.
    const int k = static_cast<int>(shown.size()) - 3;
    // The cut starts from 120 characters for a long text, otherwise from the length less 5, and
    // goes down in steps of 5. For 80 characters the tries are 75, 70, 65 and so on, so the
    // distance from the first try must divide by 5.
    const int firstTry = length >= 126 ? 120 : length - 5;
    QVERIFY(k <= firstTry);
    QCOMPARE((firstTry - k) % 5, 0);
    QCOMPARE(shown.left(k), text.left(k));
    // The hint loses nothing: it holds the whole text, with a line break where the bar cut it.
    QCOMPARE(m_bar->hint(), text.left(k) + QStringLiteral("\r\n") + text.mid(k));

    // The prefix fits the room left beside the dots, and the next longer try did not.
    const int room =
        std::max(m_bar->contentsRect().width() - TextWidth(QStringLiteral("..."), m_bar->font()), 10);
    QVERIFY(TextWidth(text.left(k), m_bar->font()) <= room);
    // If the first try fitted, no longer one was made, so there is nothing to compare with.
    if (k < firstTry)
        QVERIFY(TextWidth(text.left(k + 5), m_bar->font()) > room);

    // A click on a cut message shows the hint, and so both halves of the text.
    m_dialogs->expectMessage(QStringLiteral("The following error occured....\r\n\r\n") + m_bar->hint());
    m_bar->Click();
    QVERIFY_DIALOGS(*m_dialogs);
}

void TestMyStatusBar::shortTextAfterCutDropsOldHint()
{
    // 300 characters are above the fixed limit, so the text is cut whatever the font and a hint
    // surely exists before the short message arrives.
    m_bar->ShowError(QString(300, QLatin1Char('x')), true);
    QVERIFY(!m_bar->hint().isEmpty());
    m_bar->ShowInfo(QStringLiteral("done"));
    QCOMPARE(m_bar->shownText(), QStringLiteral("done"));
    QCOMPARE(m_bar->hint(), QString());

    // With the hint gone, the box must take the shown text. A stale hint would bring back the 300
    // characters here. The heading stays "error" even for an info.
    m_dialogs->expectMessage(QStringLiteral("The following error occured....\r\n\r\ndone"));
    m_bar->Click();
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->messages(),
             QStringList{QStringLiteral("The following error occured....\r\n\r\ndone")});
}

// "ends" says whether the call leaves the running operation, and "box" is the text of the message
// box it opens, empty for none.
void TestMyStatusBar::endingTheOperation_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<QString>("box");

    QTest::newRow("show error, keep going false") << "ShowError" << true << "";
    QTest::newRow("add error, keep going false") << "AddError" << true << "";
    QTest::newRow("add error in a list, keep going false") << "AddErrorInList" << true << "";
    QTest::newRow("show fatal") << "ShowFatal" << true << "bad";
    QTest::newRow("show warning never ends") << "ShowWarning" << false << "";
}

void TestMyStatusBar::endingTheOperation()
{
    QFETCH(QString, call);
    QFETCH(bool, ends);
    QFETCH(QString, box);

    // Only ShowFatal opens a box in this table, and Abort is the scripted answer to it.
    if (!box.isEmpty())
        m_dialogs->expectMessage(box, MsgButton::Abort);
    // Set after the call under test, so it shows that the code behind the call was skipped, and
    // not merely that Run returned false.
    bool after = false;
    const bool completed = ActionDispatcher::Run(nullptr, [&] {
        if (call == QLatin1String("ShowError"))
            m_bar->ShowError(QStringLiteral("bad"), false);
        else if (call == QLatin1String("AddError"))
            m_bar->AddError(QStringLiteral("bad"), false);
        else if (call == QLatin1String("AddErrorInList")) {
            // The warning makes the error the second list entry, so this case leaves the notice on
            // the bar instead of "bad". That is why the check below accepts either text.
            m_bar->AddWarning(QStringLiteral("first"));
            m_bar->AddError(QStringLiteral("bad"), false);
        } else if (call == QLatin1String("ShowFatal"))
            m_bar->ShowFatal(QStringLiteral("bad"));
        else
            m_bar->ShowWarning(QStringLiteral("bad"));
        after = true;
    });
    QCOMPARE(completed, !ends);
    QCOMPARE(after, !ends);
    // The message stays on the bar and no second message follows.
    QVERIFY(m_bar->shownText() == QLatin1String("bad") || m_bar->shownText() == kMore);
    QVERIFY_DIALOGS(*m_dialogs);
    // Run must not report the ended operation a second time: the count stays 0 for errors and 1
    // for the fatal box.
    QCOMPARE(m_dialogs->shown().size(), box.isEmpty() ? 0 : 1);
}

void TestMyStatusBar::fatalShowsAbortBox()
{
    // Puts two entries in the list first, so that the empty list checked at the end shows that
    // ShowFatal drops it.
    m_bar->AddWarning(QStringLiteral("one"));
    m_bar->AddWarning(QStringLiteral("two"));
    const QString text(300, QLatin1Char('f'));
    m_dialogs->expectMessage(text, MsgButton::Abort);
    // No ActionDispatcher is around this call, so the exception that ends the operation reaches
    // the test itself.
    QVERIFY_THROWS_EXCEPTION(ESilentAbort, m_bar->ShowFatal(text));
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->shown().first().icon, MsgIcon::Error);
    QCOMPARE(m_dialogs->shown().first().buttons, MsgButtons(MsgButton::Abort));
    QCOMPARE(m_bar->shownText(), text); // uncut
    QCOMPARE(m_bar->messageList(), QString());
    // Fatal ranks above error, which is 2, but shares its colour.
    QCOMPARE(m_bar->severity(), 3);
    QCOMPARE(m_bar->currentColor(), m_bar->ColorErr());
}

void TestMyStatusBar::emptyShowErrorClears()
{
    // Leaves text, hint, colour and severity set, so each reset below has something to undo. The
    // single beep counted at the end is the one from this warning.
    m_bar->ShowWarning(QString(300, QLatin1Char('w')));
    QVERIFY(!m_bar->hint().isEmpty());
    // An empty text counts as a request to clear, so the false argument, which would end the
    // operation with a real message, has no effect.
    m_bar->ShowError(QString(), false); // clears, and does not end the operation
    QCOMPARE(m_bar->shownText(), QString());
    QCOMPARE(m_bar->hint(), QString());
    QCOMPARE(m_bar->severity(), 0);
    QCOMPARE(m_bar->currentColor(), QApplication::palette().color(QPalette::Window));
    QCOMPARE(m_bar->beepCount(), 1);
}

void TestMyStatusBar::messageBoxWhenAsked_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QList<int>>("icons");

    const int err = static_cast<int>(MsgIcon::Error);
    const int warn = static_cast<int>(MsgIcon::Warning);
    // In this mode each added message opens a box with the list so far and no heading. The icon is
    // the error one even for the first box, which holds only a warning; ShowWarning uses the
    // warning icon.
    QTest::newRow("add: the whole list each time")
        << "aW:a aE:b" << QStringList{"- a", "- a\r\n- b"} << QList<int>{err, err};
    QTest::newRow("show warning: warning icon") << "sW:w" << QStringList{"w"} << QList<int>{warn};
    QTest::newRow("show error: error icon") << "sE:e" << QStringList{"e"} << QList<int>{err};
    QTest::newRow("show info: no box") << "sI:i" << QStringList{} << QList<int>{};
}

void TestMyStatusBar::messageBoxWhenAsked()
{
    QFETCH(QString, script);
    QFETCH(QStringList, boxes);
    QFETCH(QList<int>, icons);

    m_bar->SetUseMessageBox(true);
    // The boxes are announced in the order in which the script opens them, before the first step
    // runs.
    for (const QString& b : boxes)
        m_dialogs->expectMessage(b);
    play(*m_bar, script);
    QVERIFY_DIALOGS(*m_dialogs);
    QCOMPARE(m_dialogs->messages(), boxes);
    for (int i = 0; i < icons.size(); ++i)
        QCOMPARE(static_cast<int>(m_dialogs->shown().at(i).icon), icons.at(i));
}

// An assigned OnClick takes the place of the built-in box, and setting it back to null restores
// that box.
void TestMyStatusBar::clickHandlersReplaceBuiltIn()
{
    m_bar->ShowError(QStringLiteral("e"), true);
    int clicks = 0;
    int doubles = 0;
    m_bar->OnClick = [&](TMyStatusBar* sender) {
        QCOMPARE(sender, m_bar.get());
        ++clicks;
    };
    m_bar->OnDblClick = [&](TMyStatusBar*) { ++doubles; };
    QTest::mouseClick(m_bar.get(), Qt::LeftButton);
    QTest::mouseDClick(m_bar.get(), Qt::LeftButton);
    QCOMPARE(doubles, 1);
    // A double click also sends ordinary mouse events, so the number of single clicks has only a
    // lower bound.
    QVERIFY(clicks >= 1);
    QVERIFY_DIALOGS(*m_dialogs); // no built-in box

    m_bar->OnClick = nullptr;
    m_dialogs->expectMessage(QStringLiteral("The following error occured....\r\n\r\ne"));
    QTest::mouseClick(m_bar.get(), Qt::LeftButton);
    QVERIFY_DIALOGS(*m_dialogs);
}

void TestMyStatusBar::clickOnEmptyBarShowsNothing()
{
    m_bar->Click();
    m_bar->DblClick();
    QVERIFY_DIALOGS(*m_dialogs);
    QVERIFY(m_dialogs->shown().isEmpty());
}

// An empty "stored" means that no setting is written, which tests the default: bar on top, then
// saved as "1".
void TestMyStatusBar::barPlacement_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("onTop");

    QTest::newRow("not stored: top") << "" << true;
    QTest::newRow("stored 1: top") << "1" << true;
    QTest::newRow("stored 0: bottom") << "0" << false;
}

void TestMyStatusBar::barPlacement()
{
    QFETCH(QString, stored);
    QFETCH(bool, onTop);

    // Written before the form is made, so that the form finds the value when it reads the setting.
    if (!stored.isEmpty())
        WriteSetting(QString::fromLatin1(Setting::StatusBarOnPageTop), stored);
    TfrmQuorvaneBaseForm form;
    auto* layout = new QVBoxLayout(form.ContentWidget());
    layout->addWidget(new QLineEdit(form.ContentWidget()));
    form.resize(300, 200);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.StatusBarOnTop(), onTop);
    const QRect bar = form.MyStB->geometry();
    const QRect content = form.ContentWidget()->geometry();
    if (onTop) {
        QCOMPARE(bar.top(), 0);
        QVERIFY(content.top() >= bar.bottom());
    } else {
        // QRect::bottom() is the last row inside the rectangle, so a bar touching the lower edge
        // of a 200 pixel form ends at 199.
        QCOMPARE(bar.bottom(), form.height() - 1);
        QVERIFY(content.bottom() <= bar.top());
    }
    QCOMPARE(bar.width(), form.width());
    // The setting is stored once read.
    QCOMPARE(ReadSetting(QString::fromLatin1(Setting::StatusBarOnPageTop)), onTop ? "1" : "0");
}

void TestMyStatusBar::boundsSurviveAHide()
{
    const QRect bounds(40, 50, 320, 210);
    {
        // The inner block destroys this form before the next is made, so the second can get the
        // bounds only from the setting.
        TfrmQuorvaneBaseForm form;
        form.SetBoundsSetting("FormBounds");
        form.resize(200, 100);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The bounds differ from the size set before showing, so a match later cannot come from
        // that resize. Hiding the window writes them as left, top, width, height.
        form.setGeometry(bounds);
        form.hide();
    }
    QCOMPARE(ReadSetting("FormBounds"), "40,50,320,210");
    TfrmQuorvaneBaseForm again;
    again.SetBoundsSetting("FormBounds");
    again.resize(200, 100);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.geometry(), bounds);
    // A window without a setting keeps nothing and takes nothing.
    TfrmQuorvaneBaseForm plain;
    plain.resize(200, 100);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QCOMPARE(plain.size(), QSize(200, 100));
}

// The first three rows are refused as a whole and leave the form's own size. The last two are
// accepted but adjusted: the position is brought back to the screen and 5 by 5 grows to the
// minimum size.
void TestMyStatusBar::keptBoundsAreChecked_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("restored");
    QTest::newRow("not a number") << "10,20,abc,100" << false;
    QTest::newRow("three numbers") << "10,20,300" << false;
    QTest::newRow("no width") << "10,20,0,100" << false;
    QTest::newRow("beyond the work area") << "100000,100000,300,200" << true;
    QTest::newRow("smaller than the window may be") << "10,20,5,5" << true;
}

void TestMyStatusBar::keptBoundsAreChecked()
{
    QFETCH(QString, stored);
    QFETCH(bool, restored);
    WriteSetting("FormBounds", stored);
    TfrmQuorvaneBaseForm form;
    // The minimum has to be set before the bounds are restored, as it is the lower limit the 5 by
    // 5 row is checked against.
    form.setMinimumSize(150, 90);
    form.SetBoundsSetting("FormBounds");
    form.resize(240, 120);
    QCOMPARE(form.RestoreBounds(), restored);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (!restored) {
        QCOMPARE(form.size(), QSize(240, 120));
        return;
    }
    const QRect area = form.screen()->availableGeometry();
    // Only an overlap is required, because the window may be partly outside the work area.
    QVERIFY2(area.intersects(form.geometry()),
             qPrintable(QString("%1,%2").arg(QString::number(form.x()), QString::number(form.y()))));
    QVERIFY(form.width() >= 150 && form.height() >= 90);
}

void TestMyStatusBar::keyFlagsAndPreview()
{
    PreviewForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.edit->setFocus();

    // The keys are sent to the edit but the flags are read from the form, so this also shows that
    // the form follows the keys of its child controls.
    QTest::keyPress(form.edit, Qt::Key_Shift);
    QVERIFY(form.ShiftDown());
    QVERIFY(!form.CtrlDown());
    QTest::keyPress(form.edit, Qt::Key_Control);
    QVERIFY(form.CtrlDown());
    // Shift is released while Ctrl is still down, to show that the two flags are kept apart.
    QTest::keyRelease(form.edit, Qt::Key_Shift);
    QVERIFY(!form.ShiftDown());
    QVERIFY(form.CtrlDown());
    QTest::keyRelease(form.edit, Qt::Key_Control);
    QVERIFY(!form.CtrlDown());

    // The window sees a key before the control, and can keep it from the control.
    QTest::keyClick(form.edit, Qt::Key_A);
    // FormKeyDown kept the A before it, so the edit holds only "b".
    QTest::keyClick(form.edit, Qt::Key_B);
    QCOMPARE(form.edit->text(), QStringLiteral("b"));
    // A key the control passes up to its parents is still seen only once.
    QTest::keyClick(form.edit, Qt::Key_F5);
    QCOMPARE(form.f5Seen, 1);
}

// PreviewForm returns false for Esc, so what keeps the window open here is the base form itself.
void TestMyStatusBar::escDoesNotCloseWindow()
{
    PreviewForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QCOMPARE(form.result(), 0);
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestMyStatusBar)
#include "tst_MyStatusBar.moc"
