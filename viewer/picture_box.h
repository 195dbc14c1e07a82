#pragma once

#include <QImage>
#include <QWidget>

namespace glanzer {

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

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void takeSize();

    QImage m_picture;
    double m_zoom = 1;
};

} // namespace glanzer
