/*
 * Supplies the scanner's fixed messages, each a language key with its French fallback, and maps a
 * source-selection result to the message to show: none on success, one each for a cancel and a
 * failure, and one catch-all for any other code. diskFull has French text only.
 */
#include "capture/scanner_messages.h"

#include "platform/scanner.h"

namespace ScannerMessages {

ScannerMessage openFailed() {
    return {QStringLiteral("F123"), QStringLiteral("Impossible d'ouvrir la source de donnée")};
}

ScannerMessage transferFailed() {
    return {QStringLiteral("F124"), QStringLiteral("Impossible d'initier le transfert")};
}

ScannerMessage cancelled() {
    return {QStringLiteral("F125"), QStringLiteral("Acquisition annulée")};
}

std::optional<ScannerMessage> forSelection(long code) {
    switch (code) {
    case Scanner::selectOk:
        return std::nullopt;
    case Scanner::selectCancelled:
        return ScannerMessage{QStringLiteral("F126"), QStringLiteral("L'utilisateur a annulé !")};
    case Scanner::selectFailed:
        return ScannerMessage{QStringLiteral("F127"), QStringLiteral("Une erreur twain est survenue !")};
    default:
        return ScannerMessage{QStringLiteral("F128"), QStringLiteral("Erreur inatendue !")};
    }
}

QString diskFull() {
    return QStringLiteral("Impossible d'enregistrer. disque plein ?");
}

} // namespace ScannerMessages
