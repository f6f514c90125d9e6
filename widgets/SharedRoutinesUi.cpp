/*
 * Measures text, supplies cursors, keeps windows on the work area, fits grid columns to their grid
 * and lays out rows of buttons. The button layout runs in stages: markedButtons collects the
 * buttons, sorts them so that those of one parent are adjacent and sets their widths, then
 * ArrangeButtons or ArrangeButtonsRight works out positions in that list, finishParent sizes each
 * parent, and applyPlaces moves the buttons at the end. The dynamic property "Tag" has two uses:
 * on a button it is read as the group number, on a parent it is written as the width its rows
 * need.
 */
#include "widgets/SharedRoutinesUi.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QLayout>
#include <QList>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <algorithm>

// The extra room follows the style: with a frame width of 1, a text 50 pixels wide gives 54.
int TextWidth(const QString& text, const QFont& font)
{
    const int border = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return QFontMetrics(font).horizontalAdvance(text) + 4 * border;
}

// Case is ignored, and a name not listed here gets the wait cursor instead of an error.
QCursor LoadAnimatedCursor(const QString& resourceName)
{
    // "HANDWAIT" and "HORSE" stand for waiting on the user; the others for busy work.
    if (resourceName.compare(QLatin1String("HANDWAIT"), Qt::CaseInsensitive) == 0 ||
        resourceName.compare(QLatin1String("HORSE"), Qt::CaseInsensitive) == 0)
        return QCursor(Qt::BusyCursor);
    return QCursor(Qt::WaitCursor);
}

QCursor ScreenCursor(int slot)
{
    // Built at the first call and then kept, because a QCursor needs the application object to
    // exist. Slots 1 and 2 hold the wait cursor, 3 and 4 the busy cursor.
    static const QList<QCursor> cursors = [] {
        QList<QCursor> list{QCursor(Qt::ArrowCursor)};
        for (const char* name : {"DINOSAU2", "DINOSAUR", "HORSE", "HANDWAIT"})
            list << LoadAnimatedCursor(QString::fromLatin1(name));
        return list;
    }();
    // A slot outside the list, negative ones included, gets the wait cursor.
    return cursors.value(slot, QCursor(Qt::WaitCursor));
}

// ---- Keeping a window on the desktop ------------------------------------------------------

void FitFormToWorkArea(QWidget* form)
{
    // Limits the size to the work area, but lets the window reach past the right or bottom edge as
    // long as its corner lies at least 50 pixels inside. In an area 1920 wide, a left of 1900
    // becomes 1870 and one of -30 becomes 0. KeepOnWorkArea is stricter and pulls the whole frame
    // in.
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int W = area.width();
    const int H = area.height();
    form->setMaximumSize(W, H);

    // Positions count from the work area's corner, which is not the screen's when a panel
    // sits at the top or the left.
    int left = form->x() - area.x();
    int top = form->y() - area.y();
    int width = form->width();
    int height = form->height();
    if (top < 0)
        top = 0;
    if (top > H - 50)
        top = H - 50;
    if (height > H)
        height = H;
    if (left > W - 50)
        left = W - 50;
    if (left < 0)
        left = 0;
    if (width > W)
        width = W;
    // Moves and resizes only on a real difference, so a window that already fits gets neither
    // call.
    if (QPoint(left + area.x(), top + area.y()) != form->pos())
        form->move(left + area.x(), top + area.y());
    if (QSize(width, height) != form->size())
        form->resize(width, height);
}

void KeepOnWorkArea(QWidget* window)
{
    const QRect frame = window->frameGeometry();
    // The frame's centre decides which screen counts. If it lies on no screen the top-left corner
    // is tried, then the window's own screen and the primary one.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::screenAt(frame.topLeft());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QPoint place = frame.topLeft();
    // The right and bottom edges first: a window larger than the area keeps its top-left
    // corner on it.
    place.setX(std::max(std::min(place.x(), area.x() + area.width() - frame.width()), area.x()));
    // In an area from 0 to 1080, a frame at 900 that is 300 high moves to 780. One 1200 high gives
    // -120 first, which the outer max turns into 0.
    place.setY(std::max(std::min(place.y(), area.y() + area.height() - frame.height()), area.y()));
    // Moves by the difference rather than to the place itself, so the result holds even where
    // pos() and the frame's corner differ.
    if (place != frame.topLeft())
        window->move(window->pos() + (place - frame.topLeft()));
}

// ---- Grid columns -------------------------------------------------------------------------

