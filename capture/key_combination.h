#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

// The key combination that starts a capture from anywhere on the desktop: Ctrl or nothing,
// Alt, Shift or nothing, and a letter. It is stored as the positions of its three parts in
// the options dialog's lists ("1", "2", "17" for Ctrl+Shift+R).
struct KeyCombination {
    enum class Modifier1 { None, Ctrl };
    enum class Modifier2 { None, Alt, Shift };

    Modifier1 modifier1 = Modifier1::None;
    Modifier2 modifier2 = Modifier2::None;
    // None when the stored letter cannot be read: such a combination never matches.
    std::optional<QChar> letter;

    // The options dialog's lists, in order; a stored position is an index into them.
    static QStringList modifier1Items();
    static QStringList modifier2Items();
    static QStringList letterItems();

    // A stored position read as a 16-bit integer; none when the text is not a number or the
    // position lies outside a list of `count` items (the list is then left without a selection).
    static std::optional<int> listPosition(const QString& stored, int count);

    // From the three stored positions. A part whose position cannot be read is left empty.
    static KeyCombination fromStored(const QString& modifier1, const QString& modifier2,
                                     const QString& letter);

    // The texts the lists show for each part ("CTRL", "SHIFT", "R"; empty for none).
    QString modifier1Text() const;
    QString modifier2Text() const;
    QString letterText() const;

    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};
