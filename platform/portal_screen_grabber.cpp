#include "platform/backend_factories.h"
#include "platform/portal_screenshot.h"
#include "platform/screen_grabber.h"

#include <QGuiApplication>
#include <QScreen>

#include <functional>
#include <utility>

namespace glanzer {

namespace {

// Where a screen lies on the desktop, in device pixels.
QRect deviceArea(const QScreen& screen) {
    const QRect geometry = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    return {QPoint(qRound(geometry.x() * ratio), qRound(geometry.y() * ratio)),
            QSize(qRound(geometry.width() * ratio), qRound(geometry.height() * ratio))};
}

QRect desktopArea() {
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop |= deviceArea(*screen);
    return desktop;
}

// The desktop's size in device pixels: the pictures the portal gives cover all of it.
QSize desktopSize() {
    return desktopArea().size();
}

// The part of the desktop's picture the region overlay shows: it goes full screen on the
// primary screen, and shows that screen's own part so that the crop is what the user sees.
QImage primaryScreenPart(const QImage& desktop) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (desktop.isNull() || primary == nullptr || QGuiApplication::screens().size() < 2)
        return desktop;
    return desktop.copy(deviceArea(*primary).translated(-desktopArea().topLeft()));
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
    if (outcome.report == GrabReport::Done && outcome.picture.size() != desktopSize())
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
            wholeScreen(receiver, [done = std::move(done)](Outcome whole) {
                whole.picture = primaryScreenPart(whole.picture);
                done(grabbed(std::move(whole)));
            });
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
                    if (picked.picture.size() == desktopSize())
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
