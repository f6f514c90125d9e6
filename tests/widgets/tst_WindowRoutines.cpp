/*
 * Runs window layout routines on real widgets and compares the resulting geometry to the pixel:
 * buttons arranged in rows from the left or the right, a form fitted to the work area of the
 * screen, and grid columns fitted to the view. The button tests build a Panel, add buttons with
 * button(), set the panel's width where rows must wrap and call the arranging routine. Most
 * expected widths come from measured text, and the other limits from the screen or the viewport,
 * so that they follow the font and display in use.
 */
#include "tests/support/TestEnv.h"
#include "widgets/SharedRoutinesUi.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
// A Tag other than 0 marks a button for arranging. The starting geometry of 40, 40, 10, 23 matches
// no position expected from a layout here, so it identifies a button that was left alone.
QPushButton* button(QWidget* parent, const QString& text, int tag, const char* name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setProperty("Tag", tag);
    b->setFixedHeight(23);
    b->setGeometry(40, 40, 10, 23);
    return b;
}

int plainWidth(const QPushButton* b)
{
    // An arranged button gets its text width plus 8. The tests use this for captions without a
    // mnemonic; for &Stop they measure Stop instead.
    return TextWidth(b->text(), b->font()) + 8;
}

// A panel holding a label and marked buttons, laid out by the tests.
struct Panel
{
    QWidget form;
    QWidget* panel;
    QLabel* label;

    Panel()
    {
        form.resize(600, 400);
        panel = new QWidget(&form);
        panel->setObjectName(QStringLiteral("PanelButtons"));
        panel->setGeometry(0, 0, 600, 100);
        label = new QLabel(QStringLiteral("caption"), panel);
        // The label ends at 20, which puts the first button row at y 22 when arranging from the
        // left. From the right, the first row starts at y 2.
        label->setGeometry(0, 0, 100, 20);
    }
};
} // namespace

class TestWindowRoutines : public QObject
{
    Q_OBJECT

private slots:
    void arrangeOneRow();
    void arrangeWrapsAndNewTagStartsRow();
    void arrangeWrappedButtonReturnsOnlyWithRoom();
    void arrangeSkipsUnmarkedAndFollowsTabOrder();
    void arrangeRightFromTopRight();
    void arrangeRightOnlyOnePanel();
    void tooWideButtonNarrowedToParent();
    void fitFormToWorkArea_data();
    void fitFormToWorkArea();
    void fitGridColumns_data();
    void fitGridColumns();
};

void TestWindowRoutines::arrangeOneRow()
{
    Panel p;
    auto* a = button(p.panel, QStringLiteral("Start"), 1, "BitBtnA");
    auto* b = button(p.panel, QStringLiteral("&Stop"), 1, "BitBtnB");
    auto* c = button(p.panel, QStringLiteral("Save as XML"), 1, "BitBtnC");
    ArrangeButtons(&p.form);

    QCOMPARE(a->geometry(), QRect(2, 22, plainWidth(a), 23));
    // right() is the last pixel inside the button, so + 1 gives the first free pixel and + 2 adds
    // the gap.
    QCOMPARE(b->x(), a->geometry().right() + 1 + 2);
    QCOMPARE(b->width(), TextWidth(QStringLiteral("Stop"), b->font()) + 8); // the mnemonic takes no room
    QCOMPARE(c->x(), b->geometry().right() + 1 + 2);
    QCOMPARE(b->y(), 22);
    QCOMPARE(c->y(), 22);
    QCOMPARE(p.panel->height(), 22 + 23 + 4);
    QCOMPARE(p.panel->property("Tag").toInt(), c->geometry().right() + 1 + 2);
}

