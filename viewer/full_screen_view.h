#pragma once

#include <QImage>
#include <QWidget>

class QScreen;

namespace glanzer {

// The full-screen view: the capture centred on a whole screen, scaled down to fit when it is
// larger. A click anywhere or any key closes it.
class FullScreenView : public QWidget {
    Q_OBJECT
public:
    explicit FullScreenView(QWidget* parent = nullptr);

    // Covers `screen` (the primary one when null) and draws `picture` on it once, showing the
    // wait cursor meanwhile. When the picture cannot be placed the view stays blank until closed.
    void showPicture(const QImage& picture, QScreen* screen = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage m_canvas; // what was drawn, kept for repaints
};

} // namespace glanzer
