/*
 * Runs the capture clock on Qt's timers: each timer it hands out owns a QTimer that is a child of
 * the given owner, single-shot unless it repeats, with the callback tied to its timeout. system()
 * gives every caller the one clock it keeps.
 */
#include "capture/capture_clock.h"

#include <QTimer>

#include <utility>

namespace glanzer {

namespace {

class QtTimer final : public CaptureClock::Timer {
public:
    QtTimer(QObject& owner, std::chrono::milliseconds interval, bool repeating, std::function<void()> timeout)
        : m_timer(new QTimer(&owner)) {
        m_timer->setSingleShot(!repeating);
        // Precise timing keeps a one-millisecond repeat close to its interval, which the key
        // polling relies on.
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(interval);
        QObject::connect(m_timer, &QTimer::timeout, std::move(timeout));
    }
    // Deleting a child QObject takes it out of its parent's list, so the owner does not delete it
    // a second time.
    ~QtTimer() override { delete m_timer; }
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;

    void setInterval(std::chrono::milliseconds interval) override { m_timer->setInterval(interval); }
    void start() override { m_timer->start(); }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer* m_timer;
};

class SystemClock final : public CaptureClock {
public:
    std::unique_ptr<Timer> timer(QObject& owner, std::chrono::milliseconds interval, bool repeating,
                                 std::function<void()> timeout) override {
        return std::make_unique<QtTimer>(owner, interval, repeating, std::move(timeout));
    }
};

} // namespace

CaptureClock& CaptureClock::system() {
    static SystemClock clock;
    return clock;
}

} // namespace glanzer
