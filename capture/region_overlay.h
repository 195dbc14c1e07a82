#pragma once

#include "capture/rubber_band.h"
#include "platform/screen_grabber.h"

#include <QImage>
#include <QList>
#include <QRegion>
#include <QWidget>

class QPainter;
class QScreen;

#include <memory>
#include <utility>

namespace glanzer {

class KeyboardGrab;
class PixelLayer;

// The region overlay: a borderless window over the whole screen showing a frozen picture of
// it, one picture pixel per device pixel, dimmed, on which the user drags a rectangle with the
// mouse in any direction. The rectangle shows at full brightness inside a two-colour outline,
// with its size in pixels beside it; the arrow keys move its last corner. A release (or Return)
// copies that rectangle out of the frozen picture (never from the live screen, never dimmed nor
// outlined), puts it on the clipboard, hands it over and closes the overlay, which then deletes
// itself. A release close to the press selects nothing and leaves the overlay open for another
// drag. Escape closes it with no crop.
class RegionOverlay : public QWidget {
    Q_OBJECT
public:
    // Whether the selection reaches the clipboard: a one-off capture from the command line
    // leaves it alone unless asked.
    enum class Clipboard { Fill, Leave };

    // The outline's colours: a light line along the selection and a dark one outside it, so one
    // of them stands out on any picture.
    static constexpr QRgb outlineLight = 0xffffd000;
    static constexpr QRgb outlineDark = 0xff102060;

    // `frozen.picture` is the whole root window in device pixels; the overlay covers the screen
    // from 0, 0 with it. When `frozen.shown` holds the same picture, the display server paints it,
    // and a null `frozen.picture` is read back from there once the overlay shows.
    explicit RegionOverlay(FrozenScreen frozen, QWidget* parent = nullptr);
    ~RegionOverlay() override;

    // The frozen picture, read back from the display server first where it holds it.
    const QImage& frozenPicture();

    void setClipboardUse(Clipboard use) { m_clipboardUse = use; }

    // The monitors' parts of the picture: a drag stays on the one where it starts.
    void setOutputs(QList<QRect> outputs) { m_outputs = std::move(outputs); }

    // Where windows cannot place themselves (Wayland), the overlay covers `screen` alone with a
    // picture of that output, `scale` picture pixels to one logical pixel (the scale the desktop
    // took the picture at, which may differ from the toolkit's own ratio at a fractional scale).
    void placeOn(QScreen* screen, qreal scale);

    // Shows the overlay over the whole screen: placed at 0, 0 by itself on X11, made full-screen
    // on its output by the compositor where windows cannot place themselves (Wayland).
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
    void enterEvent(QEnterEvent* event) override;

private:
    // What is drawn over the dimmed picture for a band, in device pixels.
    struct Decor {
        QRect selection; // shown at full brightness
        QList<QRect> light, dark;
        QRect label;
        QRegion marks() const; // the outline and the label
    };

    QPoint devicePoint(const QMouseEvent* event) const;
    Decor decorOf(const RubberBand& band);
    // The size readout for a selection of `size`, made once per size.
    const QImage& labelFor(QSize size);
    // Puts `band` in place of the current one and repaints what changed.
    void setBand(const RubberBand& band);
    // Draws `region` (device pixels) of the dimmed picture and the band's marks, through Qt.
    void drawPicture(QPainter& painter, const QRegion& region, const Decor& decor);
    // Draws the band's marks straight on the window (server-painted picture).
    void drawMarks(const Decor& decor, const QRegion& within);
    QRegion toLogical(const QRegion& device) const;
    QRegion toDevice(const QRegion& logical) const;
    // Crops the selection, hands it over and closes; nothing when the band selects nothing.
    void accept();
    // Takes the keyboard from whichever window holds it, another overlay of ours included.
    void takeKeyboard();

    QImage m_frozen;
    // The frozen picture's size, and its pixels to one logical pixel of the overlay.
    QSize m_size;
    qreal m_ratio = 1;
    bool m_readQueued = false;
    // Painted through Qt: the frozen picture as 32-bit opaque pixels where it is not so itself,
    // and the rows being dimmed on their way to the window.
    QImage m_opaque;
    QImage m_strip;
    // The picture's own pixels over the window where the toolkit's scale is not the picture's.
    std::unique_ptr<PixelLayer> m_layer;
    bool m_layerTried = false;
    // The server paints the picture itself, dimmed, as the window's background; the selection,
    // its outline and its size are drawn straight on the window. Null when painted through Qt.
    std::unique_ptr<ShownPicture> m_shown;
    // Held while the overlay shows.
    std::unique_ptr<KeyboardGrab> m_keyboardGrab;
    Clipboard m_clipboardUse = Clipboard::Fill;
    QList<QRect> m_outputs;
    RubberBand m_band;       // in device pixels
    bool m_dragging = false; // from a left-button press to its release
    bool m_clipboardEmptied = false;
    QSize m_labelSize;
    QImage m_label;
};

} // namespace glanzer
