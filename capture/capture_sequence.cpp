#include "capture/capture_sequence.h"

#include "capture/capture_steps.h"
#include "capture/key_matcher.h"
#include "capture/region_overlay.h"
#include "platform/key_watch.h"
#include "platform/screen_grabber.h"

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
    delete m_overlay;
}

void CaptureSequence::setDelay(int milliseconds) {
    m_delay->setInterval(std::chrono::milliseconds(milliseconds));
}

RegionOverlay* CaptureSequence::regionOverlay() const {
    return m_overlay;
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
        if (m_overlay && m_overlay->isVisible())
            m_overlay->raise();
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
    if (frozen.picture.isNull()) {
        // Nothing to select from: bring the window back rather than leave the program unseen.
        emit windowWanted();
        return;
    }
    m_overlay = new RegionOverlay({std::move(frozen.picture), std::move(frozen.shown)});
    m_overlay->setClipboardUse(m_regionClipboardUse);
    connect(m_overlay, &RegionOverlay::cropped, this, [this](const QImage& crop) {
        emit captured(crop);
        // Before the overlay closes, so the program is never left without a window.
        emit windowWanted();
    });
    connect(m_overlay, &RegionOverlay::cancelled, this, [this] {
        emit cancelled();
        emit windowWanted();
    });
    m_overlay->showOverScreen();
}

} // namespace glanzer
