#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace glanzer {

// The language file: one section per language, a header "[name]" followed by its entries
// ("F100=Fichier"), read with the FieldReader.
namespace Lang {

inline constexpr auto languageFileName = u"glanzerlang.ini";

// A language file is a few kilobytes; anything larger than this is not read at all, so a
// stray file cannot stall the start or fill the language menu with thousands of entries.
inline constexpr qint64 maxLanguageFileSize = 1 << 20;

// `folder` joined with the file name, with one separator between them.
QString pathInFolder(const QString& folder, QStringView fileName);

// Where a file shipped with the program is looked for, in order: the program's folder, the
// installed data folder beside it (`../share/glanzer`), then `glanzer/` in each of `dataFolders`.
QStringList shippedFileCandidates(QStringView fileName, const QString& programFolder,
                                  const QStringList& dataFolders);

// The first of shippedFileCandidates() that is a file, for this program (its folder and the
// desktop's data folders), as an absolute path; empty when none is.
QString findShippedFile(QStringView fileName);

// Where the language file is looked for: shippedFileCandidates() of its name.
QStringList languageFileCandidates(const QString& programFolder, const QStringList& dataFolders);

// The first candidate that exists, for this program (its folder and the desktop's data
// folders); the one in the program's folder when none does.
QString languageFilePath();

// The decoded text of the language file at `path`; nothing when it is missing, unreadable,
// not a regular file (a FIFO, a device) or larger than maxLanguageFileSize.
std::optional<QString> readLanguageFile(const QString& path);

// At most this many languages are read: a longer menu could not be used, and building a menu
// takes time that grows with the square of its length (a 1 MiB file of "[]" lines would hold
// 350 000 headers and stall the start for minutes).
inline constexpr qsizetype maxLanguages = 256;

// The language names, in file order: each field that starts with "[", without its first and
// its last character ("[" alone names the empty language). The first maxLanguages only.
QStringList languageNames(QStringView text);

// The entries of one language: after the first field equal to "[name]", every non-empty field
// up to (not including) the first field equal to "[next]"; `next` is the name that follows in
// the list of languages, empty for the last one. Nothing when the header is not found.
QStringList sectionEntries(QStringView text, QStringView name, QStringView next);

} // namespace Lang

} // namespace glanzer
