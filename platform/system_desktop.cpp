#include "platform/backend_factories.h"
#include "platform/desktop.h"

#include <QDesktopServices>
#include <QProcess>

namespace glanzer {

namespace {

// Qt's own door to the desktop: xdg-open and the portals behind QDesktopServices.
class SystemDesktop final : public Desktop {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    bool startProgram(const QString& program, const QStringList& arguments) override {
        return QProcess::startDetached(program, arguments);
    }
};

} // namespace

std::unique_ptr<Desktop> makeSystemDesktop() {
    return std::make_unique<SystemDesktop>();
}

} // namespace glanzer
