#include "app/form1.h"

// Saving and printing the capture.

void Form1::save() {}

void Form1::printe() {}
