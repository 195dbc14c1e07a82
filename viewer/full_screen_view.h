#pragma once

#include "viewer/fitting.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QScreen;

namespace glanzer {

// The full-screen view: the capture centred on a whole screen, scaled down to fit when it is
// larger. A click anywhere or any key closes it.
class FullScreenView : public QWidget {
    Q_OBJECT
public:
    explicit FullScreenView(QWidget* parent = nullptr);

    // Covers `screen` (the primary one when null) and shows `picture` on it. When the picture
    // cannot be placed the view stays blank until closed.
    void showPicture(const QImage& picture, QScreen* screen = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage m_picture;
    std::optional<Fitting::Placement> m_placement;
};

} // namespace glanzer
