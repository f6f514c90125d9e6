/*
 * Checks that the delegate shortens a long text before the style draws it and that the tooltip
 * shows the full text in lines. A recording style stands between the view and the real style and
 * notes each item text that reaches it. The tests make the tree view paint or show a tooltip, then
 * compare the recorded or displayed text with the 1000 character name. The view uses the model and
 * the style without owning them, so the fixture deletes the view first.
 */
#include "widgets/ElidingDelegate.h"

#include <QProxyStyle>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

namespace {

// Records the texts the view asks the style to draw.
class RecordingStyle : public QProxyStyle
{
public:
    // Notes the text and then passes the call on, so the view still paints as usual. Calls for
    // other elements are passed on without a note.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_ItemViewItem)
            if (const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option))
                texts.append(item->text);
        QProxyStyle::drawControl(element, option, painter, widget);
    }
    // drawControl is const in QStyle, so the list has to be mutable.
    mutable QStringList texts;
};

} // namespace

// Long names in a view: elided before the style sees them, their tooltips in lines.
class TestElidingDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void longTextElidedInTheViewsMode_data();
    void longTextElidedInTheViewsMode();
    void longTooltipInLines();

private:
    RecordingStyle* m_style = nullptr;
    QStandardItemModel* m_model = nullptr;
    QTreeView* m_view = nullptr;
    // 8 + 985 + 7 characters make 1000, with a recognisable start and end for the checks on the
    // elided text.
    const QString m_long =
        QStringLiteral("include/") + QString(985, QLatin1Char('x')) + QStringLiteral("pkcs7.h");
};

void TestElidingDelegate::init()
{
    m_model = new QStandardItemModel;
    m_model->appendRow(new QStandardItem(m_long));
    m_model->appendRow(new QStandardItem(QStringLiteral("short")));
    m_view = new QTreeView;
    m_style = new RecordingStyle;
    // setStyle does not take ownership, which is why cleanup deletes the style itself, after the
    // view that uses it.
    m_view->setStyle(m_style);
    m_view->setHeaderHidden(true);
    m_view->setModel(m_model);
    // The view is the delegate's parent and deletes it; setItemDelegate alone would not pass on
    // ownership.
    m_view->setItemDelegate(new TElidingDelegate(m_view));
    m_view->resize(300, 120);
}

void TestElidingDelegate::cleanup()
{
    delete m_view;
    delete m_model;
    delete m_style;
}

void TestElidingDelegate::longTextElidedInTheViewsMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("middle") << int(Qt::ElideMiddle);
    QTest::newRow("right") << int(Qt::ElideRight);
}

void TestElidingDelegate::longTextElidedInTheViewsMode()
{
    QFETCH(int, mode);
    m_view->setTextElideMode(Qt::TextElideMode(mode));
    // grab paints the view into a pixmap without showing it, which is enough to fill the style's
    // list.
    m_view->grab();
    // A text that fits has to reach the style unchanged.
    QVERIFY(m_style->texts.contains(QStringLiteral("short")));
    const auto drawn = std::find_if(m_style->texts.begin(), m_style->texts.end(),
                                    [](const QString& t) { return t.startsWith(QLatin1String("include/")); });
    QVERIFY(drawn != m_style->texts.end());
    QVERIFY2(drawn->size() < 100, qPrintable(*drawn));
    // U+2026 is the ellipsis character, the sign that the text was cut and not merely clipped
    // while drawing.
    QVERIFY(drawn->contains(QChar(0x2026)));
    QVERIFY(m_view->fontMetrics().horizontalAdvance(*drawn) <=
            m_view->visualRect(m_model->index(0, 0)).width());
    // In the middle, the end that tells the name from others of its beginning stays.
    QCOMPARE(drawn->endsWith(QLatin1String("pkcs7.h")), mode == int(Qt::ElideMiddle));
}

void TestElidingDelegate::longTooltipInLines()
{
    m_model->item(0)->setToolTip(m_long);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    const QPoint at = m_view->visualRect(m_model->index(0, 0)).center();
    QHelpEvent help(QEvent::ToolTip, at, m_view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(m_view->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), TElidingDelegate::InLines(m_long));
    // 1000 characters in lines of 100 make ten lines, hence nine breaks.
    QCOMPARE(QToolTip::text().count(QLatin1Char('\n')), 9);
    QCOMPARE(QToolTip::text().remove(QLatin1Char('\n')), m_long);
    QToolTip::hideText();
}

QTEST_MAIN(TestElidingDelegate)
#include "tst_ElidingDelegate.moc"
