#pragma once

#include <QString>

#include <ostream>

// Failed expectations show texts as text rather than as UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
