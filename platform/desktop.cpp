/*
 * Each function hands its request to Qt and returns Qt's own success flag.
 */
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QProcess>

namespace Desktop {

bool openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool startProgram(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

} // namespace Desktop
