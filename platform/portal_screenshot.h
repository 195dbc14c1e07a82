#pragma once

#include "platform/screen_grabber.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <sys/types.h>

#include <chrono>
#include <functional>

class QDBusPendingCallWatcher;
class QTimer;

namespace glanzer {

// One request to the desktop's Screenshot portal (org.freedesktop.portal.Screenshot), the one
// way an ordinary program reads the screen on a Wayland desktop. The portal writes a picture file
// and answers with its address on a request object of its own. The outcome is told once, by
// `finished`, always from the event loop; a request deleted before then is abandoned, and the
// file of an answer that still comes is cleared all the same.
class PortalScreenshot : public QObject {
    Q_OBJECT
public:
    // How long the desktop may take: a picture without asking, or one the user picks.
    static constexpr std::chrono::milliseconds plainLimit{15000};
    static constexpr std::chrono::milliseconds pickedLimit{120000};
    // How long a process about to end waits for the answers it gave up on.
    static constexpr std::chrono::milliseconds lateAnswerGrace{5000};

    struct Outcome {
        QImage picture;    // null unless report is Done
        GrabReport report; // Done, or why there is no picture
    };

    explicit PortalScreenshot(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalScreenshot() override;

    // What an answer asks for before any file is looked at: why there is no picture, or (Done)
    // the absolute local file the portal names.
    struct Answer {
        GrabReport report;
        QString file;
    };

    // Asks for the whole screen (`interactive` false) or lets the desktop's picker choose; the
    // answer is awaited at most `limit`. The portal's file is read when it is a regular file of
    // the user's own, then deleted when it holds a picture and lies in a temporary folder. One
    // request per object.
    void start(bool interactive, std::chrono::milliseconds limit);

    // Calls `then` from the event loop, once no answer given up on is awaited any more or once
    // `limit` has passed, unless `receiver` is gone: a process about to end waits so that the
    // file of an answer that comes late is still cleared away.
    static void afterLateAnswers(std::chrono::milliseconds limit, QObject* receiver,
                                 std::function<void()> then);

    // The request object a call made with `token` answers on (the portal's own naming rule).
    static QString requestPath(const QString& uniqueBusName, const QString& token);
    // Whether `file` lies in one of `temporaryFolders` (both already made absolute and clean).
    static bool liesIn(const QString& file, const QStringList& temporaryFolders);
    // The folders whose files nobody keeps: the temporary folders and the runtime folder.
    static QStringList temporaryFolders();
    // The decision on an answer, any answer, without touching a file.
    static Answer decideAnswer(uint response, const QVariantMap& results);
    // Whether a file of `mode` owned by `owner` may be read, and removed, for `user`: only a
    // regular file of the user's own; a FIFO, a socket, a device, a link or another's file is
    // left alone.
    static bool mayTake(mode_t mode, uid_t owner, uid_t user);
    // The picture behind the portal's answer; the file is deleted when it is a picture in a
    // temporary folder.
    static Outcome readAnswer(uint response, const QVariantMap& results);

signals:
    void finished(const PortalScreenshot::Outcome& outcome);

private slots:
    void onResponse(uint response, const QVariantMap& results);

private:
    void onCallFinished();
    void onDeadline();
    // Stops listening and tells `outcome`.
    void finish(const Outcome& outcome);
    // Leaves the answer to a listener of its own and asks the desktop to drop the request.
    void abandon();
    void listenOn(const QString& request);
    void stopListening();
    // The request the portal answers on, once known.
    QString answeringRequest() const;

    QDBusConnection m_bus;
    QTimer* m_deadline = nullptr;
    QDBusPendingCallWatcher* m_call = nullptr;
    QString m_expected; // the request path the answer comes on by the naming rule
    QString m_handle;   // the one the call returned, which an older portal chooses itself
    bool m_pending = false;
};

} // namespace glanzer
