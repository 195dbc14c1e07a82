#pragma once

#include <QImage>
#include <QWidget>

namespace glanzer {

class PictureLayer;

// A picture box: shows one picture at a zoom (its natural size by default), sizes itself to
// it, and reports clicks.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // Shows `picture` (a null image shows nothing) and takes its size.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }
    // Shows the picture `zoom` times its natural size, and takes that size.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // Draws `layer` over the picture and gives it the pointer first; null for none.
    void setLayer(PictureLayer* layer) { m_layer = layer; }
    // A point of the picture (in its pixels) in this widget, and back.
    QPointF toWidget(QPointF picturePoint) const;
    QPoint toPicture(QPointF widgetPoint) const;
    // Repaints the part of the widget that shows `pictureArea`.
    void updatePictureArea(const QRect& pictureArea);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void takeSize();

    QImage m_picture;
    double m_zoom = 1;
    PictureLayer* m_layer = nullptr;
    // The layer took the press: its release is no click.
    bool m_layerHasPointer = false;
};

} // namespace glanzer