void TestWindowRoutines::arrangeWrapsAndNewTagStartsRow()
{
    Panel p;
    auto* a = button(p.panel, QStringLiteral("Open"), 1, "BitBtnA");
    auto* b = button(p.panel, QStringLiteral("Close"), 1, "BitBtnB");
    auto* c = button(p.panel, QStringLiteral("Print"), 1, "BitBtnC");
    auto* d = button(p.panel, QStringLiteral("Help"), 2, "BitBtnD");
    // Room for a and b, one pixel short for c.
    const int width = 2 + plainWidth(a) + 2 + plainWidth(b) + 2 + plainWidth(c) - 1;
    p.panel->resize(width, 100);
    ArrangeButtons(&p.form);

    QCOMPARE(a->pos(), QPoint(2, 22));
    QCOMPARE(b->pos(), QPoint(a->geometry().right() + 3, 22));
    // Rows lie 23 + 2 pixels apart: c lands at y 47 and d at y 72, so the panel becomes 72 + 23 +
    // 4 = 99 high.
    QCOMPARE(c->pos(), QPoint(2, 22 + 23 + 2));
    // Another Tag starts a new row although the second row has room.
    QCOMPARE(d->pos(), QPoint(2, c->geometry().bottom() + 1 + 2));
    QCOMPARE(p.panel->height(), d->geometry().bottom() + 1 + 4);
    QCOMPARE(p.panel->property("Tag").toInt(), b->geometry().right() + 1 + 2);
}

void TestWindowRoutines::arrangeWrappedButtonReturnsOnlyWithRoom()
{
    Panel p;
    auto* a = button(p.panel, QStringLiteral("Open"), 1, "BitBtnA");
    auto* b = button(p.panel, QStringLiteral("Close"), 1, "BitBtnB");
    // The width at which b just fits beside a: margin, a, gap, b. One pixel less sends b to the
    // second row, at 22 + 23 + 2 = 47.
    const int exact = 2 + plainWidth(a) + 2 + plainWidth(b);
    p.panel->resize(exact - 1, 100);
    ArrangeButtons(&p.form);
    QCOMPARE(b->pos(), QPoint(2, 47));

    // Just wide enough: a wrapped button stays on its row until there are 2 pixels to spare.
    p.panel->resize(exact, 100);
    ArrangeButtons(&p.form);
    QCOMPARE(b->pos(), QPoint(2, 47));
    p.panel->resize(exact + 1, 100);
    ArrangeButtons(&p.form);
    QCOMPARE(b->pos(), QPoint(2, 47));
    // The outcome depends on where the previous call left b, which is why the same panel is
    // widened in steps instead of being built anew for each width.
    p.panel->resize(exact + 2, 100);
    ArrangeButtons(&p.form);
    QCOMPARE(b->pos(), QPoint(a->geometry().right() + 3, 22));

    // Laid out afresh, the exact width holds both.
    Panel q;
    auto* qa = button(q.panel, QStringLiteral("Open"), 1, "BitBtnA");
    auto* qb = button(q.panel, QStringLiteral("Close"), 1, "BitBtnB");
    q.panel->resize(exact, 100);
    ArrangeButtons(&q.form);
    QCOMPARE(qb->pos(), QPoint(qa->geometry().right() + 3, 22));
}

void TestWindowRoutines::arrangeSkipsUnmarkedAndFollowsTabOrder()
{
    Panel p;
    auto* a = button(p.panel, QStringLiteral("First"), 1, "BitBtnA");
    auto* b = button(p.panel, QStringLiteral("Second"), 1, "BitBtnB");
    auto* unmarked = button(p.panel, QStringLiteral("Free"), 0, "BitBtnFree");
    auto* hidden = button(p.panel, QStringLiteral("Hidden"), 1, "BitBtnHidden");
    // The form is not shown in this test, so isVisible() is false for all of its buttons; the
    // explicit hide() is what sets this one apart.
    hidden->hide();
    auto* noTab = button(p.panel, QStringLiteral("NoTab"), 1, "BitBtnNoTab");
    noTab->setFocusPolicy(Qt::NoFocus);
    auto* tool = new QToolButton(p.panel);
    tool->setText(QStringLiteral("Tool"));
    tool->setFocusPolicy(Qt::StrongFocus);
    tool->setProperty("Tag", 1);
    // Makes the tab order b, tool, a. It differs from the order of creation, so the positions
    // below show which of the two is followed.
    QWidget::setTabOrder(b, tool);
    QWidget::setTabOrder(tool, a);
    ArrangeButtons(&p.form);

    QCOMPARE(b->pos(), QPoint(2, 22));
    QCOMPARE(tool->pos(), QPoint(b->geometry().right() + 3, 22));
    QCOMPARE(a->pos(), QPoint(tool->geometry().right() + 3, 22));
    for (QPushButton* untouched : {unmarked, hidden, noTab})
        QCOMPARE(untouched->geometry(), QRect(40, 40, 10, 23));
}

