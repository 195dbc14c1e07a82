// The capture sequence on its own, with stand-ins for the screen, the keyboard and the clock:
// what it asks of the window, when it takes the picture, and how the held key combination
// drives it.
#include "capture/capture_sequence.h"
#include "platform/key_watch.h"
#include "platform/screen_grabber.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

using namespace glanzer;

namespace {

using std::chrono::milliseconds;

// Time that moves only when the test says so; due timers fire in order of their due time.
class ManualClock final : public CaptureClock {
public:
    // Each timer registers with its clock when built and removes itself when destroyed, so advance
    // never picks a destroyed timer.
    class ManualTimer final : public Timer {
    public:
        ManualTimer(ManualClock& clock, milliseconds interval, bool repeating, std::function<void()> timeout)
            : m_clock(clock)
            , m_repeating(repeating)
            , m_timeout(std::move(timeout)) {
            setInterval(interval);
            m_clock.m_timers.push_back(this);
        }
        ~ManualTimer() override { std::erase(m_clock.m_timers, this); }
        // Intervals under 1 ms are raised to 1, so a repeating timer always moves forward in time
        // and advance cannot loop forever at one instant.
        void setInterval(milliseconds interval) override { m_interval = std::max(interval, milliseconds(1)); }
        void start() override {
            // Starting again, even while active, sets the due time one interval from now, which is
            // how a restart pushes a timeout back.
            m_due = m_clock.m_now + m_interval;
            m_active = true;
        }
        void stop() override { m_active = false; }
        bool isActive() const override { return m_active; }

    private:
        friend class ManualClock;
        ManualClock& m_clock;
        bool m_repeating;
        std::function<void()> m_timeout;
        milliseconds m_interval{0};
        milliseconds m_due{0};
        bool m_active = false;
    };

    // The QObject owner is ignored; the timer lives as long as the returned pointer.
    std::unique_ptr<Timer> timer(QObject&, milliseconds interval, bool repeating,
                                 std::function<void()> timeout) override {
        return std::make_unique<ManualTimer>(*this, interval, repeating, std::move(timeout));
    }

    // Fires each active timer due by the end, earliest first; on equal due times, the timer made
    // first wins. The clock is set to the due time before each timeout, so timers started inside a
    // timeout count from that moment. A repeating timer is rescheduled, and a one-shot timer
    // deactivated, before its timeout runs, so the timeout may restart or stop it. The list is
    // searched afresh after each timeout because a timeout may add or destroy timers.
    void advance(milliseconds by) {
        const milliseconds end = m_now + by;
        for (;;) {
            ManualTimer* next = nullptr;
            for (ManualTimer* timer : m_timers)
                if (timer->m_active && timer->m_due <= end && (next == nullptr || timer->m_due < next->m_due))
                    next = timer;
            if (next == nullptr)
                break;
            m_now = next->m_due;
            if (next->m_repeating)
                next->m_due += next->m_interval;
            else
                next->m_active = false;
            next->m_timeout();
        }
        // The clock ends at the end time even when nothing fired.
        m_now = end;
    }

private:
    milliseconds m_now{0};
    std::vector<ManualTimer*> m_timers;
};

// Answers at once like a local display server, or when told, like a desktop's portal.
class CountingScreen final : public ScreenGrabber {
public:
    int grabs = 0;
    int freezesPrepared = 0;
    bool answersLater = false;
    std::vector<Done> waiting;

