#include "app/form1.h"

#include "capture/region_overlay.h"
#include "platform/screen_grabber.h"
#include "viewer/picture_box.h"

#include <utility>

// Region capture: the overlay over a frozen picture of the screen.

void Form1::showRegionOverlay() {
    // Held keys re-arm the capture while the overlay is open; a second one would lie unseen
    // under the first, so the one on screen stays the only one.
    if (Form2 && Form2->isVisible()) {
        Form2->raise();
        return;
    }
    FrozenScreen frozen = m_screenGrabber->freezeScreen();
    if (frozen.picture.isNull()) {
        // Nothing to select from: bring the window back rather than leave the program unseen.
        show();
        return;
    }
    auto* overlay = new RegionOverlay(std::move(frozen), this);
    Form2 = overlay;
    connect(overlay, &RegionOverlay::cropped, this, [this](const QImage& crop) {
        Picture1->setPicture(crop);
        setScrollRanges();
        // Shown before the overlay closes, so the program is never left without a window.
        show();
    });
    overlay->show();
}
