#include "platform/backend_factories.h"
#include "platform/screen_grabber.h"

namespace glanzer {

namespace {

// A desktop whose screen cannot be read: every picture is null, nothing can be shown.
class NullScreenGrabber final : public InstantScreenGrabber {
public:
    QImage grabScreen() override { return {}; }
    QImage grabActiveWindow() override { return {}; }
    void prepareFreeze() override {}
    FrozenScreen freezeScreen() override { return {}; }
    std::unique_ptr<ShownPicture> show(const QImage&) override { return nullptr; }
};

} // namespace

std::unique_ptr<InstantScreenGrabber> makeNullScreenGrabber() {
    return std::make_unique<NullScreenGrabber>();
}

} // namespace glanzer