bool FitGridColumns(QTableView* grid)
{
    // Works on visible columns in the order they appear on screen. Spare room goes to the last
    // column; missing room is taken from the right, no column going below the width of its title.
    // Returns false if no column is visible, if the widths already come to one pixel less than the
    // client width, if there are no titles to measure against, or if the columns cannot shrink
    // enough.
    QHeaderView* header = grid->horizontalHeader();
    QList<int> visible;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            visible << logical;
    }
    if (visible.isEmpty())
        return false;

    // The vertical header plays the row indicator. Grid lines are drawn inside the sections,
    // so they take no width of their own.
    const QHeaderView* indicator = grid->verticalHeader();
    const int indicatorWidth = !indicator->isHidden() ? indicator->width() : 0;
    const int clientWidth = grid->viewport()->width() + indicatorWidth;
    int total = indicatorWidth;
    for (int logical : visible)
        total += header->sectionSize(logical);

    // One pixel is left free: with a client width of 400 and columns totalling 350, the last one
    // grows by 49 to make 399.
    if (total < clientWidth - 1) {
        const int last = visible.last();
        header->resizeSection(last, header->sectionSize(last) + (clientWidth - 1 - total));
        return true;
    }
    if (total > clientWidth - 1 && !header->isHidden()) {
        int excess = total - clientWidth;
        const QFont titleFont = header->font();
        // With 60 pixels too many, a last column of 100 with a title of 70 gives up 30. The one
        // before it, 120 with a title of 60, then gives the other 30 and ends at 90.
        for (auto it = visible.crbegin(); it != visible.crend() && excess > 0; ++it) {
            const int logical = *it;
            const QString caption =
                grid->model() ? grid->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString()
                              : QString();
            const int titleWidth = TextWidth(caption, titleFont);
            const int size = header->sectionSize(logical);
            // A column already narrower than its title counts as 0 and is not widened.
            const int removable = std::max(size - titleWidth, 0);
            if (removable < excess) {
                if (removable > 0)
                    header->resizeSection(logical, titleWidth);
                excess -= removable;
            } else {
                header->resizeSection(logical, size - excess);
                excess = 0;
            }
        }
        return excess == 0;
    }
    return false;
}

// ---- Rows of buttons ----------------------------------------------------------------------

namespace {

constexpr int kGap = 2;
constexpr int kGlyphSpacing = 4;

struct MarkedButton
{
    QAbstractButton* button;
    QWidget* parent;
    int tag;
    int tabOrder;
    QRect place; // the new geometry
};

int tagOf(const QObject* o)
{
    return o->property("Tag").toInt();
}

QString captionText(const QAbstractButton* b)
{
    // "&&" is a literal ampersand, a single "&" marks the mnemonic and takes no room.
    QString t = b->text();
    // The character 0x1 holds the place of "&&" while single ampersands are removed, so "Save &&
    // E&xit" becomes "Save & Exit".
    t.replace(QLatin1String("&&"), QChar(0x1));
    t.remove(QLatin1Char('&'));
    t.replace(QChar(0x1), QLatin1Char('&'));
    return t;
}

// For a text width of 50, a button with a 16-pixel icon gets 16 + 12 + 50 = 78, one without an
// icon 58.
int captionWidth(const QAbstractButton* b)
{
    const int text = TextWidth(captionText(b), b->font());
    if (!b->icon().isNull())
        return b->iconSize().width() + 3 * kGlyphSpacing + text;
    return text + 8;
}

// The form's visible plain and tool buttons that are tab stops and carry a Tag above 0,
// ordered by the name of their parent, their Tag and the tab order.
QList<MarkedButton> markedButtons(QWidget* form, QWidget* onlyParent)
{
    // The focus chain is a ring that leads back to the form, and the limit on n ends the walk if
    // it does not. Buttons not met on the way take n as their order and so sort last among equal
    // tags.
    QHash<const QWidget*, int> tabOrder;
    int n = 0;
    for (QWidget* w = form->nextInFocusChain(); w && w != form && n < 100000; w = w->nextInFocusChain())
        tabOrder.insert(w, n++);

    QList<MarkedButton> list;
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b))
            continue;
        // isHidden tests for an explicit hide, so buttons are found even before the form is shown.
        // A button without the property reads as Tag 0 and is left out.
        if (b->isHidden() || !(b->focusPolicy() & Qt::TabFocus) || tagOf(b) <= 0 || !b->parentWidget())
            continue;
        if (onlyParent && b->parentWidget() != onlyParent)
            continue;
        list.append({b, b->parentWidget(), tagOf(b), tabOrder.value(b, n), b->geometry()});
    }
    std::stable_sort(list.begin(), list.end(), [](const MarkedButton& a, const MarkedButton& b) {
        const int byName = QString::compare(a.parent->objectName(), b.parent->objectName());
        if (byName != 0)
            return byName < 0;
        // Parents may share a name or have none. Comparing their addresses keeps the buttons of
        // each together, which the loops over one parent rely on.
        if (a.parent != b.parent)
            return a.parent < b.parent;
        if (a.tag != b.tag)
            return a.tag < b.tag;
        return a.tabOrder < b.tabOrder;
    });

    for (MarkedButton& m : list) {
        // The width comes from the caption alone and stays below the parent's; the height is the
        // button's present one.
        int w = captionWidth(m.button);
        if (w >= m.parent->width())
            w = m.parent->width() - 1;
        m.place.setWidth(w);
        if (m.place.top() < kGap)
            m.place.moveTop(kGap);
    }
    return list;
}

bool isPlainOrToolButton(const QWidget* w)
{
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
}

