// The main window on a Wayland desktop takes the screen through the Screenshot portal, again and
// again with no delay: the time from the capture's start to the window back on screen with the
// picture in it. Prints the best of N runs in milliseconds.
#include "app/backends.h"
#include "app/main_window.h"
#include "capture/capture_sequence.h"
#include "viewer/current_capture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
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
    window.captureSequence().setDelay(0);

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
            if (window.currentCapture().isPresent() && window.windowHandle() != nullptr &&
                window.windowHandle()->isExposed())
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
    }
    std::printf("%lld\n", static_cast<long long>(best));
    return 0;
}
