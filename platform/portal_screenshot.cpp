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
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <utility>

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

// A descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The picture in the file the portal names. The file is opened without following a link and
// without waiting for a FIFO's writer, then judged by what the opened descriptor is, so that
// nothing can be put in its place between the look and the read. A picture in a temporary
// folder is then removed, provided its name still holds the file read.
PortalScreenshot::Outcome takePicture(const QString& path) {
    const QFileInfo given(path);
    // The folder is made canonical, not the file: a link named like a picture is not followed.
    const QString folder = cleanFolder(given.absolutePath());
    const QByteArray name = QFile::encodeName(given.fileName());
    const Descriptor directory(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0 || name.isEmpty())
        return {{}, GrabReport::NotPicture};
    const Descriptor descriptor(::openat(directory.get(), name.constData(),
                                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (descriptor.get() < 0) {
        // A link or a socket cannot be opened so: told as what it is.
        struct stat named {};
        if (::fstatat(directory.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            !PortalScreenshot::mayTake(named.st_mode, named.st_uid, ::geteuid()))
            return {{}, GrabReport::NotOwnFile};
        return {{}, GrabReport::NotPicture};
    }
    if (::fstat(descriptor.get(), &opened) != 0 ||
        !PortalScreenshot::mayTake(opened.st_mode, opened.st_uid, ::geteuid()))
        return {{}, GrabReport::NotOwnFile};

    QFile file;
    if (!file.open(descriptor.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {{}, GrabReport::NotPicture};
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    const QImage picture = reader.read();
    file.close();
    if (picture.isNull())
        return {{}, GrabReport::NotPicture};
    if (PortalScreenshot::liesIn(folder + u'/' + given.fileName(), PortalScreenshot::temporaryFolders())) {
        struct stat now {};
        if (::fstatat(directory.get(), name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == opened.st_dev && now.st_ino == opened.st_ino)
            ::unlinkat(directory.get(), name.constData(), 0);
    }
    return {picture.convertToFormat(QImage::Format_RGB32), GrabReport::Done};
}

// Counts the answers given up on that are still listened for, and says when none is left.
class LateAnswers : public QObject {
    Q_OBJECT
public:
    // The application's one count, made on first use; it goes with the application.
    static LateAnswers& instance() {
        if (!s_instance)
            s_instance = new LateAnswers(QCoreApplication::instance());
        return *s_instance;
    }
    // The count when there is one: a listener that goes with the application makes none anew.
    static LateAnswers* existing() { return s_instance; }
    int awaited() const { return m_awaited; }
    void add() { ++m_awaited; }
    void remove() {
        if (--m_awaited == 0)
            emit settled();
    }

signals:
    void settled();

private:
    using QObject::QObject;
    static inline QPointer<LateAnswers> s_instance;
    int m_awaited = 0;
};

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
        LateAnswers::instance().add();
    }
    ~LateAnswer() override {
        m_bus.disconnect(portalService, m_request, requestInterface, QStringLiteral("Response"), this,
                         SLOT(onResponse(uint, QVariantMap)));
        if (LateAnswers* answers = LateAnswers::existing())
            answers->remove();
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

PortalScreenshot::Answer PortalScreenshot::decideAnswer(uint response, const QVariantMap& results) {
    if (response == 1)
        return {GrabReport::Cancelled, {}};
    if (response != 0)
        return {GrabReport::Refused, {}};
    const QVariant given = results.value(QStringLiteral("uri"));
    if (given.typeId() != QMetaType::QString)
        return {GrabReport::NotLocalFile, {}};
    const QUrl uri(given.toString());
    // A host names another machine's file, which the portal never hands over.
    if (!uri.isValid() || !uri.isLocalFile() ||
        !(uri.host().isEmpty() || uri.host() == QLatin1String("localhost")))
        return {GrabReport::NotLocalFile, {}};
    const QString file = uri.toLocalFile();
    // A NUL would cut the name short on its way to the system: another file would be opened.
    if (!file.startsWith(u'/') || file.contains(QChar(u'\0')))
        return {GrabReport::NotLocalFile, {}};
    return {GrabReport::Done, QDir::cleanPath(file)};
}

bool PortalScreenshot::mayTake(mode_t mode, uid_t owner, uid_t user) {
    return S_ISREG(mode) && owner == user;
}

PortalScreenshot::Outcome PortalScreenshot::readAnswer(uint response, const QVariantMap& results) {
    const Answer answer = decideAnswer(response, results);
    if (answer.report != GrabReport::Done)
        return {{}, answer.report};
    return takePicture(answer.file);
}

void PortalScreenshot::afterLateAnswers(std::chrono::milliseconds limit, QObject* receiver,
                                        std::function<void()> then) {
    LateAnswers& answers = LateAnswers::instance();
    if (answers.awaited() == 0) {
        QMetaObject::invokeMethod(receiver, std::move(then), Qt::QueuedConnection);
        return;
    }
    // Whichever comes first calls `then`; the other finds nothing left to do.
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    const auto once = [pending] {
        if (!*pending)
            return;
        const std::function<void()> call = std::exchange(*pending, nullptr);
        call();
    };
    QObject::connect(&answers, &LateAnswers::settled, receiver, once, Qt::SingleShotConnection);
    QTimer::singleShot(limit, receiver, once);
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
