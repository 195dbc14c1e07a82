// The one place that picks the backends: X11 on the X display, Null when told to.
#include "app/backends.h"
#include "platform/key_watch.h"
#include "platform/screen_grabber.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

TEST(Backends, X11OnTheDisplayAndNullWhenForced) {
    const struct {
        const char* forced;
        bool grabs;
    } cases[] = {{"", true}, {"x11", true}, {"null", false}};
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    for (const auto& c : cases) {
        qputenv("GLANZER_BACKENDS", c.forced);
        const Backends backends = createBackends();
        ASSERT_TRUE(backends.screen && backends.keys && backends.desktop) << c.forced;
        QImage picture;
        // Read at once on an X display, where nothing else is asked.
        backends.screen->grab(GrabTarget::Screen, nullptr,
                              [&picture](Grabbed grabbed) { picture = grabbed.picture; });
        // The Null set reaches no scanner.
        EXPECT_EQ(backends.scannerWorker.isEmpty(), !c.grabs) << c.forced;
        EXPECT_EQ(!picture.isNull(), c.grabs) << c.forced;
        if (c.grabs) {
            EXPECT_EQ(picture.size(), screen) << c.forced;
        }
        EXPECT_FALSE(backends.keys->anyDown()) << c.forced;
    }
    qunsetenv("GLANZER_BACKENDS");
}

} // namespace
