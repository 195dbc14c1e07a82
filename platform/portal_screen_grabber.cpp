#include "platform/backend_factories.h"
#include "platform/output_layout.h"
#include "platform/portal_screenshot.h"
#include "platform/screen_grabber.h"

#include <functional>
#include <utility>

namespace glanzer {

namespace {

// Whether `picture` is the whole desktop: the portal composes it over every output's logical
// place, at a scale of its own (the native one of a fractionally scaled output, where the
// toolkit may know only the next whole number).
bool isWholeDesktop(QSize picture) {
    return pictureParts(currentOutputs(), picture).has_value();
}

using Outcome = PortalScreenshot::Outcome;
using Then = std::function<void(Outcome)>;

// Asks the portal once; `then` gets the outcome unless `receiver` is gone first, which abandons
// the request with it.
void ask(const QDBusConnection& bus, bool interactive, std::chrono::milliseconds limit, QObject* receiver,
         Then then) {
    auto* request = new PortalScreenshot(bus, receiver);
    QObject::connect(request, &PortalScreenshot::finished, request,
                     [request, then = std::move(then)](const Outcome& outcome) {
                         request->deleteLater();
                         then(outcome);
                     });
    request->start(interactive, limit);
}

// A picture of another size is not this screen: the overlay and the crop would not match.
Outcome checkedWholeScreen(Outcome outcome) {
    if (outcome.report == GrabReport::Done && !isWholeDesktop(outcome.picture.size()))
        return {{}, GrabReport::WrongSize};
    return outcome;
}

Grabbed grabbed(Outcome outcome) {
    return {std::move(outcome.picture), nullptr, outcome.report};
}

// The screen read through the desktop's Screenshot portal: no program sees other windows or
// the screen on Wayland, so the desktop takes the picture and hands over a file.
class PortalScreenGrabber final : public ScreenGrabber {
public:
    PortalScreenGrabber(QDBusConnection bus, std::chrono::milliseconds plainLimit,
                        std::chrono::milliseconds pickedLimit)
        : m_bus(std::move(bus))
        , m_plainLimit(plainLimit)
        , m_pickedLimit(pickedLimit) {}

    void grab(GrabTarget target, QObject* receiver, Done done) override {
        switch (target) {
        case GrabTarget::Screen:
            wholeScreen(receiver,
                        [done = std::move(done)](Outcome whole) { done(grabbed(std::move(whole))); });
            return;
        case GrabTarget::FrozenScreen:
            // Cut per output by the overlay, which also tells a picture that fits no layout.
            ask(m_bus, false, m_plainLimit, receiver,
                [done = std::move(done)](Outcome whole) { done(grabbed(std::move(whole))); });
            return;
        case GrabTarget::ActiveWindow:
            activeWindow(receiver, std::move(done));
            return;
        }
    }

    void prepareFreeze() override {}
    std::unique_ptr<ShownPicture> show(const QImage&) override { return nullptr; }

private:
    void wholeScreen(QObject* receiver, Then then) const {
        ask(m_bus, false, m_plainLimit, receiver,
            [then = std::move(then)](Outcome outcome) { then(checkedWholeScreen(std::move(outcome))); });
    }

    // No program knows where the others' windows are: the desktop's picker lets the user point
    // at one where it has one; a desktop that gives the whole screen or refuses gets it taken.
    void activeWindow(QObject* receiver, Done done) const {
        ask(m_bus, true, m_pickedLimit, receiver,
            [bus = m_bus, limit = m_plainLimit, receiver, done = std::move(done)](Outcome picked) {
                switch (picked.report) {
                case GrabReport::Done:
                    if (isWholeDesktop(picked.picture.size()))
                        picked.report = GrabReport::WholeScreenInstead;
                    done(grabbed(std::move(picked)));
                    return;
                case GrabReport::Refused:
                    ask(bus, false, limit, receiver, [done](Outcome whole) {
                        whole = checkedWholeScreen(std::move(whole));
                        if (whole.report == GrabReport::Done)
                            whole.report = GrabReport::WholeScreenInstead;
                        done(grabbed(std::move(whole)));
                    });
                    return;
                default:
                    done(grabbed(std::move(picked)));
                    return;
                }
            });
    }

    QDBusConnection m_bus;
    std::chrono::milliseconds m_plainLimit;
    std::chrono::milliseconds m_pickedLimit;
};

} // namespace

std::unique_ptr<ScreenGrabber> makePortalScreenGrabber(QDBusConnection bus,
                                                       std::chrono::milliseconds plainLimit,
                                                       std::chrono::milliseconds pickedLimit) {
    return std::make_unique<PortalScreenGrabber>(std::move(bus), plainLimit, pickedLimit);
}

std::unique_ptr<ScreenGrabber> makePortalScreenGrabber() {
    return makePortalScreenGrabber(QDBusConnection::sessionBus(), PortalScreenshot::plainLimit,
                                   PortalScreenshot::pickedLimit);
}

} // namespace glanzer
