/*
 * Finds the shipped language file in the candidate folders and reads it within a size limit. It
 * then splits the decoded text into language names and the entries of one section. Both walk the
 * same text with their own FieldReader: languageNames keeps every field that starts with '[',
 * while sectionEntries looks for the exact header of one language and stops at the exact header of
 * the next.
 */
#include "lang/language_file.h"

#include "io/regular_file.h"
#include "lang/field_reader.h"
#include "lang/text_decoding.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace glanzer {

namespace Lang {

namespace {

// True only for exactly '[' + name + ']': for name "fr", "[fr]" matches while "[fra]" and "[fr ]"
// fail the size check.
bool isHeader(QStringView field, QStringView name) {
    return field.size() == name.size() + 2 && field.front() == u'[' && field.back() == u']' &&
           field.sliced(1, name.size()) == name;
}

} // namespace

QString pathInFolder(const QString& folder, QStringView fileName) {
    // The separator is added only when folder lacks a trailing one, so "a/" and "a" both give
    // "a/f".
    return folder.endsWith(u'/') ? folder + fileName.toString() : folder + u'/' + fileName.toString();
}

QStringList shippedFileCandidates(QStringView fileName, const QString& programFolder,
                                  const QStringList& dataFolders) {
    QStringList candidates = {pathInFolder(programFolder, fileName),
                              pathInFolder(pathInFolder(programFolder, u"../share/glanzer"), fileName)};
    for (const QString& folder : dataFolders)
        candidates << pathInFolder(pathInFolder(folder, u"glanzer"), fileName);
    return candidates;
}

QString findShippedFile(QStringView fileName) {
    const QStringList candidates =
        shippedFileCandidates(fileName, QCoreApplication::applicationDirPath(),
                              QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation));
    for (const QString& path : candidates)
        if (QFileInfo(path).isFile())
            return QFileInfo(path).absoluteFilePath();
    return {};
}

QStringList languageFileCandidates(const QString& programFolder, const QStringList& dataFolders) {
    return shippedFileCandidates(languageFileName, programFolder, dataFolders);
}

QString languageFilePath() {
    const QString found = findShippedFile(languageFileName);
    // When no candidate exists, the path in the program folder is still returned, so
    // readLanguageFile fails on that path rather than on an empty name.
    return found.isEmpty() ? pathInFolder(QCoreApplication::applicationDirPath(), languageFileName) : found;
}

std::optional<QString> readLanguageFile(const QString& path) {
    QFile file(path);
    if (!openRegularFile(file))
        return std::nullopt;
    // The size is checked on what is read, not on what the file claims: it may grow meanwhile.
    const QByteArray bytes = file.read(maxLanguageFileSize + 1);
    // Reading one byte past the limit tells a file over the limit from one of exactly the limit.
    if (bytes.size() > maxLanguageFileSize || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeLanguageFile(bytes);
}

QStringList languageNames(QStringView text) {
    QStringList names;
    FieldReader reader(text);
    std::optional<QStringView> field;
    while (names.size() < maxLanguages && (field = reader.next()))
        if (field->startsWith(u'['))
            names << field->sliced(1, std::max<qsizetype>(field->size() - 2, 0)).toString();
    return names;
}

QStringList sectionEntries(QStringView text, QStringView name, QStringView next) {
    QStringList entries;
    FieldReader reader(text);
    for (auto field = reader.next(); field; field = reader.next())
        if (isHeader(*field, name))
            break;
    // If the header was never found, the first loop has used up the reader, so this loop adds
    // nothing.
    for (auto field = reader.next(); field && !isHeader(*field, next); field = reader.next())
        if (!field->isEmpty())
            entries << field->toString();
    return entries;
}

} // namespace Lang

} // namespace glanzer
