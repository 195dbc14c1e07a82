#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace glanzer {

// A key combination the desktop watches for the program, whatever has the focus, through its
// GlobalShortcuts portal (org.freedesktop.portal.GlobalShortcuts: KDE Plasma 6, GNOME 48 and
// later). Nothing here waits: the session is opened, the combination bound and its presses
// heard as the desktop answers.
class DesktopShortcut : public QObject {
    Q_OBJECT
public:
    // Null when the desktop's portal offers no GlobalShortcuts.
    static std::unique_ptr<DesktopShortcut> open(QDBusConnection bus);

    // Asks the desktop to bind `trigger` ("CTRL+SHIFT+r"), once the session is open; the desktop
    // may ask the user, who has the last word. The last trigger asked for is the one sent.
    void bind(const QString& trigger);

signals:
    // The desktop saw the combination.
    void activated();

private slots:
    void onSessionResponse(uint response, const QVariantMap& results);
    void onActivated(const QDBusMessage& message);

private:
    explicit DesktopShortcut(QDBusConnection bus);
    void sendBinding();

    QDBusConnection m_bus;
    QString m_sessionRequest;
    QString m_session; // empty until the desktop has opened it
    QString m_trigger; // empty until one is asked for
};

// A combination's parts as the desktop's shortcut portal writes them: "CTRL+SHIFT+r".
QString desktopTrigger(const QString& modifier1, const QString& modifier2, const QString& letter);

} // namespace glanzer
