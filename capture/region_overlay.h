#pragma once

#include "capture/rubber_band.h"
#include "platform/screen_grabber.h"

#include <QImage>
#include <QWidget>

#include <memory>

class QRegion;

namespace glanzer {

class KeyboardGrab;

// The region overlay: a borderless window over the whole screen showing a frozen picture of
// it, one picture pixel per device pixel, on which the user drags a rectangle with the mouse.
// A release copies that rectangle out of the frozen picture (never from the live screen, and
// never with the band in it), puts it on the clipboard, hands it over and closes the overlay,
// which then deletes itself. Escape closes it with no crop.
class RegionOverlay : public QWidget {
    Q_OBJECT
public:
    // Whether the selection reaches the clipboard: a one-off capture from the command line
    // leaves it alone unless asked.
    enum class Clipboard { Fill, Leave };

    // `frozen.picture` is the whole root window in device pixels; the overlay covers the screen
    // from 0, 0 with it. When `frozen.shown` holds the same picture, the display server paints it.
    explicit RegionOverlay(FrozenScreen frozen, QWidget* parent = nullptr);
    ~RegionOverlay() override;

    const QImage& frozenPicture() const { return m_frozen; }

    void setClipboardUse(Clipboard use) { m_clipboardUse = use; }

    // Shows the overlay over the whole screen: placed at 0, 0 by itself on X11, made full-screen
    // by the compositor where windows cannot place themselves (Wayland).
    void showOverScreen();

    QPaintEngine* paintEngine() const override;

signals:
    // The selection is over: `crop` is already on the clipboard. The overlay closes next.
    void cropped(const QImage& crop);
    // Escape was pressed: there is no crop. The overlay closes next.
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPoint devicePoint(const QMouseEvent* event) const;
    // The window area the band's outline covers, in logical pixels.
    QRegion outline(const RubberBand& band) const;
    // Puts `band` in place of the current one and repaints where either outline lies.
    void setBand(const RubberBand& band);

    QImage m_frozen;
    // The server paints the picture itself, as the window's background; only the band's
    // outline is drawn, straight on the window. Null when the picture is painted through Qt.
    std::unique_ptr<ShownPicture> m_shown;
    // Held while the overlay shows.
    std::unique_ptr<KeyboardGrab> m_keyboardGrab;
    Clipboard m_clipboardUse = Clipboard::Fill;
    RubberBand m_band;       // in device pixels
    bool m_dragging = false; // from a press to the next release
    bool m_clipboardEmptied = false;
};

} // namespace glanzer
