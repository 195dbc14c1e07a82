// The key rules on any set of held keys and any stored combination: the held keys read as
// texts the options lists hold, the documented precedence holds, a combination matches its
// own keys exactly when a key is held, and stored positions read inside their lists.
#include "fuzz_support.h"

#include "capture/key_combination.h"
#include "capture/key_matcher.h"

#include <bitset>

namespace {

bool anyDown(const std::bitset<256>& down, int first, int last) {
    for (int key = first; key <= last; ++key)
        if (down[std::size_t(key)])
            return true;
    return false;
}

QStringList keyTexts() {
    QStringList texts = KeyCombination::letterItems();
    for (int n = 0; n <= 9; ++n)
        texts << QString::number(n);
    for (int n = 1; n <= 12; ++n)
        texts << QStringLiteral("F%1").arg(n);
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QStringList keys = keyTexts();
    FuzzedDataProvider input(data, size);
    std::bitset<256> down;
    for (std::size_t key = 0; key < down.size(); key += 8) {
        const auto bits = input.ConsumeIntegral<std::uint8_t>();
        for (std::size_t bit = 0; bit < 8; ++bit)
            down[key + bit] = (bits >> bit) & 1;
    }

    const KeyMatcher::HeldKeys held = KeyMatcher::heldKeys([&down](int virtualKey) {
        require(virtualKey >= 0 && virtualKey < 256, "only virtual-key codes are asked");
        return bool(down[std::size_t(virtualKey)]);
    });
    require(held.modifier1 == (down[0x11] ? QStringLiteral("CTRL") : QString()),
            "Ctrl is the first modifier");
    require(held.modifier2 == (down[0x10]   ? QStringLiteral("SHIFT")
                               : down[0x12] ? QStringLiteral("ALT")
                                            : QString()),
            "Shift wins over Alt");
    const bool keypad = anyDown(down, 0x61, 0x69);
    const bool letter = anyDown(down, 'A', 'Z');
    const bool digit = anyDown(down, '0', '9');
    const bool function = anyDown(down, 0x70, 0x7B);
    require(held.key.isEmpty() == !(keypad || letter || digit || function), "a key is read when one is held");
    require(held.key.isEmpty() || keys.contains(held.key), "the key is one the lists can hold");
    if (keypad)
        require(held.key.size() == 1 && held.key[0] >= u'1' && held.key[0] <= u'9' &&
                    down[std::size_t(0x60 + held.key[0].digitValue())],
                "a keypad digit wins over a letter");
    else if (letter)
        require(held.key.size() == 1 && held.key[0].isUpper() && down[held.key[0].unicode()],
                "a letter wins over a digit or a function key");

    require(KeyMatcher::matches(held, held.modifier1, held.modifier2, held.key) == !held.key.isEmpty(),
            "the held keys match themselves when a key is held");
    require(!KeyMatcher::matches(held, held.modifier1, held.modifier2, QString()),
            "an empty key never matches");

    const QString stored1 = takeText(input, 16);
    const QString stored2 = takeText(input, 16);
    const QString storedLetter = takeText(input, 16);
    const KeyCombination combination = KeyCombination::fromStored(stored1, stored2, storedLetter);
    require(KeyCombination::modifier1Items().contains(combination.modifier1Text()) &&
                KeyCombination::modifier2Items().contains(combination.modifier2Text()),
            "stored modifiers read as list items");
    require(combination.letterText().isEmpty() ||
                KeyCombination::letterItems().contains(combination.letterText()),
            "a stored letter reads as a list item");
    const int count = input.ConsumeIntegralInRange(0, 40);
    if (const auto position = KeyCombination::listPosition(stored1, count))
        require(*position >= 0 && *position < count, "a stored position lies inside its list");
    return 0;
}
