// Time from the delay tick of a whole-screen capture to the picture painted in the viewer,
// beside the bare MIT-SHM grab-and-copy of the same screen; and with a delay of 3 s set in the
// window, the time from the click on the camera button to the picture taken.
#include "app/backends.h"
#include "app/main_window.h"
#include "bench/capture/shm_floor.h"
#include "capture/capture_sequence.h"
#include "viewer/picture_box.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace glanzer;

namespace {

// The capture delay's timer. The sequence announces no tick of its own; its delay is the one
// single-shot timer of that length it owns.
QTimer* delayTimer(CaptureSequence& sequence) {
    for (QTimer* timer : sequence.findChildren<QTimer*>())
        if (timer->isSingleShot() && timer->interval() == CaptureSequence::delayMs)
            return timer;
    return nullptr;
}

// Notes when the delay tick starts and when the viewer has painted the new picture.
class Probe : public QObject {
public:
    Probe(QTimer& delay, PictureBox& picture)
        : m_delay(delay)
        , m_picture(picture) {
        delay.installEventFilter(this);
        picture.installEventFilter(this);
    }
    std::vector<double> times;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_delay && event->type() == QEvent::Timer) {
            m_clock.start();
            m_waiting = true;
        } else if (watched == &m_picture && event->type() == QEvent::Paint && m_waiting &&
                   !m_picture.picture().isNull()) {
            m_waiting = false;
            // Posted now, run once this paint is over.
            QTimer::singleShot(0, this, [this] { times.push_back(m_clock.nsecsElapsed() / 1e6); });
        }
        return false;
    }

private:
    QTimer& m_delay;
    PictureBox& m_picture;
    QElapsedTimer m_clock;
    bool m_waiting = false;
};

// Runs events until `done` holds; false after `ms` milliseconds. It sleeps between events: a
// loop that polls would take from the X server and the window manager the processor time the
// figure waits on.
template <typename Predicate> bool waitFor(Predicate done, int ms) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(50);
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    MainWindow window(createBackends());
    window.load();
    window.show();
    if (!waitFor([&] { return window.windowHandle()->isExposed(); }, 10000))
        return 1;
    // The viewer tab, where the picture shows.
    auto* tabs = window.findChild<QTabBar*>(QStringLiteral("tabs"));
    auto* picture = window.findChild<PictureBox*>(QStringLiteral("viewerPicture"));
    QTimer* delay = delayTimer(window.captureSequence());
    if (tabs == nullptr || picture == nullptr || delay == nullptr) {
        std::fputs("the main window lacks its tabs, its viewer or its capture delay\n", stderr);
        return 1;
    }
    const QPointF onViewerTab = tabs->tabRect(1).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, onViewerTab, tabs->mapToGlobal(onViewerTab), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tabs, &click);
    }
    if (!picture->isVisible()) {
        std::fputs("the viewer tab did not show\n", stderr);
        return 1;
    }

    Probe probe(*delay, *picture);
    constexpr int runs = 7;
    for (int i = 0; i < runs; ++i) {
        const size_t before = probe.times.size();
        window.startCapture();
        if (!waitFor([&] { return probe.times.size() > before; }, 10000)) {
            std::fputs("the picture was never shown\n", stderr);
            return 1;
        }
    }

    ShmFloor floor;
    std::vector<double> floorTimes;
    for (int i = 0; floor.valid() && i < 15; ++i) {
        QElapsedTimer clock;
        clock.start();
        floor.grabAndCopy();
        floorTimes.push_back(clock.nsecsElapsed() / 1e6);
    }
    const QSize size = QGuiApplication::primaryScreen()->size();
    const double tick = median(probe.times);
    const double anchor = median(floorTimes);
    std::printf(
        "tick to picture shown, %dx%d: %.2f ms (median of %d); anchor, bare SHM grab + copy: %.2f ms; "
        "ratio %.2f\n",
        size.width(), size.height(), tick, runs, anchor, anchor > 0 ? tick / anchor : 0.0);

    // The click on the camera button, with 3 s in the delay field: the picture is taken after the
    // delay plus the half second the window needs to get out of the way.
    auto* delayField = window.findChild<QSpinBox*>(QStringLiteral("captureDelayField"));
    auto* toolbar = window.findChild<QToolBar*>(QStringLiteral("toolbar"));
    auto* cameraAction = window.findChild<QAction*>(QStringLiteral("captureButton"));
    auto* camera = toolbar != nullptr && cameraAction != nullptr
                       ? qobject_cast<QToolButton*>(toolbar->widgetForAction(cameraAction))
                       : nullptr;
    if (delayField == nullptr || camera == nullptr) {
        std::fputs("the main window lacks its delay field or its camera button\n", stderr);
        return 1;
    }
    delayField->setValue(3);
    QElapsedTimer sinceClick;
    std::vector<double> delayed;
    QObject::connect(&window.captureSequence(), &CaptureSequence::captured, &window,
                     [&] { delayed.push_back(sinceClick.nsecsElapsed() / 1e6); });
    for (int i = 0; i < 3; ++i) {
        const size_t before = delayed.size();
        waitFor([&] { return window.isVisible() && camera->isVisible(); }, 10000);
        sinceClick.start();
        camera->click();
        if (!waitFor([&] { return delayed.size() > before; }, 10000)) {
            std::fputs("the delayed picture was never taken\n", stderr);
            return 1;
        }
    }
    delayField->setValue(0);
    const auto [fewest, most] = std::minmax_element(delayed.begin(), delayed.end());
    std::printf("3 s delay set in the window, click to picture taken: %.0f to %.0f ms over %zu runs "
                "(goal: between 3500 and 4000 ms)\n",
                *fewest, *most, delayed.size());
    return 0;
}
