#pragma once

#include <QByteArray>
#include <QGraphicsView>
#include <memory>

class QGraphicsSvgItem;
class QSvgRenderer;

// The impact picture: an SVG drawing in a view that zooms with the mouse wheel (around the
// point under the mouse) and fits the drawing into the window on request.
class TImpactPictureView : public QGraphicsView
{
public:
    explicit TImpactPictureView(QWidget* parent = nullptr);
    ~TImpactPictureView() override;

    // Shows the drawing, fitted into the window; empty clears the view.
    void SetSvg(const QByteArray& svg);
    bool HasPicture() const { return m_item != nullptr; }
    void FitToWindow();
    double Zoom() const;

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    std::unique_ptr<QSvgRenderer> m_renderer;
    QGraphicsSvgItem* m_item = nullptr;
};
