#pragma once

#include "capture/capture_clock.h"
#include "capture/capture_kind.h"
#include "capture/key_combination.h"
#include "capture/region_overlay.h"
#include "platform/screen_grabber.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace glanzer {

class KeyWatch;

// From the command to the picture: the main window hides, and a short delay later, once it
// is off the screen, the picture is taken (or the region overlay shows, or the scanner is
// asked for a page). The key combination, held anywhere on the desktop, starts it too.
//
// It needs no main window: whoever shows one follows the signals.
class CaptureSequence : public QObject {
    Q_OBJECT
public:
    // How long the window is out of the way before the picture is taken, unless set otherwise.
    static constexpr int delayMs = 500;

    CaptureSequence(ScreenGrabber& screen, KeyWatch& keys, QObject* parent = nullptr);
    // Waits on `clock`'s timers rather than the system's.
    CaptureSequence(ScreenGrabber& screen, KeyWatch& keys, CaptureClock& clock, QObject* parent = nullptr);
    ~CaptureSequence() override;

    CaptureKind kind() const { return m_kind; }
    void setKind(CaptureKind kind) { m_kind = kind; }

    // From the next start on; a one-off capture with no window to hide waits only as asked.
    void setDelay(int milliseconds);

    // Whether a region goes to the clipboard as well (it does unless told otherwise).
    void setRegionClipboardUse(RegionOverlay::Clipboard use) { m_regionClipboardUse = use; }

    const KeyCombination& combination() const { return m_combination; }
    void setCombination(const KeyCombination& combination) { m_combination = combination; }

    // Starts a capture of the current kind. Each call restarts the delay, so holding the key
    // combination keeps the window hidden until the keys are released. A start that arrives
    // while a grab waits for the desktop's answer is ignored: that grab is this capture.
    void start();

    // The region overlay while it shows (the primary output's where there is one per output);
    // null otherwise.
    RegionOverlay* regionOverlay() const;
    // Every region overlay while they show: one per output (monitor), or one over the whole
    // screen when there is a single output or the picture fits no layout of them.
    QList<RegionOverlay*> regionOverlays() const;

signals:
    // A capture starts: the previous picture is gone; `hideWindow` asks the main window to
    // get out of the picture.
    void started(bool hideWindow);
    // The picture of a screen, window or region capture; null when it could not be read.
    void captured(const QImage& picture);
    // The screen could not be read for the reason given: there is no picture.
    void failed(GrabReport why);
    // Something the user should know while the capture goes on (the region overlay shows the
    // whole picture on one output because it fits none of their layouts).
    void notice(GrabReport what);
    // The whole screen was taken where the active window was asked for (the desktop gave no
    // window); `captured` follows with it.
    void tookWholeScreen();
    // Escape closed the region overlay: there is no picture.
    void cancelled();
    // The delay is over for a scanner capture: the owner acquires a page.
    void scanRequested();
    // The main window may come back.
    void windowWanted();

private:
    void delayOver();
    void keyTick();
    void showRegionOverlay(Grabbed frozen);
    RegionOverlay* addOverlay(FrozenScreen frozen);
    // Closes every overlay but `kept` without a word from them, and stops watching the outputs.
    void closeOverlays(const RegionOverlay* kept = nullptr);
    // Outputs came or went while the overlay showed: what it shows is no longer the desktop.
    void outputsChanged();
    // Asks the screen for `target`; `then` gets the outcome, at once or once the desktop answers,
    // and the window is wanted back after it when `showWindow`.
    void grab(GrabTarget target, void (CaptureSequence::*then)(Grabbed), bool showWindow);
    // Hands over a grab just made, or says why there is none.
    void deliver(Grabbed grabbed);

    ScreenGrabber& m_screen;
    KeyWatch& m_keys;
    CaptureKind m_kind = CaptureKind::Screen;
    KeyCombination m_combination;
    std::unique_ptr<CaptureClock::Timer> m_delay;
    // Runs only while a key is down anywhere: an idle program then costs nothing.
    std::unique_ptr<CaptureClock::Timer> m_keyPoll;
    QList<QPointer<RegionOverlay>> m_overlays;
    QList<QMetaObject::Connection> m_outputWatch;
    RegionOverlay::Clipboard m_regionClipboardUse = RegionOverlay::Clipboard::Fill;
    // From asking the screen for a picture to its answer.
    bool m_grabUnderWay = false;
};

} // namespace glanzer
