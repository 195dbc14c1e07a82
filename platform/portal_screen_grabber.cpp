#include "platform/backend_factories.h"
#include "platform/portal_screenshot.h"
#include "platform/screen_grabber.h"

#include <QGuiApplication>
#include <QScreen>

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

// The screen read through the desktop's Screenshot portal: no program sees other windows or
// the screen on Wayland, so the desktop takes the picture and hands over a file.
class PortalScreenGrabber final : public ScreenGrabber {
public:
    PortalScreenGrabber(QDBusConnection bus, std::chrono::milliseconds plainLimit,
                        std::chrono::milliseconds pickedLimit)
        : m_portal(std::move(bus))
        , m_plainLimit(plainLimit)
        , m_pickedLimit(pickedLimit) {}

    QImage grabScreen() override { return keep(wholeScreen()); }

    // No program knows where the others' windows are: the desktop's picker lets the user point
    // at one where it has one; a desktop that gives the whole screen or refuses gets it taken.
    QImage grabActiveWindow() override {
        PortalScreenshot::Outcome picked = m_portal.take(true, m_pickedLimit);
        switch (picked.report) {
        case GrabReport::Done:
            if (picked.picture.size() != desktopSize())
                return keep(std::move(picked));
            picked.report = GrabReport::WholeScreenInstead;
            return keep(std::move(picked));
        case GrabReport::Refused: {
            PortalScreenshot::Outcome whole = wholeScreen();
            if (whole.report == GrabReport::Done)
                whole.report = GrabReport::WholeScreenInstead;
            return keep(std::move(whole));
        }
        default:
            return keep(std::move(picked));
        }
    }

    void prepareFreeze() override {}
    FrozenScreen freezeScreen() override { return {primaryScreenPart(keep(wholeScreen())), nullptr}; }
    std::unique_ptr<ShownPicture> show(const QImage&) override { return nullptr; }
    GrabReport lastReport() const override { return m_report; }

private:
    PortalScreenshot::Outcome wholeScreen() {
        PortalScreenshot::Outcome outcome = m_portal.take(false, m_plainLimit);
        // A picture of another size is not this screen: the overlay and the crop would not match.
        if (outcome.report == GrabReport::Done && outcome.picture.size() != desktopSize())
            return {{}, GrabReport::WrongSize};
        return outcome;
    }

    QImage keep(PortalScreenshot::Outcome outcome) {
        m_report = outcome.report;
        return std::move(outcome.picture);
    }

    PortalScreenshot m_portal;
    std::chrono::milliseconds m_plainLimit;
    std::chrono::milliseconds m_pickedLimit;
    GrabReport m_report = GrabReport::Done;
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
