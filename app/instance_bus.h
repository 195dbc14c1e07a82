#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace glanzer {

// The one running Glanzer, found on the session bus under the program's name. The instance
// that owns the name answers the others: raise the window, capture, show a picture. Without a
// session bus every start is an instance of its own.
class InstanceBus : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Ours,         // this process is the running instance
        TakenByOther, // another process is: ask it
        NoBus,        // no session bus: nobody can be asked
    };

    explicit InstanceBus(QObject* parent = nullptr);
    ~InstanceBus() override;

    // Offers the requests on the bus, then takes the name if nobody holds it. Requests are
    // handled from the event loop, so whoever connects to the signals right after misses none.
    Claim claim();

    // Asks the running instance; false when none answered (or it refused the picture). The
    // raise passes on the activation token the desktop gave this start (XDG_ACTIVATION_TOKEN),
    // without which a Wayland desktop only marks the window as wanting attention.
    static bool askToRaise();
    static bool askToCapture();
    static bool askToShow(const QImage& picture);
    // Asks it to open the picture file at `path` (absolute: the instance runs elsewhere).
    static bool askToOpen(const QString& path);
    // Asks on which output (monitor) its window lies; `answer` gets the output's name, empty
    // when its window is not shown, or nothing when no instance answered. Told later, from the
    // event loop, and never once `receiver` is gone.
    static void askWindowOutput(QObject* receiver, std::function<void(std::optional<QString>)> answer);

    // What the instance answers when asked where its window lies.
    void setWindowOutput(std::function<QString()> output) { m_windowOutput = std::move(output); }

signals:
    // `activationToken`: empty when the start that asked had none.
    void raiseRequested(const QString& activationToken);
    void captureRequested();
    void showRequested(const QImage& picture);
    void openRequested(const QString& path);

private:
    friend class InstanceBusAdaptor;
    std::function<QString()> m_windowOutput;
};

} // namespace glanzer
