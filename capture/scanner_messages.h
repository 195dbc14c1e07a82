#pragma once

#include <QString>

#include <optional>

// The messages of scanner acquisition: a language key and the French text used when the
// current language has none.
struct ScannerMessage {
    QString key;
    QString french;
};

namespace ScannerMessages {

ScannerMessage openFailed();
ScannerMessage transferFailed();
ScannerMessage cancelled();

// The message for a source-selection result; none when a source was selected.
std::optional<ScannerMessage> forSelection(long code);

// Not in the language table: always shown in French.
QString diskFull();

} // namespace ScannerMessages
