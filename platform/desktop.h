#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace glanzer {

// The desktop's own handlers: the default browser and mail program, and starting programs.
class Desktop {
public:
    virtual ~Desktop() = default;

    // Asks the desktop to open `url` with its default handler. False when nothing took it.
    virtual bool openUrl(const QUrl& url) = 0;

    // Starts `program` on its own, detached from us. False when it could not be started.
    virtual bool startProgram(const QString& program, const QStringList& arguments = {}) = 0;
};

} // namespace glanzer