    // Counts each request. A screen grab gives an 8x6 red picture, an active-window grab a blue
    // one, and any other target an empty picture.
    void grab(GrabTarget target, QObject*, Done done) override {
        ++grabs;
        // No frozen screen: the region overlay cannot open, and the window must come back.
        Grabbed grabbed{target == GrabTarget::Screen         ? picture(Qt::red)
                        : target == GrabTarget::ActiveWindow ? picture(Qt::blue)
                                                             : QImage(),
                        nullptr, GrabReport::Done};
        // Answering at once means done runs before grab returns.
        if (!answersLater) {
            done(std::move(grabbed));
            return;
        }
        // Otherwise the answer is kept with its picture. answer calls it with an empty result,
        // which the kept call ignores in favour of that picture.
        waiting.push_back([done, grabbed = grabbed.picture](Grabbed) {
            done({grabbed, nullptr, GrabReport::Done});
        });
    }
    void answer() {
        // The list is emptied before any answer runs, so grabs started from an answer wait for the
        // next call to answer.
        const std::vector<Done> answers = std::exchange(waiting, {});
        for (const Done& done : answers)
            done({});
    }
    void prepareFreeze() override { ++freezesPrepared; }
    std::unique_ptr<ShownPicture> show(const QImage&) override { return nullptr; }

private:
    static QImage picture(Qt::GlobalColor colour) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
};

// Keys held as the X11 watch reports them: modifiers by their keys' symbols.
class HeldKeys final : public KeyWatch {
public:
    std::set<KeySymbol> down;
    // Only left Control and left Shift count as modifiers.
    Qt::KeyboardModifiers modifiers() const override {
        Qt::KeyboardModifiers held;
        if (down.count(XK_Control_L) != 0)
            held |= Qt::ControlModifier;
        if (down.count(XK_Shift_L) != 0)
            held |= Qt::ShiftModifier;
        return held;
    }
    bool isDown(KeySymbol symbol) const override { return down.count(symbol) != 0; }
    bool anyDown() const override { return !down.empty(); }
    // Replaces every held key. firstKeyPressed is emitted only when nothing was held before, so
    // tests clear the keys first to get it again.
    void press(std::set<KeySymbol> keys) {
        const bool first = down.empty();
        down = std::move(keys);
        if (first)
            emit firstKeyPressed();
    }
};

constexpr KeySymbol ctrl = XK_Control_L, shift = XK_Shift_L;
const KeyCombination ctrlShiftR{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R};
// The delay is the sequence's own, so these tests follow any change to it.
constexpr milliseconds delay{CaptureSequence::delayMs};

class CaptureSequenceTest : public ::testing::Test {
protected:
    ManualClock clock;
    CountingScreen screen;
    HeldKeys keys;
    CaptureSequence sequence{screen, keys, clock};
    // Each spy records every emission from construction on.
    QSignalSpy started{&sequence, &CaptureSequence::started};
    QSignalSpy captured{&sequence, &CaptureSequence::captured};
    QSignalSpy scans{&sequence, &CaptureSequence::scanRequested};
    QSignalSpy windowWanted{&sequence, &CaptureSequence::windowWanted};
};

TEST_F(CaptureSequenceTest, EachKindAsksWhatItNeedsAfterTheDelay) {
    // One row per kind: whether start hides the window, the expected picture colour, the number of
    // scan requests and the number of freezes prepared at start.
    const struct {
        CaptureKind kind;
        bool hides;
        QColor colour; // invalid: no picture is taken
        int scans;
        int preparedFreezes;
    } cases[] = {
        {CaptureKind::Screen, true, Qt::red, 0, 0},
        {CaptureKind::ActiveWindow, true, Qt::blue, 0, 0},
        {CaptureKind::Region, true, QColor(), 0, 1},
        {CaptureKind::Scanner, false, QColor(), 1, 0},
    };
    for (const auto& c : cases) {
        // The fixture is shared by all the rows, so its counts are cleared before each one.
        for (QSignalSpy* spy : {&started, &captured, &scans, &windowWanted})
            spy->clear();
        screen.freezesPrepared = 0;
        sequence.setKind(c.kind);
        sequence.start();
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started.front().front().toBool(), c.hides) << int(c.kind);
        EXPECT_EQ(screen.freezesPrepared, c.preparedFreezes) << int(c.kind);
        // One millisecond before the delay nothing has happened; at exactly the delay, the window
        // is wanted back once.
        clock.advance(delay - milliseconds(1));
        EXPECT_EQ(windowWanted.size() + scans.size() + captured.size(), 0) << int(c.kind);
        clock.advance(milliseconds(1));
        EXPECT_EQ(windowWanted.size(), 1) << int(c.kind);
        EXPECT_EQ(scans.size(), c.scans) << int(c.kind);
        ASSERT_EQ(captured.size(), c.colour.isValid() ? 1 : 0) << int(c.kind);
        if (c.colour.isValid()) {
            EXPECT_EQ(captured.front().front().value<QImage>().pixelColor(0, 0), c.colour) << int(c.kind);
        }
    }
}

