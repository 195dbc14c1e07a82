// The main window on a Wayland desktop takes the screen through the Screenshot portal, again and
// again with no delay: the time from the capture's start to the window back on screen with the
// picture in it. Prints the best of N runs in milliseconds. With `region`: from the capture's
// start (the click, its delay included) to the region overlays shown, which Escape then closes;
// with `region-now`, the same with no delay, from the tick that asks for the picture.
//
// usage: bench_portal_tick RUNS [region | region-now]
#include "app/backends.h"
#include "app/main_window.h"
#include "capture/capture_sequence.h"
#include "capture/region_overlay.h"
#include "viewer/current_capture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace glanzer;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    MainWindow window(createBackends());
    window.load();
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const bool now = argc > 2 && std::strcmp(argv[2], "region-now") == 0;
    const bool region = now || (argc > 2 && std::strcmp(argv[2], "region") == 0);
    CaptureSequence& sequence = window.captureSequence();
    if (region) {
        auto* kind = window.findChild<QRadioButton*>(QStringLiteral("captureKindRegion"));
        if (kind == nullptr)
            return 1;
        kind->setChecked(true);
    }
    if (!region || now)
        sequence.setDelay(0);
    const auto shown = [&] {
        if (!region)
            return window.currentCapture().isPresent() && window.windowHandle() != nullptr &&
                   window.windowHandle()->isExposed();
        const QList<RegionOverlay*> overlays = sequence.regionOverlays();
        return !overlays.isEmpty() && std::all_of(overlays.begin(), overlays.end(), [](RegionOverlay* o) {
            return o->windowHandle() != nullptr && o->windowHandle()->isExposed();
        });
    };

    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        window.startCapture();
        // Looked at every millisecond rather than with QTest::qWaitFor, which sleeps 10 ms between
        // looks and would add up to that much to each run.
        QEventLoop loop;
        QTimer look;
        look.setTimerType(Qt::PreciseTimer);
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (shown())
                loop.quit();
        });
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(1); });
        look.start(1);
        deadline.start(30000);
        if (loop.exec() != 0) {
            std::fputs("no picture shown\n", stderr);
            return 1;
        }
        best = std::min(best, clock.elapsed());
        if (region) {
            QTest::keyClick(sequence.regionOverlay(), Qt::Key_Escape);
            if (!QTest::qWaitFor(
                    [&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); },
                    30000))
                return 1;
        }
    }
    std::printf("%lld\n", static_cast<long long>(best));
    return 0;
}
