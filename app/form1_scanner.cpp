#include "app/form1.h"

// Scanner acquisition.

bool Form1::OpenScanner() {
    return false;
}

bool Form1::AcquireToFile(bool) {
    return false;
}

QString Form1::scannerTempFile() const {
    return {};
}

void Form1::Option4_Click() {}
