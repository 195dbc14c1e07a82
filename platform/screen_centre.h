#pragma once

class QWidget;

// Moves the top-level `window` so that its outer size is centred on the part of its screen
// that windows may use (the screen less any panels). Nothing happens when there is no screen.
void centreOnScreen(QWidget& window);
