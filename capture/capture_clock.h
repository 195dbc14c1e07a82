#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

namespace glanzer {

// Time as the capture sequence sees it: timers that call back from the event loop. The system's
// clock runs them on Qt's timers; a test moves a clock of its own by hand.
class CaptureClock {
public:
    class Timer {
    public:
        virtual ~Timer() = default;
        // From the next start on.
        virtual void setInterval(std::chrono::milliseconds interval) = 0;
        // (Re)starts the timer: `timeout` runs one interval from now, and again every interval
        // when the timer repeats, until it is stopped.
        virtual void start() = 0;
        virtual void stop() = 0;
        virtual bool isActive() const = 0;
    };

    virtual ~CaptureClock() = default;

    // A timer that belongs to `owner` (on the system's clock, a QTimer child of it).
    virtual std::unique_ptr<Timer> timer(QObject& owner, std::chrono::milliseconds interval, bool repeating,
                                         std::function<void()> timeout) = 0;

    // Qt's timers, to the millisecond: a held combination is read every millisecond.
    static CaptureClock& system();
};

} // namespace glanzer
