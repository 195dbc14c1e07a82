// Time from the delay tick of a whole-screen capture to the picture painted in the viewer,
// beside the bare MIT-SHM grab-and-copy of the same screen.
#include "app/form1.h"
#include "bench/capture/shm_floor.h"
#include "viewer/picture_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Notes when the delay tick starts and when the viewer has painted the new picture.
class Probe : public QObject {
public:
    Probe(Form1& form)
        : m_form(form) {
        form.Timer1->installEventFilter(this);
        form.Picture1->installEventFilter(this);
    }
    std::vector<double> times;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_form.Timer1 && event->type() == QEvent::Timer) {
            m_clock.start();
            m_waiting = true;
        } else if (watched == m_form.Picture1 && event->type() == QEvent::Paint && m_waiting &&
                   !m_form.Picture1->picture().isNull()) {
            m_waiting = false;
            // Posted now, run once this paint is over.
            QTimer::singleShot(0, this, [this] { times.push_back(m_clock.nsecsElapsed() / 1e6); });
        }
        return false;
    }

private:
    Form1& m_form;
    QElapsedTimer m_clock;
    bool m_waiting = false;
};

// Runs events until `done` holds; false after `ms` milliseconds.
template <typename Predicate> bool waitFor(Predicate done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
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
    Form1 form;
    form.Form_Load();
    form.TS1->setCurrentIndex(1);
    form.TS1_Click();
    form.show();
    if (!waitFor([&] { return form.windowHandle()->isExposed(); }, 10000))
        return 1;

    Probe probe(form);
    constexpr int runs = 7;
    for (int i = 0; i < runs; ++i) {
        const size_t before = probe.times.size();
        form.capture();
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
    return 0;
}
