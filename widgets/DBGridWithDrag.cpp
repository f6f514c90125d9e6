#include "widgets/DBGridWithDrag.h"

#include "widgets/DroppedFiles.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cstdlib>

TDBGridWithDrag::TDBGridWithDrag(QWidget* parent) : QTableView(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void TDBGridWithDrag::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        m_pressPoint = pos;
        m_leftDown = true;
    }
    QTableView::mousePressEvent(e);
    emit OnMouseDown(e->button(), e->modifiers(), pos);
}

void TDBGridWithDrag::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_leftDown = false;
    QTableView::mouseReleaseEvent(e);
    emit OnMouseUp(e->button(), e->modifiers(), e->position().toPoint());
}

void TDBGridWithDrag::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    QTableView::mouseMoveEvent(e);
    emit OMouseMove(e->modifiers(), pos);
    if (!m_leftDown || !(e->buttons() & Qt::LeftButton) || !indexAt(pos).isValid())
        return;
    if (std::abs(pos.x() - m_pressPoint.x()) < DragThreshold &&
        std::abs(pos.y() - m_pressPoint.y()) < DragThreshold)
        return;
    if (!isSignalConnected(QMetaMethod::fromSignal(&TDBGridWithDrag::OnDragged)))
        return;
    // End the grid's own tracking (selection by dragging) before the window starts its drag.
    QMouseEvent release(QEvent::MouseButtonRelease, e->position(), e->globalPosition(), Qt::LeftButton,
                        e->buttons() & ~Qt::LeftButton, e->modifiers());
    QApplication::sendEvent(viewport(), &release);
    m_leftDown = false;
    emit OnDragged();
}

void TDBGridWithDrag::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    if (dy == 0) {
        QTableView::wheelEvent(e);
        return;
    }
    const bool up = dy > 0;
    const QMetaMethod signal = up ? QMetaMethod::fromSignal(&TDBGridWithDrag::OnMouseWheelUp)
                                  : QMetaMethod::fromSignal(&TDBGridWithDrag::OnMouseWheelDown);
    if (!isSignalConnected(signal)) {
        QTableView::wheelEvent(e);
        return;
    }
    bool handled = false;
    const QPoint pos = e->position().toPoint();
    if (up)
        emit OnMouseWheelUp(e->modifiers(), pos, handled);
    else
        emit OnMouseWheelDown(e->modifiers(), pos, handled);
    if (handled)
        e->accept();
    else
        e->ignore();
}

bool TDBGridWithDrag::TakeDrop(QDropEvent* e)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&TDBGridWithDrag::OnWMDropFileMessage)))
        return false;
    return TakeFileDrop(e, [this](const QStringList& files) { emit OnWMDropFileMessage(files); });
}

// The grid takes nothing else: a drop never reaches the model.
void TDBGridWithDrag::dragEnterEvent(QDragEnterEvent* e)
{
    if (!TakeDrop(e))
        e->ignore();
}

void TDBGridWithDrag::dragMoveEvent(QDragMoveEvent* e)
{
    if (!TakeDrop(e))
        e->ignore();
}

void TDBGridWithDrag::dropEvent(QDropEvent* e)
{
    if (!TakeDrop(e))
        e->ignore();
}
