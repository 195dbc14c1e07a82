// The key rules on any held keys and any stored combination: a match needs the combination's
// own modifiers and letter with nothing standing in the letter's place, the held keys' own
// combination matches them, and stored positions read inside their lists.
#include "fuzz_support.h"

#include "app/settings.h"
#include "capture/key_matcher.h"

#include <X11/keysym.h>

#include <set>
#include <vector>

using namespace glanzer;

namespace {

// The only keys a run can hold: upper-case A to Z, digits, keypad digits, F1 to F12, and a few
// others, among them lower-case a and r. Letters, keypad digits that compete with letters, and
// keys that are no letters can all be held together.
std::vector<KeySymbol> candidateSymbols() {
    std::vector<KeySymbol> symbols;
    for (KeySymbol s = XK_A; s <= XK_Z; ++s)
        symbols.push_back(s);
    for (KeySymbol s = XK_0; s <= XK_9; ++s)
        symbols.push_back(s);
    for (KeySymbol s = XK_KP_0; s <= XK_KP_9; ++s)
        symbols.push_back(s);
    for (KeySymbol s = XK_F1; s <= XK_F12; ++s)
        symbols.push_back(s);
    symbols.insert(symbols.end(), {XK_Left, XK_space, XK_semicolon, XK_a, XK_r});
    return symbols;
}

// Whether a held symbol lies in first..last. The set is ordered, so only the smallest symbol at or
// above first needs a look. For example, with B and Z held and the range C..Y, it finds Z, which
// is past Y, so the answer is false. When last is below first, the answer is always false.
bool anyIn(const std::set<KeySymbol>& down, KeySymbol first, KeySymbol last) {
    const auto found = down.lower_bound(first);
    return found != down.end() && *found <= last;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<KeySymbol> candidates = candidateSymbols();
    FuzzedDataProvider input(data, size);
    // Only the three low bits count: 1 is Ctrl, 2 is Alt and 4 is Shift. For example, 5 gives Ctrl
    // and Shift.
    const auto modifierBits = input.ConsumeIntegral<std::uint8_t>();
    Qt::KeyboardModifiers modifiers;
    if (modifierBits & 1)
        modifiers |= Qt::ControlModifier;
    if (modifierBits & 2)
        modifiers |= Qt::AltModifier;
    if (modifierBits & 4)
        modifiers |= Qt::ShiftModifier;
    std::set<KeySymbol> down;
    // From none to six picks. A repeated pick falls together in the set, so fewer keys may be
    // held.
    for (int n = input.ConsumeIntegralInRange(0, 6); n > 0; --n)
        down.insert(candidates[input.ConsumeIntegralInRange<std::size_t>(0, candidates.size() - 1)]);
    // The lambda reads `down` by reference, so `held` must not outlive it within this call.
    const KeyMatcher::HeldKeys held{modifiers, [&down](KeySymbol symbol) { return down.count(symbol) != 0; }};

    // Three stored texts of at most 16 bytes each, chosen freely, so even unreadable stored
    // settings must yield some combination.
    const KeyCombination combination =
        Settings::combinationFromStored(takeText(input, 16), takeText(input, 16), takeText(input, 16));
    // Taken once, because both the match rules and the spelled combination depend on it.
    const bool keypadDigit = anyIn(down, XK_KP_1, XK_KP_9);
    if (KeyMatcher::matches(held, combination)) {
        require(combination.letter && down.count(KeySymbol(*combination.letter)) != 0, "the letter is held");
        require(!keypadDigit, "a keypad digit takes the letter's place");
        // Qt's key values for A to Z equal the X symbols for A to Z, which makes this cast work.
        // When the letter is A, the range is empty and the check holds.
        require(!anyIn(down, XK_A, KeySymbol(*combination.letter) - 1), "a letter nearer A takes its place");
        // Only Ctrl must agree exactly. Alt and Shift are not compared here.
        require((modifiers & Qt::ControlModifier) == (combination.modifiers & Qt::ControlModifier),
                "Ctrl is held exactly as asked");
    }

    // The combination the held keys spell matches them.
    if (const auto letter = down.lower_bound(XK_A); letter != down.end() && *letter <= XK_Z && !keypadDigit) {
        // The smallest held letter, the one no nearer letter can displace. Lower-case a lies past
        // Z, so it is never taken here.
        KeyCombination spelled{modifiers & Qt::ControlModifier, static_cast<Qt::Key>(*letter)};
        // Shift wins over Alt. For example, with Alt and Shift both held, the spelled combination
        // carries Shift and not Alt.
        spelled.modifiers |=
            (modifiers & Qt::ShiftModifier) ? Qt::ShiftModifier : (modifiers & Qt::AltModifier);
        require(KeyMatcher::matches(held, spelled), "the held keys match their own combination");
        // The same modifiers with no letter must fail.
        require(!KeyMatcher::matches(held, {spelled.modifiers, std::nullopt}), "no letter never matches");
    }

    const Settings::CombinationLists lists = Settings::combinationLists();
    const Settings::CombinationTexts texts = Settings::combinationTexts(combination);
    require(lists.modifier1.contains(texts.modifier1) && lists.modifier2.contains(texts.modifier2),
            "stored modifiers show as list items");
    require(texts.letter.isEmpty() == !combination.letter, "a letter shows when there is one");
    require(texts.letter.isEmpty() || lists.letter.contains(texts.letter),
            "a stored letter shows as a list item");
    // With a count of 0, no position can lie inside, so none may be given.
    const QString stored = takeText(input, 16);
    const int count = input.ConsumeIntegralInRange(0, 40);
    if (const auto position = Settings::listPosition(stored, count))
        require(*position >= 0 && *position < count, "a stored position lies inside its list");
    return 0;
}
