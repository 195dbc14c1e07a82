/*
 * Maps the text values of the settings key to the program's types and back. Each reader trims the
 * text and falls back to a fixed choice, or to none, on anything it does not know, so a missing or
 * hand-edited value never stops the program. The key combination is kept as list positions, and
 * combinationLists supplies those lists for both reading and showing.
 */
#include "app/settings.h"

#include <limits>

namespace glanzer {

namespace Settings {

QString keyPath(const QString& product) {
    return QStringLiteral("HKEY_LOCAL_MACHINE\\software\\") + product + u'\\' + product;
}

namespace {

struct KindName {
    CaptureKind kind;
    const char16_t* name;
};
// The order matters: storedKind falls back to the first entry, and kindFromStored returns Screen
// when no name matches, so an unknown text and an unknown kind both come out as "ecran".
constexpr KindName kindNames[] = {
    {CaptureKind::Screen, u"ecran"},
    {CaptureKind::ActiveWindow, u"fenetre"},
    {CaptureKind::Region, u"region"},
    {CaptureKind::Scanner, u"acquisition"},
};

} // namespace

ScreenExtent screenExtentFromStored(const QString& stored) {
    // Only an exact "pointeur" after trimming picks the monitor under the pointer; an empty or
    // misspelt value gives the whole desktop.
    return stored.trimmed() == storedScreenExtent(ScreenExtent::MonitorUnderPointer)
               ? ScreenExtent::MonitorUnderPointer
               : ScreenExtent::WholeDesktop;
}

QString storedScreenExtent(ScreenExtent extent) {
    return extent == ScreenExtent::MonitorUnderPointer ? QStringLiteral("pointeur")
                                                       : QStringLiteral("bureau");
}

CaptureKind kindFromStored(const QString& stored) {
    for (const KindName& k : kindNames)
        if (stored.trimmed() == QStringView(k.name))
            return k.kind;
    return CaptureKind::Screen;
}

QString storedKind(CaptureKind kind) {
    for (const KindName& k : kindNames)
        if (k.kind == kind)
            return QString::fromUtf16(k.name);
    return QString::fromUtf16(kindNames[0].name);
}

std::optional<int> delayFromStored(const QString& stored) {
    bool ok = false;
    const int seconds = stored.trimmed().toInt(&ok);
    // " 12 " gives 12; "-1", "61" and "1.5" give none.
    if (!ok || seconds < 0 || seconds > longestCaptureDelay)
        return std::nullopt;
    return seconds;
}

std::vector<Default> defaults() {
    return {
        {langu, QStringLiteral("Français")}, {cle1, QStringLiteral("1")}, {cle2, QStringLiteral("2")},
        {cle3, QStringLiteral("17")},        {mailSmtp, QString()},       {mailEnvoiDe, QString()},
    };
}

CombinationLists combinationLists() {
    // The first item of each modifier list is the empty text, standing for no modifier, so
    // position 0 means none; the loop below adds the 26 letters.
    CombinationLists lists{
        {QString(), QStringLiteral("CTRL")}, {QString(), QStringLiteral("ALT"), QStringLiteral("SHIFT")}, {}};
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        lists.letter << QString(QChar(c));
    return lists;
}

std::optional<int> listPosition(const QString& stored, int count) {
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    // The 16-bit range is checked before the list bound: "70000" gives none, and so does "26" for
    // the letter list of 26 items.
    if (!ok || value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max())
        return std::nullopt;
    if (value < 0 || value >= count)
        return std::nullopt;
    return value;
}

KeyCombination combinationFromStored(const QString& modifier1, const QString& modifier2,
                                     const QString& letter) {
    KeyCombination combination;
    if (listPosition(modifier1, 2) == 1)
        combination.modifiers |= Qt::ControlModifier;
    if (const auto position = listPosition(modifier2, 3); position == 1)
        combination.modifiers |= Qt::AltModifier;
    else if (position == 2)
        combination.modifiers |= Qt::ShiftModifier;
    if (const auto position = listPosition(letter, 26))
        combination.letter = static_cast<Qt::Key>(Qt::Key_A + *position);
    return combination;
}

CombinationTexts combinationTexts(const KeyCombination& combination) {
    const CombinationLists lists = combinationLists();
    CombinationTexts texts;
    if (combination.modifiers & Qt::ControlModifier)
        texts.modifier1 = lists.modifier1.at(1);
    // Shift is looked at before Alt: the second list holds one modifier, so a combination with
    // both shows only "SHIFT".
    if (combination.modifiers & Qt::ShiftModifier)
        texts.modifier2 = lists.modifier2.at(2);
    else if (combination.modifiers & Qt::AltModifier)
        texts.modifier2 = lists.modifier2.at(1);
    if (combination.letter && *combination.letter >= Qt::Key_A && *combination.letter <= Qt::Key_Z)
        texts.letter = lists.letter.at(*combination.letter - Qt::Key_A);
    return texts;
}

} // namespace Settings

} // namespace glanzer
