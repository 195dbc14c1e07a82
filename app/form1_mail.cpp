#include "app/form1.h"

// Sending the capture by mail.

void Form1::showMailDialog() {
    if (presencecapture != u"1")
        return;
}
