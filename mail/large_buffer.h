#pragma once

#include <QByteArray>

// Room for `capacity` bytes in `buffer`, taken at once; for a buffer of megabytes the system
// is asked for large pages, so that filling it is not mostly page faults.
void reserveLarge(QByteArray& buffer, qsizetype capacity);