// Gives 0 if there is no such control, which ArrangeButtons takes as leave to start at the top.
// The 1 is added because QRect::bottom() is the last pixel row inside the rectangle.
int lowestOtherControl(const QWidget* parent)
{
    int bottom = 0;
    for (const QObject* o : parent->children()) {
        const auto* w = qobject_cast<const QWidget*>(o);
        if (!w || w->isWindow() || w->isHidden() || isPlainOrToolButton(w))
            continue;
        bottom = std::max(bottom, w->geometry().bottom() + 1);
    }
    return bottom;
}

// Gives the parent the height of its buttons and, in its Tag, the width its widest row
// needs.
void finishParent(QWidget* parent, int lastBottom, int widestRow, int widestButton)
{
    const int clientHeight = lastBottom + 4;
    if (parent->isWindow() || !parent->parentWidget() || !parent->parentWidget()->layout()) {
        if (parent->height() != clientHeight)
            parent->resize(parent->width(), clientHeight);
    } else if (parent->height() != clientHeight) {
        // A layout decides the size of its widgets: fix the height so that it keeps it.
        parent->setFixedHeight(clientHeight);
    }
    parent->setProperty("Tag", std::max(widestRow + kGap, widestButton));
}

void applyPlaces(const QList<MarkedButton>& list)
{
    for (const MarkedButton& m : list)
        if (m.button->geometry() != m.place)
            m.button->setGeometry(m.place);
}

} // namespace

// Fills rows from the left below the parent's other controls, and a change of Tag starts a new
// row. In a parent 200 wide, buttons of 80, 80 and 60 with one Tag start at 2 and 84; the third
// would run from 166 to 226, so it wraps to 2.
void ArrangeButtons(QWidget* form)
{
    QList<MarkedButton> list = markedButtons(form, nullptr);
    for (qsizetype first = 0; first < list.size();) {
        QWidget* parent = list[first].parent;
        const int clientWidth = parent->width();
        const int other = lowestOtherControl(parent);
        int rowTop = other > 0 ? other + kGap : kGap;
        int rowBottom = rowTop;
        int widestRow = 0;
        int widestButton = 0;
        qsizetype i = first;
        for (; i < list.size() && list[i].parent == parent; ++i) {
            MarkedButton& m = list[i];
            const QRect before = m.button->geometry();
            const int w = m.place.width();
            const int h = m.place.height();
            int left = kGap;
            bool newRow = i > first;
            if (i > first && list[i - 1].tag == m.tag) {
                left = list[i - 1].place.right() + 1 + kGap;
                // A button that already starts the next row comes back up only with 2 pixels
                // to spare, so that a window resized by a pixel does not make rows jump.
                const bool wrappedBefore = before.left() == kGap && before.top() == rowBottom + kGap;
                // For a button ending at 200, a width of 200 is enough to stay in the row, but
                // once wrapped it returns only at 202.
                newRow = left + w + (wrappedBefore ? kGap : 0) > clientWidth;
                if (newRow)
                    left = kGap;
            }
            if (i == first) {
                rowBottom = rowTop + h;
            } else if (newRow) {
                rowTop = rowBottom + kGap;
                rowBottom = rowTop + h;
            } else {
                rowBottom = std::max(rowBottom, rowTop + h);
            }
            m.place = QRect(left, rowTop, w, h);
            widestRow = std::max(widestRow, m.place.right() + 1);
            widestButton = std::max(widestButton, w);
        }
        finishParent(parent, rowBottom, widestRow, widestButton);
        first = i;
    }
    applyPlaces(list);
}

// Walks the list backwards, so the last button sits at the top right and the highest Tag takes the
// top row, while buttons within a row still read in list order. In a parent 200 wide, buttons of
// 80, 80 and 60 put the last at 138 and the middle one at 56; the first would land at -26 and goes
// to a new row at 118.
void ArrangeButtonsRight(QWidget* form, QWidget* panel)
{
    QList<MarkedButton> list = markedButtons(form, panel);
    for (qsizetype last = list.size() - 1; last >= 0;) {
        QWidget* parent = list[last].parent;
        const int clientWidth = parent->width();
        const int rightEdge = clientWidth - kGap;
        int rowTop = kGap;
        int rowBottom = kGap;
        int widestRow = 0;
        int widestButton = 0;
        qsizetype i = last;
        for (; i >= 0 && list[i].parent == parent; --i) {
            MarkedButton& m = list[i];
            const int w = m.place.width();
            const int h = m.place.height();
            int left = rightEdge - w;
            bool newRow = i != last;
            if (i < last && list[i + 1].tag == m.tag) {
                left = list[i + 1].place.left() - kGap - w;
                newRow = left < kGap;
                if (newRow)
                    left = rightEdge - w;
            }
            if (newRow) {
                rowTop = rowBottom + kGap;
                rowBottom = rowTop + h;
            } else {
                rowBottom = std::max(rowBottom, rowTop + h);
            }
            m.place = QRect(left, rowTop, w, h);
            // The row's extent measured from the left as if it started 2 pixels in.
            widestRow = std::max(widestRow, rightEdge - left + kGap);
            widestButton = std::max(widestButton, w);
        }
        finishParent(parent, rowBottom, widestRow, widestButton);
        last = i;
    }
    applyPlaces(list);
}