void TestWindowRoutines::arrangeRightFromTopRight()
{
    Panel p;
    auto* a = button(p.panel, QStringLiteral("Open"), 1, "BitBtnA");
    auto* b = button(p.panel, QStringLiteral("Close"), 1, "BitBtnB");
    auto* c = button(p.panel, QStringLiteral("Print"), 1, "BitBtnC");
    auto* d = button(p.panel, QStringLiteral("Help"), 2, "BitBtnD");
    // d alone on the first row; c and b on the second; a wraps to the third.
    const int width = 2 + plainWidth(b) + 2 + plainWidth(c) + 2 + 1;
    p.panel->resize(width, 100);
    ArrangeButtonsRight(&p.form);

    // From the right, the last button is placed first, so d takes the top corner. Rows start at y
    // 2, 27 and 52; the extra - 1 is there because right edges are inclusive.
    QCOMPARE(d->geometry().topRight(), QPoint(width - 2 - 1, 2));
    QCOMPARE(c->geometry().topRight(), QPoint(width - 2 - 1, 2 + 23 + 2));
    QCOMPARE(b->pos(), QPoint(c->x() - 2 - b->width(), c->y()));
    QCOMPARE(a->geometry().topRight(), QPoint(width - 2 - 1, c->geometry().bottom() + 1 + 2));
    QCOMPARE(p.panel->height(), a->geometry().bottom() + 1 + 4);
    // The second row is the widest: two buttons, the gap between them and 2 pixels on either side,
    // which is one less than the panel's width.
    QCOMPARE(p.panel->property("Tag").toInt(), plainWidth(b) + 2 + plainWidth(c) + 4);
}

void TestWindowRoutines::arrangeRightOnlyOnePanel()
{
    Panel p;
    auto* other = new QWidget(&p.form);
    other->setObjectName(QStringLiteral("PanelOther"));
    other->setGeometry(0, 200, 600, 100);
    auto* mine = button(p.panel, QStringLiteral("Mine"), 1, "BitBtnMine");
    auto* theirs = button(other, QStringLiteral("Theirs"), 1, "BitBtnTheirs");
    ArrangeButtonsRight(&p.form, p.panel);
    QCOMPARE(mine->geometry().topRight(), QPoint(600 - 3, 2));
    // With a panel given, the rest of the form is left alone: this button keeps its starting
    // geometry and its panel the height of 100.
    QCOMPARE(theirs->geometry(), QRect(40, 40, 10, 23));
    QCOMPARE(other->height(), 100);
}

void TestWindowRoutines::tooWideButtonNarrowedToParent()
{
    Panel p;
    auto* wide = button(p.panel, QString(80, QLatin1Char('W')), 1, "BitBtnWide");
    p.panel->resize(120, 100);
    ArrangeButtons(&p.form);
    QCOMPARE(wide->width(), 119);
    QCOMPARE(wide->pos(), QPoint(2, 22));
}

void TestWindowRoutines::fitFormToWorkArea_data()
{
    QTest::addColumn<QRect>("before");
    QTest::addColumn<QString>("expected"); // left,top,width,height with W and H for the work area

    QTest::newRow("inside stays") << QRect(10, 20, 300, 200) << "10,20,300,200";
    QTest::newRow("above and left") << QRect(-40, -30, 300, 200) << "0,0,300,200";
    // A form beyond the right and lower edges is brought back until 50 pixels of it lie inside the
    // work area in each direction.
    QTest::newRow("far right and low") << QRect(5000, 5000, 300, 200) << "W-50,H-50,300,200";
    QTest::newRow("too large") << QRect(0, 0, 9000, 9000) << "0,0,W,H";
}

