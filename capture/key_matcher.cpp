#include "capture/key_matcher.h"

#include <array>

namespace KeyMatcher {

HeldKeys heldKeys(const std::function<bool(int virtualKey)>& isDown) {
    HeldKeys held;
    if (isDown(0x11))
        held.modifier1 = QStringLiteral("CTRL");
    if (isDown(0x12))
        held.modifier2 = QStringLiteral("ALT");
    if (isDown(0x10))
        held.modifier2 = QStringLiteral("SHIFT");

    constexpr std::array<int, 12> functionKeys{10, 11, 12, 9, 8, 6, 7, 5, 4, 3, 2, 1};
    for (const int n : functionKeys)
        if (isDown(0x70 + n - 1))
            held.key = QStringLiteral("F%1").arg(n);
    constexpr std::array<char, 10> digits{'9', '8', '7', '5', '6', '3', '4', '1', '2', '0'};
    for (const char digit : digits)
        if (isDown(digit))
            held.key = QChar::fromLatin1(digit);
    for (char letter = 'Z'; letter >= 'A'; --letter)
        if (isDown(letter))
            held.key = QChar::fromLatin1(letter);
    for (int n = 1; n <= 9; ++n)
        if (isDown(0x60 + n))
            held.key = QString::number(n);
    return held;
}

bool matches(const HeldKeys& held, const QString& modifier1, const QString& modifier2, const QString& key) {
    return !held.key.isEmpty() && held.modifier1 == modifier1 && held.modifier2 == modifier2 &&
           held.key == key;
}

} // namespace KeyMatcher
