/*
 * Matches language-file entries to text targets by their four-character key, using the key table's
 * keyText, and finds the last entry for a single key.
 */
#include "lang/apply_texts.h"

#include <utility>

namespace glanzer {

namespace Lang {

TextTarget::TextTarget(TextKey key, std::function<bool(const QString&)> set)
    : key(key)
    , set(std::move(set)) {}

QStringView entryKey(QStringView entry) {
    return entry.left(4);
}

QString entryText(QStringView entry) {
    const qsizetype equals = entry.indexOf(u'=');
    return equals < 0 ? QString() : entry.mid(equals + 1).toString();
}

bool applyTexts(const QStringList& entries, const std::vector<TextTarget>& targets) {
    for (const QString& entry : entries) {
        const QStringView key = entryKey(entry);
        std::optional<QString> text;
        for (const TextTarget& target : targets) {
            if (keyText(target.key).key != key)
                continue;
            // The text is cut out at most once per entry, and only when some target bound to that
            // key wants it, however many targets share the key.
            if (!text)
                text = entryText(entry);
            if (!target.set(*text))
                return false;
        }
    }
    return true;
}

std::optional<QString> findText(const QStringList& entries, QStringView key) {
    // Searching from the end makes the later entry win, which matches the text applyTexts leaves
    // in place when a key repeats.
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (entryKey(entries[i]) == key)
            return entryText(entries[i]);
    return std::nullopt;
}

QString lookUpText(const QStringList& entries, const QString& key, const QString& fallback) {
    return findText(entries, key).value_or(fallback);
}

} // namespace Lang

} // namespace glanzer
