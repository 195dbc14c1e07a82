#include "lang/mnemonic.h"

namespace glanzer {

namespace Lang {

QString withoutMnemonic(const QString& caption) {
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The character after a '&' is shown as it is, be it a second '&'.
        if (caption[i] == u'&' && ++i == caption.size())
            break;
        text += caption[i];
    }
    return text;
}

} // namespace Lang

} // namespace glanzer
