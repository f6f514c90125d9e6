#pragma once

#include <QPoint>
#include <QStringList>
#include <QTableView>

// A data grid that leaves the mouse wheel, dropped files and the start of a drag to its
// window. A wheel signal with a receiver replaces the grid's own scrolling; a receiver of
// OnDragged is told when the pointer, with the left button held over a data row, has moved
// five pixels or more from where the button went down.
class TDBGridWithDrag : public QTableView
{
    Q_OBJECT

public:
    // Less than this many pixels in both directions is still a click.
    static constexpr int DragThreshold = 5;

    explicit TDBGridWithDrag(QWidget* parent = nullptr);

    // Where the left button was last pressed, in viewport coordinates.
    QPoint PressPoint() const { return m_pressPoint; }

signals:
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, const QPoint& pos);
    void OMouseMove(Qt::KeyboardModifiers shift, const QPoint& pos);
    void OnDragged();
    // handled starts false; a receiver that leaves it false lets the window see the wheel.
    void OnMouseWheelDown(Qt::KeyboardModifiers shift, const QPoint& pos, bool& handled);
    void OnMouseWheelUp(Qt::KeyboardModifiers shift, const QPoint& pos, bool& handled);
    void OnWMDropFileMessage(const QStringList& files);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool TakeDrop(QDropEvent* e);

    QPoint m_pressPoint;
    bool m_leftDown = false;
};
