#pragma once

#include <QByteArray>
#include <QGraphicsView>
#include <memory>

class QGraphicsSvgItem;
class QSvgRenderer;

// The impact picture: an SVG drawing in a view that zooms with the mouse wheel (around the
// point under the mouse) and fits the drawing into the window on request, or shows it at its own
// size around one element.
class TImpactPictureView : public QGraphicsView
{
public:
    explicit TImpactPictureView(QWidget* parent = nullptr);
    ~TImpactPictureView() override;

    // Shows the drawing, fitted into the window; empty clears the view.
    void SetSvg(const QByteArray& svg);
    bool HasPicture() const { return m_item != nullptr; }
    void FitToWindow();
    // At the drawing's own size, the element of the id (the start entity) near the left edge
    // of the window (atLeft) or near its right edge, halfway down: the levels next to it can
    // be read, and FitToWindow still shows the whole.
    void ShowAtStart(const QString& id, bool atLeft);
    double Zoom() const;

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    std::unique_ptr<QSvgRenderer> m_renderer;
    QGraphicsSvgItem* m_item = nullptr;
};
