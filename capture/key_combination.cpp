/*
 * Converts a key combination to and from the list positions it is stored as. Each part is an index
 * into a fixed list of texts (blank or CTRL; blank, ALT or SHIFT; A to Z), and a part's text is
 * read back from the same list.
 */
#include "capture/key_combination.h"

#include <limits>

QStringList KeyCombination::modifier1Items() {
    return {QString(), QStringLiteral("CTRL")};
}

QStringList KeyCombination::modifier2Items() {
    return {QString(), QStringLiteral("ALT"), QStringLiteral("SHIFT")};
}

QStringList KeyCombination::letterItems() {
    QStringList items;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        items << QString(QChar(c));
    return items;
}

// Accepts only a whole number, trimmed of surrounding spaces, that indexes a list of `count`
// items; anything else gives no position, for example "3" for the three-item list.
std::optional<int> KeyCombination::listPosition(const QString& stored, int count) {
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    if (!ok || value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max())
        return std::nullopt;
    if (value < 0 || value >= count)
        return std::nullopt;
    return value;
}

KeyCombination KeyCombination::fromStored(const QString& modifier1, const QString& modifier2,
                                          const QString& letter) {
    KeyCombination combination;
    // An unreadable modifier leaves its list blank, which reads as no modifier.
    if (listPosition(modifier1, 2) == 1)
        combination.modifier1 = Modifier1::Ctrl;
    // Positions 0 to 2 are cast straight to Modifier2, and its text is read back at that index, so
    // its values follow the list's order.
    if (const auto position = listPosition(modifier2, 3))
        combination.modifier2 = static_cast<Modifier2>(*position);
    // Position 3 gives 'D'.
    if (const auto position = listPosition(letter, 26))
        combination.letter = QChar(u'A' + *position);
    return combination;
}

QString KeyCombination::modifier1Text() const {
    return modifier1Items().at(static_cast<int>(modifier1));
}

QString KeyCombination::modifier2Text() const {
    return modifier2Items().at(static_cast<int>(modifier2));
}

QString KeyCombination::letterText() const {
    return letter ? QString(*letter) : QString();
}
