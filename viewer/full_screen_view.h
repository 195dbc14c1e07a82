#pragma once

#include <QImage>
#include <QWidget>

namespace glanzer {

// The full-screen view: the capture centred on the whole screen, scaled down to fit when it
// is larger. A click anywhere closes it; keys do nothing.
class FullScreenView : public QWidget {
    Q_OBJECT
public:
    explicit FullScreenView(QWidget* parent = nullptr);

    // Covers the screen and draws `picture` on it once, showing the wait cursor meanwhile.
    // When the picture cannot be placed the view stays blank until clicked.
    void showPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage m_canvas; // what was drawn, kept for repaints
};

} // namespace glanzer
