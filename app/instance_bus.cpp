#include "app/instance_bus.h"

#include "output/png_writer.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace glanzer {

namespace {

const QString serviceName = QStringLiteral("example.glanzer.Glanzer");
const QString objectPath = QStringLiteral("/example/glanzer/Glanzer");
const QString interfaceName = QStringLiteral("example.glanzer.Glanzer");

// A request may wait for the instance to finish what it is doing (a modal dialog still answers).
constexpr int callTimeoutMs = 10'000;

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
    void Raise() { emit m_bus->raiseRequested(); }
    void Capture() { emit m_bus->captureRequested(); }
    // `png`: the picture as a PNG file's bytes.
    void ShowPicture(const QByteArray& png) {
        const QImage picture = QImage::fromData(png, "PNG");
        if (!picture.isNull())
            emit m_bus->showRequested(picture);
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
    if (!bus.registerObject(objectPath, this))
        return Claim::NoBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Ours;
    bus.unregisterObject(objectPath);
    return reply.isValid() ? Claim::TakenByOther : Claim::NoBus;
}

bool InstanceBus::askToRaise() {
    return call(QStringLiteral("Raise"));
}

bool InstanceBus::askToCapture() {
    return call(QStringLiteral("Capture"));
}

bool InstanceBus::askToShow(const QImage& picture) {
    const QByteArray png = PngWriter::toBytes(picture);
    return !png.isEmpty() && call(QStringLiteral("ShowPicture"), {png});
}

#include "instance_bus.moc"

} // namespace glanzer
