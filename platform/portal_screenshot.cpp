#include "platform/portal_screenshot.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

namespace glanzer {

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
    , m_bus(std::move(bus))
    , m_deadline(new QTimer(this)) {
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &PortalScreenshot::onDeadline);
}

PortalScreenshot::~PortalScreenshot() {
    if (m_pending)
        abandon();
}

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

void PortalScreenshot::start(bool interactive, std::chrono::milliseconds limit) {
    m_pending = true;
    if (!m_bus.isConnected()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                finish({{}, GrabReport::NoSessionBus});
            },
            Qt::QueuedConnection);
        return;
    }
    const QString token =
        QStringLiteral("glanzer%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    // The answer goes out once, maybe before the call returns: listen before asking.
    m_expected = requestPath(m_bus.baseService(), token);
    listenOn(m_expected);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, screenshotInterface,
                                                       QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), interactive}};
    m_call = new QDBusPendingCallWatcher(m_bus.asyncCall(call, int(limit.count())), this);
    connect(m_call, &QDBusPendingCallWatcher::finished, this, &PortalScreenshot::onCallFinished);
    m_deadline->start(limit);
}

void PortalScreenshot::onCallFinished() {
    const QDBusPendingReply<QDBusObjectPath> reply = *m_call;
    m_call->deleteLater();
    m_call = nullptr;
    if (!m_pending)
        return;
    if (reply.isError()) {
        finish({{},
                meansNoPortal(reply.error().type())           ? GrabReport::NoPortal
                : reply.error().type() == QDBusError::NoReply ? GrabReport::NoAnswer
                                                              : GrabReport::Refused});
        return;
    }
    m_handle = reply.value().path();
    // An older portal names the request itself.
    if (m_handle != m_expected)
        listenOn(m_handle);
}

void PortalScreenshot::onResponse(uint response, const QVariantMap& results) {
    if (m_pending)
        finish(readAnswer(response, results));
}

void PortalScreenshot::onDeadline() {
    if (!m_pending)
        return;
    abandon();
    emit finished({{}, GrabReport::NoAnswer});
}

void PortalScreenshot::abandon() {
    // Nobody waits for the answer any more: the desktop may drop its dialog. One that answers
    // all the same still has its file cleared away, by a listener that outlives this request.
    new LateAnswer(m_bus, answeringRequest(), QCoreApplication::instance());
    if (!m_handle.isEmpty())
        m_bus.call(QDBusMessage::createMethodCall(portalService, m_handle, requestInterface,
                                                  QStringLiteral("Close")),
                   QDBus::NoBlock);
    stopListening();
    m_pending = false;
}

void PortalScreenshot::finish(const Outcome& outcome) {
    stopListening();
    m_pending = false;
    m_deadline->stop();
    emit finished(outcome);
}

void PortalScreenshot::listenOn(const QString& request) {
    m_bus.connect(portalService, request, requestInterface, QStringLiteral("Response"), this,
                  SLOT(onResponse(uint, QVariantMap)));
}

void PortalScreenshot::stopListening() {
    for (const QString& request : {m_expected, m_handle})
        if (!request.isEmpty())
            m_bus.disconnect(portalService, request, requestInterface, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)));
    m_expected.clear();
    m_handle.clear();
}

QString PortalScreenshot::answeringRequest() const {
    return m_handle.isEmpty() ? m_expected : m_handle;
}

#include "portal_screenshot.moc"

} // namespace glanzer