// Starts at 0, half a delay and one full delay leave the last timer due at two delays, so exactly
// one grab happens.
TEST_F(CaptureSequenceTest, EveryStartRestartsTheDelaySoOnePictureIsTaken) {
    sequence.start();
    clock.advance(delay / 2);
    sequence.start();
    clock.advance(delay / 2);
    sequence.start();
    clock.advance(delay - milliseconds(1));
    EXPECT_EQ(captured.size(), 0);
    clock.advance(milliseconds(1));
    EXPECT_EQ(started.size(), 3);
    EXPECT_EQ(captured.size(), 1);
    EXPECT_EQ(screen.grabs, 1);
}

TEST_F(CaptureSequenceTest, TheWindowComesBackOnlyWithTheDesktopsAnswer) {
    // The desktop answers only when told to, so the window must stay away until then.
    screen.answersLater = true;
    for (const CaptureKind kind : {CaptureKind::Screen, CaptureKind::ActiveWindow}) {
        for (QSignalSpy* spy : {&started, &captured, &windowWanted})
            spy->clear();
        sequence.setKind(kind);
        sequence.start();
        clock.advance(delay);
        ASSERT_EQ(screen.waiting.size(), 1u) << int(kind);
        EXPECT_EQ(windowWanted.size(), 0) << "the window would be in the picture";
        // Asked again while the desktop takes it: that is the same capture.
        sequence.start();
        // A start while a grab is waiting neither emits started nor sends a second request.
        clock.advance(delay * 2);
        EXPECT_EQ(started.size(), 1) << "a second start would clear the picture being taken";
        EXPECT_EQ(screen.waiting.size(), 1u) << "a second request would open at the desktop";
        screen.answer();
        EXPECT_EQ(captured.size(), 1) << int(kind);
        EXPECT_EQ(windowWanted.size(), 1) << int(kind);
    }
    // Once answers come at once again, a new start gives the second picture, so the sequence is
    // not left waiting.
    screen.answersLater = false;
    sequence.start();
    clock.advance(delay);
    EXPECT_EQ(captured.size(), 2) << "the sequence must take the next capture";
}

TEST_F(CaptureSequenceTest, HeldCombinationCapturesOnceAfterRelease) {
    sequence.setCombination(ctrlShiftR);
    // Pressing wakes the key watch, which from then on checks the keys.
    keys.press({ctrl, shift, XK_R});
    // While held, every poll restarts the capture: the window stays hidden, nothing is taken.
    clock.advance(milliseconds(20));
    // 20 starts in 20 ms: each millisecond of holding restarts the capture.
    EXPECT_EQ(started.size(), 20);
    clock.advance(delay * 2);
    EXPECT_EQ(captured.size(), 0);
    // The keys are released without any signal; the next check sees none held.
    keys.down.clear();
    const auto starts = started.size();
    clock.advance(delay);
    EXPECT_EQ(captured.size(), 1);
    // After the picture, no more starts come, so the watch stopped checking once the keys were
    // released.
    clock.advance(delay * 2);
    EXPECT_EQ(captured.size(), 1);
    EXPECT_EQ(started.size(), starts) << "the key watch must sleep once no key is down";
}

TEST_F(CaptureSequenceTest, OtherKeysNeverStartACapture) {
    sequence.setCombination(ctrlShiftR);
    // Each set lacks a key of the combination or holds one key too many, so only an exact match
    // may start a capture.
    for (const std::set<KeySymbol>& held : {std::set<KeySymbol>{ctrl, XK_R},
                                            {ctrl, shift},
                                            {shift, XK_R},
                                            {ctrl, shift, XK_Q},
                                            {ctrl, shift, XK_R, XK_KP_3}}) {
        // Clearing before each press makes press emit firstKeyPressed every round, so the watch is
        // woken for each set.
        keys.down.clear();
        // The 1 ms gap lets the watch see no key held before the next press.
        clock.advance(milliseconds(1));
        keys.press(held);
        clock.advance(milliseconds(50));
    }
    keys.down.clear();
    clock.advance(delay * 2);
    EXPECT_EQ(started.size(), 0);
    EXPECT_EQ(captured.size(), 0);
}

} // namespace
