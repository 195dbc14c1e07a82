#include "capture/capture_sequence.h"

#include "capture/capture_steps.h"
#include "capture/key_matcher.h"
#include "capture/region_overlay.h"
#include "platform/key_watch.h"
#include "platform/output_layout.h"
#include "platform/screen_grabber.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <optional>
#include <utility>

namespace glanzer {

CaptureSequence::CaptureSequence(ScreenGrabber& screen, KeyWatch& keys, QObject* parent)
    : CaptureSequence(screen, keys, CaptureClock::system(), parent) {}

CaptureSequence::CaptureSequence(ScreenGrabber& screen, KeyWatch& keys, CaptureClock& clock, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_keys(keys)
    , m_delay(clock.timer(*this, std::chrono::milliseconds(delayMs), false, [this] { delayOver(); }))
    // A combination held for a moment must be seen: the keys are read every millisecond.
    , m_keyPoll(clock.timer(*this, std::chrono::milliseconds(1), true, [this] { keyTick(); })) {
    connect(&m_keys, &KeyWatch::firstKeyPressed, this, [this] { m_keyPoll->start(); });
    if (m_keys.anyDown())
        m_keyPoll->start();
}

CaptureSequence::~CaptureSequence() {
    for (const QPointer<RegionOverlay>& overlay : std::as_const(m_overlays))
        delete overlay;
}

void CaptureSequence::setDelay(int milliseconds) {
    m_delay->setInterval(std::chrono::milliseconds(milliseconds));
}

RegionOverlay* CaptureSequence::regionOverlay() const {
    const QList<RegionOverlay*> overlays = regionOverlays();
    return overlays.isEmpty() ? nullptr : overlays.first();
}

QList<RegionOverlay*> CaptureSequence::regionOverlays() const {
    QList<RegionOverlay*> overlays;
    for (const QPointer<RegionOverlay>& overlay : m_overlays)
        if (overlay)
            overlays.append(overlay);
    return overlays;
}

void CaptureSequence::start() {
    const CaptureSteps::Start step = CaptureSteps::onStart(m_kind, m_grabUnderWay);
    if (step.ignore)
        return;
    emit started(step.hideWindow);
    if (step.prepareFreeze)
        m_screen.prepareFreeze();
    m_delay->start();
}

void CaptureSequence::delayOver() {
    const CaptureSteps::DelayOver step = CaptureSteps::onDelayOver(m_kind);
    switch (step.take) {
    case CaptureSteps::Take::Screen:
        grab(GrabTarget::Screen, &CaptureSequence::deliver, step.showWindow);
        break;
    case CaptureSteps::Take::ActiveWindow:
        // Our window is hidden: the active one is the one the user was working in.
        grab(GrabTarget::ActiveWindow, &CaptureSequence::deliver, step.showWindow);
        break;
    case CaptureSteps::Take::RegionOverlay:
        // Held keys re-arm the capture while the overlay is open; a second overlay would lie
        // unseen under the first, so the one on screen stays the only one.
        if (RegionOverlay* shown = regionOverlay(); shown != nullptr && shown->isVisible())
            for (RegionOverlay* overlay : regionOverlays())
                overlay->raise();
        else
            grab(GrabTarget::FrozenScreen, &CaptureSequence::showRegionOverlay, step.showWindow);
        break;
    case CaptureSteps::Take::ScannerPage:
        emit scanRequested();
        if (step.showWindow)
            emit windowWanted();
        break;
    }
}

void CaptureSequence::grab(GrabTarget target, void (CaptureSequence::*then)(Grabbed), bool showWindow) {
    m_grabUnderWay = true;
    m_screen.grab(target, this, [this, then, showWindow](Grabbed grabbed) {
        m_grabUnderWay = false;
        (this->*then)(std::move(grabbed));
        // The window stays out of the picture until the desktop has taken it.
        if (showWindow)
            emit windowWanted();
    });
}

void CaptureSequence::deliver(Grabbed grabbed) {
    switch (grabbed.report) {
    case GrabReport::Done:
        emit captured(grabbed.picture);
        break;
    case GrabReport::WholeScreenInstead:
        emit tookWholeScreen();
        emit captured(grabbed.picture);
        break;
    default:
        emit failed(grabbed.report);
        break;
    }
}

void CaptureSequence::keyTick() {
    const KeyMatcher::HeldKeys held{m_keys.modifiers(),
                                    [this](KeySymbol symbol) { return m_keys.isDown(symbol); }};
    const CaptureSteps::KeyTick step = CaptureSteps::onKeyTick(held, m_keys.anyDown(), m_combination);
    if (step.startCapture)
        start();
    if (step.stopWatching)
        m_keyPoll->stop();
}

void CaptureSequence::showRegionOverlay(Grabbed frozen) {
    if (frozen.report != GrabReport::Done)
        emit failed(frozen.report);
    if (frozen.picture.isNull() && !frozen.shown) {
        // Nothing to select from: bring the window back rather than leave the program unseen.
        emit windowWanted();
        return;
    }
    closeOverlays();
    const bool wayland = QGuiApplication::platformName().startsWith(u"wayland");
    // On X11 the picture is the root window, in device pixels.
    const QList<OutputPlace> outputs = wayland ? currentOutputs() : currentOutputsInRootPixels();
    const QSize size = frozen.picture.isNull() ? frozen.shown->size() : frozen.picture.size();
    const std::optional<QList<QRect>> parts = pictureParts(outputs, size);
    bool perOutput = parts && outputs.size() >= 2;
    // Each output's overlay shows its own part, so a picture the display server holds is read
    // back first; should that fail, one overlay shows it all.
    if (perOutput && frozen.picture.isNull()) {
        frozen.picture = frozen.shown->read();
        perOutput = !frozen.picture.isNull();
    }
    if (!wayland && !perOutput) {
        // Placed at the root's corner, one window covers the screen.
        RegionOverlay* overlay = addOverlay({std::move(frozen.picture), std::move(frozen.shown)});
        if (parts)
            overlay->setOutputs(*parts);
    } else if (!perOutput) {
        if (!parts)
            emit notice(GrabReport::PictureFitsNoOutputs);
        QScreen* primary = QGuiApplication::primaryScreen();
        const QSize logical = primary->geometry().size();
        // The whole picture within the output, each of its pixels on as many device pixels as
        // the output's scale allows.
        const qreal scale = std::max(qreal(frozen.picture.width()) / logical.width(),
                                     qreal(frozen.picture.height()) / logical.height());
        addOverlay({std::move(frozen.picture), nullptr})->placeOn(primary, scale);
    } else {
        // One overlay per output over its own part of the picture, which the display server
        // shows itself where it can (X11).
        const QImage picture = std::move(frozen.picture);
        frozen.shown.reset();
        for (qsizetype i = outputs.size() - 1; i >= 0; --i) {
            const QRect part = parts->at(i);
            if (part.isEmpty() || outputs[i].screen == nullptr)
                continue;
            QImage piece = picture.copy(part);
            std::unique_ptr<ShownPicture> shown = wayland ? nullptr : m_screen.show(piece);
            const qreal scale = wayland ? qreal(part.width()) / outputs[i].logical.width()
                                        : outputs[i].screen->devicePixelRatio();
            RegionOverlay* overlay = addOverlay({std::move(piece), std::move(shown)});
            overlay->placeOn(outputs[i].screen, scale);
            // A drag stays on the output where it starts.
            overlay->setOutputs({QRect(QPoint(0, 0), part.size())});
        }
    }
    for (auto added : {&QGuiApplication::screenAdded, &QGuiApplication::screenRemoved})
        m_outputWatch.append(connect(qApp, added, this, &CaptureSequence::outputsChanged));
    // The last overlay shown takes the keyboard: on X11, the one under the pointer; on Wayland,
    // where the pointer cannot be read, the primary output's.
    QList<RegionOverlay*> shown = regionOverlays();
    if (!wayland)
        if (QScreen* underPointer = QGuiApplication::screenAt(QCursor::pos()))
            std::stable_partition(shown.begin(), shown.end(), [underPointer](const RegionOverlay* o) {
                return o->screen() != underPointer;
            });
    for (RegionOverlay* overlay : shown)
        overlay->showOverScreen();
}

RegionOverlay* CaptureSequence::addOverlay(FrozenScreen frozen) {
    auto* overlay = new RegionOverlay(std::move(frozen));
    m_overlays.append(overlay);
    overlay->setClipboardUse(m_regionClipboardUse);
    connect(overlay, &RegionOverlay::cropped, this, [this, overlay](const QImage& crop) {
        closeOverlays(overlay);
        emit captured(crop);
        // Before the overlay closes, so the program is never left without a window.
        emit windowWanted();
    });
    connect(overlay, &RegionOverlay::cancelled, this, [this, overlay] {
        closeOverlays(overlay);
        emit cancelled();
        emit windowWanted();
    });
    return overlay;
}

void CaptureSequence::closeOverlays(const RegionOverlay* kept) {
    for (const QMetaObject::Connection& watch : std::as_const(m_outputWatch))
        disconnect(watch);
    m_outputWatch.clear();
    for (const QPointer<RegionOverlay>& overlay : std::as_const(m_overlays))
        if (overlay && overlay != kept) {
            overlay->disconnect(this);
            overlay->close();
        }
    m_overlays.removeIf([kept](const QPointer<RegionOverlay>& overlay) { return overlay != kept; });
}

void CaptureSequence::outputsChanged() {
    if (regionOverlays().isEmpty())
        return;
    closeOverlays();
    emit failed(GrabReport::OutputsChanged);
    emit windowWanted();
}

} // namespace glanzer
