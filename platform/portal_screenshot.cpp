#include "platform/portal_screenshot.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString screenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The errors of a bus on which nobody serves the Screenshot portal.
bool meansNoPortal(QDBusError::ErrorType error) {
    switch (error) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}

QString cleanFolder(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Waits, after the wait is over, for the answer of a request nobody waits for any more, so that
// the file a late answer names does not stay in a temporary folder.
class LateAnswer : public QObject {
    Q_OBJECT
public:
    LateAnswer(QDBusConnection bus, QString request, QObject* parent)
        : QObject(parent)
        , m_bus(std::move(bus))
        , m_request(std::move(request)) {
        m_bus.connect(portalService, m_request, requestInterface, QStringLiteral("Response"), this,
                      SLOT(onResponse(uint, QVariantMap)));
        QTimer::singleShot(PortalScreenshot::pickedLimit, this, &QObject::deleteLater);
    }
    ~LateAnswer() override {
        m_bus.disconnect(portalService, m_request, requestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    }

private slots:
    void onResponse(uint response, const QVariantMap& results) {
        PortalScreenshot::readAnswer(response, results);
        deleteLater();
    }

private:
    QDBusConnection m_bus;
    QString m_request;
};

} // namespace

PortalScreenshot::PortalScreenshot(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus)) {}

QString PortalScreenshot::requestPath(const QString& uniqueBusName, const QString& token) {
    QString sender = uniqueBusName.startsWith(u':') ? uniqueBusName.mid(1) : uniqueBusName;
    sender.replace(u'.', u'_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

bool PortalScreenshot::liesIn(const QString& file, const QStringList& temporaryFolders) {
    for (const QString& folder : temporaryFolders) {
        if (folder.isEmpty())
            continue;
        const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
        if (file.startsWith(prefix) && file.size() > prefix.size())
            return true;
    }
    return false;
}

QStringList PortalScreenshot::temporaryFolders() {
    QStringList folders{cleanFolder(QDir::tempPath()), cleanFolder(QStringLiteral("/tmp")),
                        cleanFolder(QStringLiteral("/var/tmp"))};
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        folders << cleanFolder(runtime);
    return folders;
}

PortalScreenshot::Outcome PortalScreenshot::readAnswer(uint response, const QVariantMap& results) {
    if (response == 1)
        return {{}, GrabReport::Cancelled};
    if (response != 0)
        return {{}, GrabReport::Refused};
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile())
        return {{}, GrabReport::NotLocalFile};

    // The folder is made canonical, not the file: a link named like a picture is not followed
    // into a place that is not temporary.
    const QFileInfo given(uri.toLocalFile());
    const QString file = cleanFolder(given.absolutePath()) + u'/' + given.fileName();
    QImageReader reader(file);
    reader.setAutoTransform(false);
    QImage picture = given.isFile() && !given.isSymLink() ? reader.read() : QImage();
    if (liesIn(file, temporaryFolders()))
        QFile::remove(file);
    if (picture.isNull())
        return {{}, GrabReport::NotPicture};
    return {picture.convertToFormat(QImage::Format_RGB32), GrabReport::Done};
}

void PortalScreenshot::onResponse(uint response, const QVariantMap& results) {
    m_answered = true;
    m_response = response;
    m_results = results;
    emit answered();
}

PortalScreenshot::Outcome PortalScreenshot::take(bool interactive, std::chrono::milliseconds limit) {
    if (!m_bus.isConnected())
        return {{}, GrabReport::NoSessionBus};
    m_answered = false;
    m_results.clear();

    const QString token =
        QStringLiteral("glanzer%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    // The answer goes out once, maybe before the call returns: listen before asking.
    const QString expected = requestPath(m_bus.baseService(), token);
    m_bus.connect(portalService, expected, requestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), interactive}};
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    std::optional<GrabReport> callFailure;
    QString handle;
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, int(limit.count())));
    connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&] {
        const QDBusPendingReply<QDBusObjectPath> reply = watcher;
        if (reply.isError()) {
            callFailure = meansNoPortal(reply.error().type())           ? GrabReport::NoPortal
                          : reply.error().type() == QDBusError::NoReply ? GrabReport::NoAnswer
                                                                        : GrabReport::Refused;
            loop.quit();
            return;
        }
        handle = reply.value().path();
        // An older portal names the request itself.
        if (handle != expected)
            m_bus.connect(portalService, handle, requestInterface, QStringLiteral("Response"), this,
                          SLOT(onResponse(uint, QVariantMap)));
    });
    connect(this, &PortalScreenshot::answered, &loop, &QEventLoop::quit);
    deadline.start(limit);
    while (!m_answered && !callFailure && deadline.isActive())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    m_bus.disconnect(portalService, expected, requestInterface, QStringLiteral("Response"), this,
                     SLOT(onResponse(uint, QVariantMap)));
    if (!handle.isEmpty() && handle != expected)
        m_bus.disconnect(portalService, handle, requestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
    if (callFailure)
        return {{}, *callFailure};
    if (!m_answered) {
        // Nobody waits for it any more: the desktop may drop its dialog. One that answers all the
        // same still has its file cleared away.
        new LateAnswer(m_bus, handle.isEmpty() ? expected : handle, this);
        if (!handle.isEmpty())
            m_bus.call(QDBusMessage::createMethodCall(portalService, handle, requestInterface,
                                                      QStringLiteral("Close")),
                       QDBus::NoBlock);
        return {{}, GrabReport::NoAnswer};
    }
    return readAnswer(m_response, m_results);
}

#include "portal_screenshot.moc"
