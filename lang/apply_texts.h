#pragma once

#include "lang/key_table.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace glanzer {

// Putting the texts of the current language into a window, and looking one text up.
//
// `entries` are the lines of the current language as the language file holds them, each a
// key of four characters, "=" and the text ("F100=Fichier"), in file order.
namespace Lang {

// One place a text goes to. `set` returns false when the target cannot take the text
// (a menu entry left without a caption, for instance).
struct TextTarget {
    TextTarget(TextKey key, std::function<bool(const QString&)> set);

    TextKey key;
    std::function<bool(const QString&)> set;
};

// The key of an entry: its first four characters (the whole entry when it is shorter),
// compared exactly, case included.
QStringView entryKey(QStringView entry);

// The text of an entry: everything after its first "=", empty when it has none.
QString entryText(QStringView entry);

// Goes through `entries` in file order; for each entry, tests the targets' keys in their order,
// and every target whose key is bound to the entry's key is set to the entry's text. So each key
// ends with the text of its last entry, and a key without entry leaves its targets as they
// were. Returns false as soon as a setter fails: later targets and entries are not applied.
bool applyTexts(const QStringList& entries, const std::vector<TextTarget>& targets);

// The text of the last entry whose key is `key`, or nothing when no entry has that key.
std::optional<QString> findText(const QStringList& entries, QStringView key);

// The text of the last entry whose key is `key`, or `fallback` when there is none.
QString lookUpText(const QStringList& entries, const QString& key, const QString& fallback);

} // namespace Lang

} // namespace glanzer
