// The capture sequence on its own, with stand-ins for the screen and the keyboard: what it asks
// of the window, when it takes the picture, and how the held key combination drives it.
#include "capture/capture_sequence.h"
#include "platform/key_watch.h"
#include "platform/screen_grabber.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

class CountingScreen final : public ScreenGrabber {
public:
    int grabs = 0;
    int freezesPrepared = 0;
    // Runs inside the grab, as events do while a desktop's screenshot service is awaited.
    std::function<void()> whileGrabbing;
    QImage grabScreen() override {
        if (whileGrabbing)
            whileGrabbing();
        return picture(Qt::red);
    }
    QImage grabActiveWindow() override { return picture(Qt::blue); }
    void prepareFreeze() override { ++freezesPrepared; }
    // No frozen screen: the region overlay cannot open, and the window must come back.
    FrozenScreen freezeScreen() override { return {}; }
    std::unique_ptr<ShownPicture> show(const QImage&) override { return nullptr; }

private:
    QImage picture(Qt::GlobalColor colour) {
        ++grabs;
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
};

class HeldKeys final : public KeyWatch {
public:
    std::set<int> down;
    bool isDown(int virtualKey) const override { return down.count(virtualKey) != 0; }
    bool anyDown() const override { return !down.empty(); }
    void press(std::set<int> keys) {
        const bool first = down.empty();
        down = std::move(keys);
        if (first)
            emit firstKeyPressed();
    }
};

constexpr int ctrl = 0x11, shift = 0x10;

class CaptureSequenceTest : public ::testing::Test {
protected:
    CountingScreen screen;
    HeldKeys keys;
    CaptureSequence sequence{screen, keys};
    QSignalSpy started{&sequence, &CaptureSequence::started};
    QSignalSpy captured{&sequence, &CaptureSequence::captured};
    QSignalSpy scans{&sequence, &CaptureSequence::scanRequested};
    QSignalSpy windowWanted{&sequence, &CaptureSequence::windowWanted};
};

TEST_F(CaptureSequenceTest, EachKindAsksWhatItNeedsAfterTheDelay) {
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
        for (QSignalSpy* spy : {&started, &captured, &scans, &windowWanted})
            spy->clear();
        screen.freezesPrepared = 0;
        sequence.setKind(c.kind);
        QElapsedTimer clock;
        clock.start();
        sequence.start();
        ASSERT_EQ(started.size(), 1);
        EXPECT_EQ(started.front().front().toBool(), c.hides) << int(c.kind);
        EXPECT_EQ(screen.freezesPrepared, c.preparedFreezes) << int(c.kind);
        ASSERT_TRUE(windowWanted.wait(5000)) << int(c.kind);
        // A coarse timer may fire up to 5 % early.
        EXPECT_GE(clock.elapsed(), CaptureSequence::delayMs * 95 / 100 - 1) << int(c.kind);
        EXPECT_EQ(scans.size(), c.scans) << int(c.kind);
        ASSERT_EQ(captured.size(), c.colour.isValid() ? 1 : 0) << int(c.kind);
        if (c.colour.isValid()) {
            EXPECT_EQ(captured.front().front().value<QImage>().pixelColor(0, 0), c.colour) << int(c.kind);
        }
    }
}

TEST_F(CaptureSequenceTest, EveryStartRestartsTheDelaySoOnePictureIsTaken) {
    sequence.start();
    QTest::qWait(CaptureSequence::delayMs / 2);
    sequence.start();
    QTest::qWait(CaptureSequence::delayMs / 2);
    sequence.start();
    ASSERT_TRUE(captured.wait(5000));
    EXPECT_EQ(started.size(), 3);
    EXPECT_EQ(captured.size(), 1);
    EXPECT_EQ(screen.grabs, 1);
}

TEST_F(CaptureSequenceTest, AStartWhileTheGrabWaitsIsPartOfThatCapture) {
    screen.whileGrabbing = [this] { sequence.start(); };
    sequence.start();
    ASSERT_TRUE(captured.wait(5000));
    screen.whileGrabbing = nullptr;
    EXPECT_EQ(started.size(), 1) << "a second start would clear the picture being taken";
    EXPECT_EQ(screen.grabs, 1);
    sequence.start();
    ASSERT_TRUE(captured.wait(5000)) << "the sequence must take the next capture";
    EXPECT_EQ(screen.grabs, 2);
}

TEST_F(CaptureSequenceTest, HeldCombinationCapturesOnceAfterRelease) {
    sequence.setCombination(KeyCombination::fromStored("1", "2", "17"));
    keys.press({ctrl, shift, 'R'});
    // While held, every poll restarts the capture: the window stays hidden, nothing is taken.
    ASSERT_TRUE(QTest::qWaitFor([this] { return started.size() > 10; }, 5000));
    QTest::qWait(CaptureSequence::delayMs * 2);
    EXPECT_EQ(captured.size(), 0);
    keys.down.clear();
    ASSERT_TRUE(captured.wait(5000));
    const auto starts = started.size();
    QTest::qWait(CaptureSequence::delayMs * 2);
    EXPECT_EQ(captured.size(), 1);
    EXPECT_EQ(started.size(), starts) << "the key watch must sleep once no key is down";
}

TEST_F(CaptureSequenceTest, OtherKeysNeverStartACapture) {
    sequence.setCombination(KeyCombination::fromStored("1", "2", "17"));
    for (const std::set<int>& held :
         {std::set<int>{ctrl, 'R'}, {ctrl, shift}, {shift, 'R'}, {ctrl, shift, 'Q'}}) {
        keys.down.clear();
        keys.press(held);
        QTest::qWait(50);
    }
    keys.down.clear();
    QTest::qWait(CaptureSequence::delayMs + 100);
    EXPECT_EQ(started.size(), 0);
    EXPECT_EQ(captured.size(), 0);
}

} // namespace
