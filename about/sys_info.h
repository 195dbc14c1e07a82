#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace glanzer {

// Finding the system-information program. Two values of the settings store may name it (the
// locations a Windows installation uses, kept so they can be set by hand); otherwise one of the
// Linux desktops' own programs is looked for on PATH.
namespace SysInfo {

inline const QString rootKey = QStringLiteral("HKEY_LOCAL_MACHINE");
inline const QString programKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
inline const QString programValue = QStringLiteral("PATH");
inline const QString folderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
inline const QString folderValue = QStringLiteral("MSINFO");
inline const QString folderProgram = QStringLiteral("MSINFO32.EXE");

// The lookup reads a value into a buffer of this many bytes; a longer value cannot be read.
inline constexpr qsizetype valueBufferBytes = 1024;

// The text of a stored value as the lookup returns it: none when its UTF-8 bytes do not fit the
// buffer; one trailing NUL (a string stored with its terminator) is dropped.
std::optional<QString> valueText(const QString& stored);

// System-information programs of the Linux desktops, in the order they are looked for on PATH.
QStringList desktopPrograms();

// The program to start, or none when there is nothing to try.
// - `namedProgram` (the first value), when present, is the answer whatever it names: a program
//   that then fails to start is not replaced by another.
// - Otherwise `folder` (the second value) followed by "/MSINFO32.EXE", when `exists` says so.
// - Otherwise the first of desktopPrograms() that `findOnPath` finds (it returns the full path,
//   or an empty text when there is none).
std::optional<QString> chooseProgram(const std::optional<QString>& namedProgram,
                                     const std::optional<QString>& folder,
                                     const std::function<bool(const QString&)>& exists,
                                     const std::function<QString(const QString&)>& findOnPath);

} // namespace SysInfo

} // namespace glanzer
