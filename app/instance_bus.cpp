/*
 * Makes one process the owner of a fixed name on the session bus and lets later starts send it
 * requests. InstanceBusAdaptor turns each incoming D-Bus method into a signal of InstanceBus,
 * either at once or through a queued call that runs after the reply has gone. The static ask
 * methods are the calling side and block up to ten seconds, except askWindowOutput, which is
 * answered from the event loop. A picture travels as a sealed memory file's descriptor.
 */
#include "app/instance_bus.h"

#include "app/handed_picture.h"
#include "output/png_writer.h"
#include "platform/sealed_file.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace glanzer {

namespace {

const QString serviceName = QStringLiteral("example.glanzer.Glanzer");
const QString objectPath = QStringLiteral("/example/glanzer/Glanzer");
const QString interfaceName = QStringLiteral("example.glanzer.Glanzer");

// A request may wait for the instance to finish what it is doing (a modal dialog still answers).
constexpr int callTimeoutMs = 10'000;

// True only when a reply comes back within callTimeoutMs; an error reply, a timeout or nobody
// owning the name all give false.
bool call(const QString& method, const QVariantList& arguments = {}) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

// The methods on the bus, named as D-Bus names them.
class InstanceBusAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "example.glanzer.Glanzer")
public:
    explicit InstanceBusAdaptor(InstanceBus* bus)
        : QDBusAbstractAdaptor(bus)
        , m_bus(bus) {}

public slots:
    void Raise(const QString& activationToken) { emit m_bus->raiseRequested(activationToken); }
    void Capture() { emit m_bus->captureRequested(); }
    // `file`: a sealed memory file holding the picture as a PNG file's bytes. A descriptor,
    // not the bytes: a message of the bus carries no array over 64 MiB, and a screen of 8K
    // makes a larger PNG. The file is checked at once, and the caller told when it is refused;
    // the picture is decoded once the answer has gone.
    void ShowPicture(const QDBusUnixFileDescriptor& file, const QDBusMessage& message) {
        // The reason sent with a refusal stays this text only while no later step sets another.
        QString why = QStringLiteral("no file descriptor");
        std::optional<SealedFileView> view;
        if (file.isValid())
            view = SealedFileView::map(file.fileDescriptor(), HandedPicture::maxFileBytes, why);
        // Only the header's size is read here, so a refusal reaches the caller quickly; the full
        // decode waits.
        if (view && !HandedPicture::size(view->bytes())) {
            why = QStringLiteral("not a PNG picture of a size Glanzer takes");
            view.reset();
        }
        if (!view) {
            // Marking the reply delayed keeps Qt from sending its own empty reply after this error
            // reply.
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(message.createErrorReply(QDBusError::InvalidArgs, why));
            return;
        }
        // The mapping moves into shared ownership so the queued call still holds the bytes after
        // this slot returns.
        auto held = std::make_shared<SealedFileView>(std::move(*view));
        QMetaObject::invokeMethod(
            m_bus,
            [bus = m_bus, held] {
                // decode() may still fail, for instance on data that breaks off; such a picture is
                // dropped silently, because the caller was already answered.
                const QImage picture = HandedPicture::decode(held->bytes());
                if (!picture.isNull())
                    emit bus->showRequested(picture);
            },
            Qt::QueuedConnection);
    }

    QString WindowOutput() { return m_bus->m_windowOutput ? m_bus->m_windowOutput() : QString(); }

    // The file is read once the answer has gone: the caller does not wait on a large picture.
    void OpenPicture(const QString& path) {
        QMetaObject::invokeMethod(
            m_bus, [bus = m_bus, path] { emit bus->openRequested(path); }, Qt::QueuedConnection);
    }

private:
    InstanceBus* m_bus;
};

InstanceBus::InstanceBus(QObject* parent)
    : QObject(parent) {
    new InstanceBusAdaptor(this);
}

InstanceBus::~InstanceBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only the object that claim() registered undoes the registration; any other InstanceBus
    // leaves the bus alone.
    if (!bus.isConnected() || bus.objectRegisteredAt(objectPath) != this)
        return;
    // At once, not when the process ends: a start meanwhile would ask an instance that is going.
    bus.unregisterService(serviceName);
    bus.unregisterObject(objectPath);
}

InstanceBus::Claim InstanceBus::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Claim::NoBus;
    // The object is registered before the name is taken, so a call arriving right after finds it.
    // A held name fails at once rather than queueing, and no later start may take it over.
    if (!bus.registerObject(objectPath, this))
        return Claim::NoBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Ours;
    // A valid reply other than ServiceRegistered means another process holds the name; an invalid
    // one means the bus itself failed.
    bus.unregisterObject(objectPath);
    return reply.isValid() ? Claim::TakenByOther : Claim::NoBus;
}

bool InstanceBus::askToRaise() {
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!call(QStringLiteral("Raise"), {token}))
        return false;
    // Printed only after the instance answered, and only on a Wayland platform when this start got
    // no token.
    if (token.isEmpty() && QGuiApplication::platformName().startsWith(u"wayland"))
        std::fputs("glanzer: no activation token (XDG_ACTIVATION_TOKEN) from the desktop: the window already "
                   "open asks for attention instead of coming forward.\n",
                   stderr);
    return true;
}

bool InstanceBus::askToCapture() {
    return call(QStringLiteral("Capture"));
}

bool InstanceBus::askToShow(const QImage& picture) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !(bus.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing))
        return false;
    SealedFile file("glanzer-picture");
    const QString encoded = PngWriter::encode(picture, [&file](const void* data, std::size_t size) {
        const int error = file.write(data, size);
        return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
    });
    // encode() gives an empty text on success, and a write error reaches it as strerror text.
    // Either that or a failed seal means nothing is sent.
    if (!encoded.isEmpty() || file.seal() != 0)
        return false;
    return call(QStringLiteral("ShowPicture"), {QVariant::fromValue(QDBusUnixFileDescriptor(file.fd()))});
}

bool InstanceBus::askToOpen(const QString& path) {
    return call(QStringLiteral("OpenPicture"), {path});
}

void InstanceBus::askWindowOutput(QObject* receiver, std::function<void(std::optional<QString>)> answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Even with no bus the answer comes from the event loop, never before this returns.
        QMetaObject::invokeMethod(
            receiver, [answer = std::move(answer)] { answer(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // The watcher is a child of `receiver`, and the connection uses `receiver` as its context, so
    // the answer never runs once `receiver` is gone.
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                     QStringLiteral("WindowOutput")),
                      callTimeoutMs),
        receiver);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         const QDBusPendingReply<QString> reply = *call;
                         // An error reply, a timeout or no instance give nothing; an empty text
                         // means the window is not shown.
                         answer(reply.isValid() ? std::optional<QString>(reply.value()) : std::nullopt);
                     });
}

#include "instance_bus.moc"

} // namespace glanzer