void TestWindowRoutines::fitFormToWorkArea()
{
    QFETCH(QRect, before);
    QFETCH(QString, expected);

    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget form;
    form.setGeometry(before.translated(area.topLeft()));
    // setGeometry() places the inside of a window, while move() and pos() go by its frame. Moving
    // last makes the pos() compared below start from the intended point.
    form.move(before.topLeft() + area.topLeft());
    FitFormToWorkArea(&form);

    // Turns a term into a number: with a work area 800 wide, W-50 becomes 800-50 and then 750. The
    // minus sign splits the term, so a negative value cannot be written in the table.
    auto value = [&](QString term) {
        term.replace(QLatin1String("W"), QString::number(area.width()));
        term.replace(QLatin1String("H"), QString::number(area.height()));
        const QStringList parts = term.split(QLatin1Char('-'));
        return parts.size() == 2 ? parts[0].toInt() - parts[1].toInt() : parts[0].toInt();
    };
    const QStringList e = expected.split(QLatin1Char(','));
    QCOMPARE(form.pos() - area.topLeft(), QPoint(value(e[0]), value(e[1])));
    QCOMPARE(form.size(), QSize(value(e[2]), value(e[3])));
    QCOMPARE(form.maximumSize(), area.size());
}

void TestWindowRoutines::fitGridColumns_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<bool>("hideSecond");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>(
        "expect"); // "fill": sections fill the client width - 1; "titles": last at title width

    QTest::newRow("narrow columns: last grows") << QList<int>{40, 40, 40} << false << true << "fill";
    QTest::newRow("hidden column ignored") << QList<int>{40, 300, 40} << true << true << "fill";
    // Here fit stands for a third outcome: the sections fill the client width exactly, without the
    // one pixel that fill leaves free. What is too much of the 600 pixels comes off the last
    // columns first.
    QTest::newRow("wide columns shrink to fit") << QList<int>{100, 200, 300} << false << true << "fit";
    QTest::newRow("cannot shrink below titles") << QList<int>{160, 160, 160} << false << false << "titles";
}

void TestWindowRoutines::fitGridColumns()
{
    QFETCH(QList<int>, widths);
    QFETCH(bool, hideSecond);
    QFETCH(bool, result);
    QFETCH(QString, expect);

    QStandardItemModel model(3, 3);
    const QStringList titles =
        expect == QLatin1String("titles")
            ? QStringList{QString(20, QLatin1Char('T')), QString(20, QLatin1Char('T')),
                          QString(20, QLatin1Char('T'))}
            : QStringList{QStringLiteral("Type"), QStringLiteral("Name"), QStringLiteral("Description")};
    model.setHorizontalHeaderLabels(titles);
    QTableView grid;
    grid.setModel(&model);
    // A low minimum lets the header accept widths such as 40 and keeps its own limit out of the
    // result.
    grid.horizontalHeader()->setMinimumSectionSize(5);
    grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    for (int i = 0; i < 3; ++i)
        grid.horizontalHeader()->resizeSection(i, widths[i]);
    if (hideSecond)
        grid.setColumnHidden(1, true);

    QCOMPARE(FitGridColumns(&grid), result);
    QHeaderView* h = grid.horizontalHeader();
    int total = 0;
    for (int i = 0; i < 3; ++i)
        if (!h->isSectionHidden(i))
            total += h->sectionSize(i);
    const int client = grid.viewport()->width();
    if (expect == QLatin1String("fill")) {
        QCOMPARE(total, client - 1);
        QCOMPARE(h->sectionSize(0), widths[0]);
    } else if (expect == QLatin1String("fit")) {
        QCOMPARE(total, client);
        QCOMPARE(h->sectionSize(0), widths[0]); // taken from the last columns first
        QVERIFY(h->sectionSize(2) >= TextWidth(titles[2], h->font()));
    } else {
        // When even the titles need more than the client width, each column stops at the width of
        // its title and the call returns false.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(h->sectionSize(i), TextWidth(titles[i], h->font()));
    }
}

QTEST_MAIN(TestWindowRoutines)
#include "tst_WindowRoutines.moc"
