#include "capture/capture_sequence.h"

#include "capture/capture_steps.h"
#include "capture/key_matcher.h"
#include "capture/region_overlay.h"
#include "platform/key_watch.h"
#include "platform/screen_grabber.h"

#include <QTimer>

#include <utility>

CaptureSequence::CaptureSequence(ScreenGrabber& screen, KeyWatch& keys, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_keys(keys)
    , m_delay(new QTimer(this))
    , m_keyPoll(new QTimer(this)) {
    m_delay->setSingleShot(true);
    m_delay->setInterval(delayMs);
    connect(m_delay, &QTimer::timeout, this, &CaptureSequence::delayOver);

    // A combination held for a moment must be seen: the keys are read every millisecond.
    m_keyPoll->setTimerType(Qt::PreciseTimer);
    m_keyPoll->setInterval(1);
    connect(m_keyPoll, &QTimer::timeout, this, &CaptureSequence::keyTick);
    connect(&m_keys, &KeyWatch::firstKeyPressed, m_keyPoll, qOverload<>(&QTimer::start));
    if (m_keys.anyDown())
        m_keyPoll->start();
}

CaptureSequence::~CaptureSequence() {
    delete m_overlay;
}

void CaptureSequence::setDelay(int milliseconds) {
    m_delay->setInterval(milliseconds);
}

RegionOverlay* CaptureSequence::regionOverlay() const {
    return m_overlay;
}

void CaptureSequence::start() {
    if (m_grabbing)
        return;
    const CaptureSteps::Start step = CaptureSteps::onStart(m_kind);
    emit started(step.hideWindow);
    if (step.prepareFreeze)
        m_screen.prepareFreeze();
    m_delay->start();
}

void CaptureSequence::delayOver() {
    const CaptureSteps::DelayOver step = CaptureSteps::onDelayOver(m_kind);
    switch (step.take) {
    case CaptureSteps::Take::Screen:
        deliver(grab([this] { return m_screen.grabScreen(); }));
        break;
    case CaptureSteps::Take::ActiveWindow:
        // Our window is hidden: the active one is the one the user was working in.
        deliver(grab([this] { return m_screen.grabActiveWindow(); }));
        break;
    case CaptureSteps::Take::RegionOverlay:
        showRegionOverlay();
        break;
    case CaptureSteps::Take::ScannerPage:
        emit scanRequested();
        break;
    }
    if (step.showWindow)
        emit windowWanted();
}

void CaptureSequence::deliver(const QImage& picture) {
    switch (const GrabReport report = m_screen.lastReport()) {
    case GrabReport::Done:
        emit captured(picture);
        break;
    case GrabReport::WholeScreenInstead:
        emit tookWholeScreen();
        emit captured(picture);
        break;
    default:
        emit failed(report);
        break;
    }
}

void CaptureSequence::keyTick() {
    const KeyMatcher::HeldKeys held =
        KeyMatcher::heldKeys([this](int virtualKey) { return m_keys.isDown(virtualKey); });
    const CaptureSteps::KeyTick step = CaptureSteps::onKeyTick(held, m_keys.anyDown(), m_combination);
    if (step.startCapture)
        start();
    if (step.stopWatching)
        m_keyPoll->stop();
}

void CaptureSequence::showRegionOverlay() {
    // Held keys re-arm the capture while the overlay is open; a second overlay would lie unseen
    // under the first, so the one on screen stays the only one.
    if (m_overlay && m_overlay->isVisible()) {
        m_overlay->raise();
        return;
    }
    FrozenScreen frozen = grab([this] { return m_screen.freezeScreen(); });
    if (const GrabReport report = m_screen.lastReport(); report != GrabReport::Done)
        emit failed(report);
    if (frozen.picture.isNull()) {
        // Nothing to select from: bring the window back rather than leave the program unseen.
        emit windowWanted();
        return;
    }
    m_overlay = new RegionOverlay(std::move(frozen));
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
