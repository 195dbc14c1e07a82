#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

// The desktop's own handlers: the default browser and mail program, and starting programs.
namespace Desktop {

// Asks the desktop to open `url` with its default handler. False when nothing took it.
bool openUrl(const QUrl& url);

// Starts `program` on its own, detached from us. False when it could not be started.
bool startProgram(const QString& program, const QStringList& arguments = {});

} // namespace Desktop
