#pragma once

#include "platform/screen_grabber.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>

// A client of the desktop's Screenshot portal (org.freedesktop.portal.Screenshot), the one way
// an ordinary program reads the screen on a Wayland desktop. The portal writes a picture file
// and answers with its address on a request object of its own.
class PortalScreenshot : public QObject {
    Q_OBJECT
public:
    // How long the desktop may take: a picture without asking, or one the user picks.
    static constexpr std::chrono::milliseconds plainLimit{15000};
    static constexpr std::chrono::milliseconds pickedLimit{120000};

    struct Outcome {
        QImage picture;    // null unless report is Done
        GrabReport report; // Done, or why there is no picture
    };

    explicit PortalScreenshot(QDBusConnection bus, QObject* parent = nullptr);

    // Asks for the whole screen (`interactive` false) or lets the desktop's picker choose, and
    // waits for the answer, at most `limit`. The portal's file is read, then deleted when it
    // lies in a temporary folder, whatever it holds.
    Outcome take(bool interactive, std::chrono::milliseconds limit);

    // The request object a call made with `token` answers on (the portal's own naming rule).
    static QString requestPath(const QString& uniqueBusName, const QString& token);
    // Whether `file` lies in one of `temporaryFolders` (both already made absolute and clean).
    static bool liesIn(const QString& file, const QStringList& temporaryFolders);
    // The folders whose files nobody keeps: the temporary folders and the runtime folder.
    static QStringList temporaryFolders();
    // The picture behind the portal's answer; the file is deleted when it is a temporary one.
    static Outcome readAnswer(uint response, const QVariantMap& results);

signals:
    void answered();

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    QDBusConnection m_bus;
    bool m_answered = false;
    uint m_response = 0;
    QVariantMap m_results;
};
