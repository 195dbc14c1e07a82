/*
 * Finds the system-information program. valueText cleans a stored value, desktopPrograms gives the
 * fallback names, and chooseProgram returns the first candidate: the named program, then the
 * folder's program, then a PATH match.
 */
#include "about/sys_info.h"

namespace glanzer {

namespace SysInfo {

std::optional<QString> valueText(const QString& stored) {
    // Counts UTF-8 bytes, not characters. 1,024 ASCII characters fit, but 513 two-byte characters
    // (1,026 bytes) give none.
    if (stored.toUtf8().size() > valueBufferBytes)
        return std::nullopt;
    QString text = stored;
    // Only one NUL is dropped, so a text ending in two keeps one.
    if (text.endsWith(QChar(u'\0')))
        text.chop(1);
    return text;
}

QStringList desktopPrograms() {
    // Real system-information viewers first; the desktops' system monitors show less but are
    // installed far more often.
    return {QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"), QStringLiteral("lshw-gtk"),
            QStringLiteral("gnome-system-monitor"), QStringLiteral("mate-system-monitor")};
}

std::optional<QString> chooseProgram(const std::optional<QString>& namedProgram,
                                     const std::optional<QString>& folder,
                                     const std::function<bool(const QString&)>& exists,
                                     const std::function<QString(const QString&)>& findOnPath) {
    if (namedProgram)
        return namedProgram;
    if (folder) {
        // For example, /opt/tools gives /opt/tools/MSINFO32.EXE.
        const QString candidate = *folder + u'/' + folderProgram;
        if (exists(candidate))
            return candidate;
    }
    // The first name findOnPath resolves wins; the names after it are not tried.
    for (const QString& name : desktopPrograms()) {
        const QString path = findOnPath(name);
        if (!path.isEmpty())
            return path;
    }
    return std::nullopt;
}

} // namespace SysInfo

} // namespace glanzer
