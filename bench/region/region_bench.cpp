// The region capture's delay tick on the X server of the run: the time from the tick of the
// capture delay to the overlay's first paint reaching the server, beside the screen grab alone
// (which the tick does first) and beside a bare Qt window of the screen's size painting a picture of that
// size (the floor for showing any full-screen picture from Qt).
//
// usage: bench_region RUNS
#include "app/backends.h"
#include "app/main_window.h"
#include "capture/capture_sequence.h"
#include "capture/region_overlay.h"
#include "platform/backend_factories.h"
#include "platform/screen_grabber.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace glanzer;

namespace {

// Times from start() until a watched window's first paint is over and the server has its pixels.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && watched == m_startOn && !m_started) {
            m_started = true;
            m_clock.start();
        }
        if (event->type() == QEvent::Paint && m_doneNs < 0 && !m_seen && m_watch && m_watch(watched)) {
            m_seen = true;
            // Runs once the paint and its flush to the server are done.
            QTimer::singleShot(0, this, [this] {
                roundTrip();
                m_doneNs = m_clock.nsecsElapsed();
            });
        }
        return false;
    }

    // Times from `action`, or from the first timer event of `startOn` when given, to the first
    // paint of a window `watch` accepts; false when none came within ten seconds.
    bool measure(std::function<bool(QObject*)> watch, const std::function<void()>& action,
                 QObject* startOn = nullptr) {
        m_watch = std::move(watch);
        m_startOn = startOn;
        m_started = startOn == nullptr;
        m_seen = false;
        m_doneNs = -1;
        m_clock.start();
        action();
        QElapsedTimer limit;
        limit.start();
        while (m_doneNs < 0 && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return m_doneNs >= 0;
    }
    double ms() const { return double(m_doneNs) / 1e6; }

private:
    static void roundTrip() {
        auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11->connection();
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    std::function<bool(QObject*)> m_watch;
    QObject* m_startOn = nullptr;
    bool m_started = false;
    QElapsedTimer m_clock;
    bool m_seen = false;
    qint64 m_doneNs = -1;
};

// A borderless window showing a picture, with nothing else.
class BareWindow : public QWidget {
public:
    explicit BareWindow(QImage picture)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
        , m_picture(std::move(picture)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(QRect(QPoint(0, 0), m_picture.size()));
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(QPoint(0, 0), m_picture); }

private:
    QImage m_picture;
};

// The capture delay's timer. The sequence announces no tick of its own; its delay is the one
// single-shot timer of that length it owns.
QTimer* delayTimer(CaptureSequence& sequence) {
    for (QTimer* timer : sequence.findChildren<QTimer*>())
        if (timer->isSingleShot() && timer->interval() == CaptureSequence::delayMs)
            return timer;
    return nullptr;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    const std::unique_ptr<InstantScreenGrabber> grabber = makeX11ScreenGrabber();
    if (!grabber) {
        std::fputs("no X display\n", stderr);
        return 1;
    }
    MainWindow mainWindow(createBackends());
    mainWindow.load();
    auto* regionKind = mainWindow.findChild<QRadioButton*>(QStringLiteral("captureKindRegion"));
    QTimer* delay = delayTimer(mainWindow.captureSequence());
    if (regionKind == nullptr || delay == nullptr) {
        std::fputs("the main window lacks its region choice or its capture delay\n", stderr);
        return 1;
    }
    regionKind->setChecked(true);
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);

    // Each run times all three, so they see the same load; the first run only warms up.
    std::vector<double> grab, bare, tick;
    QSize size;
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        QImage picture = grabber->grabScreen();
        const double grabMs = double(clock.nsecsElapsed()) / 1e6;
        size = picture.size();

        BareWindow* window = nullptr;
        if (!firstPaint.measure([&window](QObject* o) { return o == window; },
                                [&] {
                                    window = new BareWindow(std::move(picture));
                                    window->show();
                                })) {
            std::fputs("the bare window was never painted\n", stderr);
            return 1;
        }
        const double bareMs = firstPaint.ms();
        delete window;
        settle();

        mainWindow.show();
        settle();
        // The capture command hides the window and arms the delay; its tick shows the overlay.
        if (!firstPaint.measure([](QObject* o) { return qobject_cast<RegionOverlay*>(o) != nullptr; },
                                [&mainWindow] { mainWindow.startCapture(); }, delay)) {
            std::fputs("the overlay was never painted\n", stderr);
            return 1;
        }
        if (i > 0) {
            grab.push_back(grabMs);
            bare.push_back(bareMs);
            tick.push_back(firstPaint.ms());
        }
        if (RegionOverlay* overlay = mainWindow.captureSequence().regionOverlay())
            overlay->close();
        settle();
    }

    const double t = median(tick), g = median(grab), b = median(bare);
    std::printf("screen %dx%d, medians of %d runs\n", size.width(), size.height(), runs);
    std::printf("tick to overlay first paint %7.1f ms   GrabScreen alone %7.1f ms   ratio %.2f\n", t, g,
                t / g);
    std::printf(
        "tick to overlay first paint %7.1f ms   grab + bare window's first paint %7.1f ms   ratio %.2f\n", t,
        g + b, t / (g + b));
    constexpr double frameMs = 1000.0 / 60;
    std::printf(
        "tick to overlay first paint %7.1f ms   one frame at 60 Hz %7.1f ms   %.2f frames (goal <= 0.75)\n",
        t, frameMs, t / frameMs);
    return 0;
}
