// The backends for a desktop that cannot be read, and the X11 ones off an X display.
#include "platform/backend_factories.h"
#include "platform/key_watch.h"
#include "platform/screen_grabber.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

TEST(NullBackends, ScreenGrabberGivesNoPictureAndShowsNothing) {
    const std::unique_ptr<InstantScreenGrabber> grabber = makeNullScreenGrabber();
    ASSERT_NE(grabber, nullptr);
    EXPECT_TRUE(grabber->grabScreen().isNull());
    EXPECT_TRUE(grabber->grabActiveWindow().isNull());
    grabber->prepareFreeze();
    const FrozenScreen frozen = grabber->freezeScreen();
    EXPECT_TRUE(frozen.picture.isNull());
    EXPECT_EQ(frozen.shown, nullptr);
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    EXPECT_EQ(grabber->show(picture), nullptr);
}

TEST(NullBackends, KeyWatchSeesNoKeyDown) {
    const std::unique_ptr<KeyWatch> keys = makeNullKeyWatch();
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(keys->anyDown());
    EXPECT_EQ(keys->modifiers(), Qt::KeyboardModifiers());
    for (const KeySymbol symbol : {KeySymbol(0), KeySymbol('A'), KeySymbol(0xffe3), KeySymbol(0xffffff)})
        EXPECT_FALSE(keys->isDown(symbol)) << symbol;
}

// These tests run without a display: the X11 backends have no connection to work on.
TEST(X11Backends, AreNoneWithoutAnXConnection) {
    EXPECT_EQ(makeX11ScreenGrabber(), nullptr);
    EXPECT_EQ(makeX11KeyWatch(), nullptr);
}

} // namespace
