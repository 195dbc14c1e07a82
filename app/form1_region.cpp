#include "app/form1.h"

// Region capture: the overlay over a frozen picture of the screen.

void Form1::showRegionOverlay() {}
