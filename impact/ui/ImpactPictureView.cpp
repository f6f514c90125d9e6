/*
 * Shows one SVG drawing in a graphics view. SetSvg replaces renderer and item together and then
 * fits the result, and the other methods first check that there is an item. The zoom is kept
 * nowhere but in the view's transform, which fitting, showing at the start and the wheel change
 * and Zoom reads back.
 */
#include "impact/ui/ImpactPictureView.h"

#include <QGraphicsScene>
#include <QGraphicsSvgItem>
#include <QSvgRenderer>
#include <QWheelEvent>
#include <QtMath>

TImpactPictureView::TImpactPictureView(QWidget* parent) : QGraphicsView(parent)
{
    setScene(new QGraphicsScene(this));
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setBackgroundBrush(Qt::white);
}

TImpactPictureView::~TImpactPictureView()
{
    scene()->clear(); // the item goes before its renderer
}

void TImpactPictureView::SetSvg(const QByteArray& svg)
{
    // Clearing the scene deletes the item, which still points at the renderer, so it has to come
    // before the renderer's reset. The scene owned the item, hence m_item is only nulled.
    scene()->clear();
    m_item = nullptr;
    m_renderer.reset();
    resetTransform();
    if (svg.isEmpty())
        return;
    m_renderer = std::make_unique<QSvgRenderer>(svg);
    m_item = new QGraphicsSvgItem;
    m_item->setSharedRenderer(m_renderer.get());
    scene()->addItem(m_item);
    scene()->setSceneRect(m_item->boundingRect());
    FitToWindow();
}

void TImpactPictureView::FitToWindow()
{
    if (!m_item)
        return;
    fitInView(m_item, Qt::KeepAspectRatio);
    // A small drawing is not blown up beyond its own size.
    if (Zoom() > 1.0)
        resetTransform();
}

void TImpactPictureView::ShowAtStart(const QString& id, bool atLeft)
{
    if (!m_item)
        return;
    resetTransform();
    QRectF element = m_renderer->transformForElement(id).mapRect(m_renderer->boundsOnElement(id));
    const QRectF box = m_renderer->viewBoxF();
    if (element.isEmpty() || box.isEmpty()) {
        centerOn(m_item);
        return;
    }
    // From the drawing's own units to the item's.
    const QRectF item = m_item->boundingRect();
    const double sx = item.width() / box.width();
    const double sy = item.height() / box.height();
    element = QRectF((element.left() - box.left()) * sx, (element.top() - box.top()) * sy,
                     element.width() * sx, element.height() * sy);
    // Example for atLeft: in a viewport 800 wide, an element starting at 100 gives a centre of 100
    // - 16 + 400 = 484, which puts it 16 from the left edge, as far as the scene rectangle lets
    // the view scroll.
    constexpr double Margin = 16;
    const double half = viewport()->width() / 2.0;
    const double x = atLeft ? element.left() - Margin + half : element.right() + Margin - half;
    centerOn(m_item->mapToScene(QPointF(x, element.center().y())));
}

double TImpactPictureView::Zoom() const
{
    return transform().m11();
}

void TImpactPictureView::wheelEvent(QWheelEvent* e)
{
    if (!m_item) {
        QGraphicsView::wheelEvent(e);
        return;
    }
    // A usual wheel notch of 120 gives a factor of about 1.2, and a notch back undoes it exactly
    // because the angle is an exponent. A step that would leave the limits is dropped, not
    // shortened.
    const double factor = qPow(1.0015, e->angleDelta().y());
    const double zoom = Zoom() * factor;
    if (zoom > 0.02 && zoom < 20.0)
        scale(factor, factor);
    e->accept();
}
