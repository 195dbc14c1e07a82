/*
 * Binds a key combination through the desktop's GlobalShortcuts portal on D-Bus and reports its
 * presses. open() first checks that the portal answers for the interface, then listens for
 * Activated and for the answer to CreateSession, and sends CreateSession without waiting for it.
 * The binding can only go out once both the session handle (from onSessionResponse) and a trigger
 * (from bind) are known. Whichever of the two arrives second sends it. Activated signals count
 * only for this session and the capture shortcut id.
 */
#include "platform/desktop_shortcut.h"

#include "platform/portal_screenshot.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QRandomGenerator>

namespace glanzer {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString captureShortcut = QStringLiteral("capture");
// How long the check that the portal offers shortcuts may take at start-up.
constexpr int offerCheckMs = 5000;

QString newToken() {
    // The token is "glanzer" followed by 8 zero-padded hex digits; 0x1a2b gives "glanzer00001a2b".
    return QStringLiteral("glanzer%1").arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
}

} // namespace

// One shortcut as BindShortcuts takes it: its id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
} // namespace glanzer
Q_DECLARE_METATYPE(glanzer::PortalShortcut)
namespace glanzer {
// Marshals the shortcut as a D-Bus struct (sa{sv}), the element type of the list BindShortcuts
// takes.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// ("ctrl", "shift", "R") gives "CTRL+SHIFT+r", and ("", "alt", "x") gives "ALT+x". An empty letter
// gives an empty trigger whatever the modifiers are.
QString desktopTrigger(const QString& modifier1, const QString& modifier2, const QString& letter) {
    QStringList parts;
    for (const QString& modifier : {modifier1, modifier2})
        if (!modifier.isEmpty())
            parts << modifier.toUpper();
    if (letter.isEmpty())
        return {};
    parts << letter.toLower();
    return parts.join(u'+');
}

DesktopShortcut::DesktopShortcut(QDBusConnection bus)
    : m_bus(std::move(bus)) {}

std::unique_ptr<DesktopShortcut> DesktopShortcut::open(QDBusConnection bus) {
    if (!bus.isConnected())
        return nullptr;
    QDBusMessage versionQuery = QDBusMessage::createMethodCall(
        portalService, portalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    versionQuery << shortcutsInterface << QStringLiteral("version");
    // An error reply or a timeout both mean the portal offers no GlobalShortcuts, so no object is
    // made.
    if (bus.call(versionQuery, QDBus::Block, offerCheckMs).type() != QDBusMessage::ReplyMessage)
        return nullptr;

    // Both types must be registered before a QList<PortalShortcut> can be put into a message.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<QList<PortalShortcut>>();
    std::unique_ptr<DesktopShortcut> shortcut(new DesktopShortcut(std::move(bus)));
    DesktopShortcut& s = *shortcut;
    s.m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), &s,
                    SLOT(onActivated(QDBusMessage)));
    const QString token = newToken();
    // The Response handler is connected to the request path before CreateSession is sent, so an
    // answer that comes back at once is not missed.
    s.m_sessionRequest = PortalScreenshot::requestPath(s.m_bus.baseService(), token);
    s.m_bus.connect(portalService, s.m_sessionRequest, requestInterface, QStringLiteral("Response"), &s,
                    SLOT(onSessionResponse(uint, QVariantMap)));
    QDBusMessage create = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface,
                                                         QStringLiteral("CreateSession"));
    create << QVariantMap{{QStringLiteral("handle_token"), token},
                          {QStringLiteral("session_handle_token"), newToken()}};
    // The call's direct reply is ignored; the session arrives through onSessionResponse.
    s.m_bus.call(create, QDBus::NoBlock);
    return shortcut;
}

void DesktopShortcut::bind(const QString& trigger) {
    m_trigger = trigger;
    sendBinding();
}

void DesktopShortcut::onSessionResponse(uint response, const QVariantMap& results) {
    // A request answers only once, so the subscription is dropped at once.
    m_bus.disconnect(portalService, m_sessionRequest, requestInterface, QStringLiteral("Response"), this,
                     SLOT(onSessionResponse(uint, QVariantMap)));
    // Any non-zero response leaves m_session empty, so no binding is ever sent.
    if (response != 0)
        return;
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // The handle may come as an object path or as a plain string; the object path is used when it
    // is non-empty.
    m_session = handle.canConvert<QDBusObjectPath>() && !handle.value<QDBusObjectPath>().path().isEmpty()
                    ? handle.value<QDBusObjectPath>().path()
                    : handle.toString();
    sendBinding();
}

void DesktopShortcut::sendBinding() {
    // Until both are known this does nothing; the later of bind() and the session answer sends it.
    if (m_session.isEmpty() || m_trigger.isEmpty())
        return;
    const QList<PortalShortcut> shortcuts{{captureShortcut,
                                           {{QStringLiteral("description"), QStringLiteral("Glanzer")},
                                            {QStringLiteral("preferred_trigger"), m_trigger}}}};
    QDBusMessage binding = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface,
                                                          QStringLiteral("BindShortcuts"));
    // The arguments are the session path, the one shortcut, an empty parent window and a fresh
    // handle token. The answer to this request is not awaited.
    binding << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts) << QString()
            << QVariantMap{{QStringLiteral("handle_token"), newToken()}};
    m_bus.call(binding, QDBus::NoBlock);
}

void DesktopShortcut::onActivated(const QDBusMessage& message) {
    // Activated (o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> arguments = message.arguments();
    // Signals with too few arguments are ignored instead of read out of range.
    if (arguments.size() < 2)
        return;
    if (arguments.at(0).value<QDBusObjectPath>().path() == m_session &&
        arguments.at(1).toString() == captureShortcut)
        emit activated();
}

} // namespace glanzer
