/*
 * Places a window centred on its screen's usable area.
 */
#include "platform/screen_centre.h"

#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        return;
    // Only the size counts here, because moveCenter sets the position.
    QRect frame(QPoint(0, 0), window.size());
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}
