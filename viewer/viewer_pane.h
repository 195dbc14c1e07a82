#pragma once

#include <QGroupBox>

class QScrollBar;
class QWheelEvent;

namespace glanzer {

class CurrentCapture;
class PictureBox;

// The viewer tab's frame: the current capture in a viewport, moved by two scroll bars, the
// wheel (Shift: sideways) and the arrow and page keys, zoomed by Ctrl and the wheel. It follows
// the capture by itself, each new one shown from its top left corner, and the viewport grows
// with the frame.
class ViewerPane : public QGroupBox {
    Q_OBJECT
public:
    ViewerPane(const CurrentCapture& capture, QWidget* parent = nullptr);

    // The whole picture in the viewport, now and as the viewport or the capture changes.
    void fitToViewport();
    // The picture at its natural size, pixel for pixel.
    void showActualSize();
    double zoom() const;
    bool fitsViewport() const { return m_fit; }
    // The widget that shows the picture: a layer drawn over it takes the pointer there.
    PictureBox& pictureBox() { return *m_picture; }
    // Puts `controls` inside the frame, above the picture.
    void putAbovePicture(QWidget* controls);

signals:
    // A click on the picture.
    void pictureClicked();
    // The zoom changed, or the fitting to the viewport started or ended.
    void zoomChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCapture();
    // The bars' ranges from the picture's and the viewport's sizes; the bars keep their values
    // within the new ranges.
    void setScrollRanges();
    void scrolled();
    // Zooms to `zoom`, keeping the picture's point under `anchor` (in the viewport) in place.
    void setZoom(double zoom, QPoint anchor);
    void wheel(QWheelEvent* event);
    bool key(int key);

    const CurrentCapture& m_capture;
    QWidget* m_viewport = nullptr;
    PictureBox* m_picture = nullptr;
    QScrollBar* m_vertical = nullptr;
    QScrollBar* m_horizontal = nullptr;
    bool m_fit = false;
    // Wheel movement short of a notch, kept for the next event (fine-grained wheels and pads).
    int m_wheelRest = 0;
};

} // namespace glanzer
