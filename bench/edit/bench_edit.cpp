// The editor on a 3840 x 2160 capture with 200 marks: the time from a pointer move while drawing
// to its paint, the time to burn the marks in, and the memory burning in takes, each beside its
// anchor (the same with no mark; one plain copy of the picture) and its goal. The memory is
// counted once the painting code and fonts are loaded: they are the process's, not the picture's.
#include "edit/editor.h"
#include "edit/renderer.h"
#include "viewer/current_capture.h"
#include "viewer/picture_box.h"
#include "viewer/viewer_pane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace glanzer;

namespace {

// A screen's worth of windows, text and gradients.
QImage screenLike(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor(40, 60, 90));
    ground.setColorAt(1, QColor(200, 180, 150));
    painter.fillRect(picture.rect(), ground);
    QFont font;
    font.setPixelSize(14);
    painter.setFont(font);
    for (int y = 0; y < size.height(); y += 18)
        painter.drawText(10, y + 14, QStringLiteral("Ligne %1 d'un texte à l'écran, 0123456789").arg(y));
    return picture;
}

QList<Shape> twoHundredShapes(QSize size) {
    const Tool kinds[] = {Tool::Arrow,       Tool::Line, Tool::Rectangle, Tool::Ellipse, Tool::Pen,
                          Tool::Highlighter, Tool::Text, Tool::Step,      Tool::Mask,    Tool::Pixelate};
    QList<Shape> shapes;
    for (int i = 0; i < 200; ++i) {
        Shape s;
        s.kind = kinds[i % 10];
        const QPoint at((i * 397) % (size.width() - 300), (i * 211) % (size.height() - 200));
        s.start = at;
        s.end = at + QPoint(280, 180);
        if (s.kind == Tool::Pen || s.kind == Tool::Highlighter)
            for (int k = 0; k < 40; ++k)
                s.path << at + QPoint(k * 7, (k % 5) * 9);
        if (s.kind == Tool::Text)
            s.text = QStringLiteral("Étape %1 : ici").arg(i);
        s.style.colour = QColor::fromHsv((i * 37) % 360, 220, 220);
        s.style.width = 1 + i % 6;
        shapes << s;
    }
    return shapes;
}

// A line of the process's status, in kB.
long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The most memory `burnIn` holds at once beyond what the process held before, in MB: the peak
// resident size is reset first, so an earlier peak hides nothing.
template <typename F> double addedMb(F burnIn) {
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return -1;
    reset.close();
    const long before = statusKb("VmRSS:");
    const QImage burnt = burnIn();
    const long peak = statusKb("VmHWM:");
    return burnt.isNull() ? -1 : double(peak - before) / 1024;
}

// The same marks on a small picture: the painting code and the fonts loaded once for the process.
void warmUp(const QList<Shape>& shapes) {
    QImage small(400, 300, QImage::Format_RGB32);
    small.fill(Qt::white);
    QList<Shape> inside = shapes;
    for (Shape& shape : inside) {
        const QPoint shift = shape.start - QPoint(10, 10);
        shape.start -= shift;
        shape.end -= shift;
        for (QPoint& point : shape.path)
            point -= shift;
    }
    (void)Renderer::burnIn(small, inside, std::nullopt);
}

struct Frames {
    double median = 0;
    double worst = 0;
};

// Pointer moves of a rectangle being drawn, each until the viewer has painted it.
Frames drawingFrames(ViewerPane& pane, Editor& editor) {
    PictureBox& box = pane.pictureBox();
    int paints = 0;
    struct Counter : QObject {
        int* paints;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++*paints;
            return false;
        }
    } counter;
    counter.paints = &paints;
    box.installEventFilter(&counter);
    editor.setTool(Tool::Rectangle);
    const auto send = [&box](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, box.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&box, &event);
    };
    send(QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
    QApplication::sendPostedEvents();
    QList<double> times;
    for (int i = 1; i <= 300; ++i) {
        const int before = paints;
        QElapsedTimer clock;
        clock.start();
        send(QEvent::MouseMove, QPoint(200 + i * 4, 150 + i * 2), Qt::LeftButton);
        // The paint the move asked for, done now: the window's update is the one posted event.
        QApplication::sendPostedEvents();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (paints > before)
            times << ms;
    }
    send(QEvent::MouseButtonRelease, {1400, 750}, Qt::NoButton);
    box.removeEventFilter(&counter);
    if (times.isEmpty())
        return {-1, -1};
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.constLast()};
}

template <typename F> double bestMs(int runs, F f) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        f();
        best = std::min(best, double(clock.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QSize size(3840, 2160);
    const QImage picture = screenLike(size);
    const QList<Shape> shapes = twoHundredShapes(size);
    const double pictureMb = double(picture.sizeInBytes()) / (1 << 20);

    // Memory first, before any window takes its own.
    warmUp(shapes);
    const double extraMb = addedMb([&] { return Renderer::burnIn(picture, shapes, std::nullopt); });
    // One highlighter stroke from corner to corner: a layer under it would be the picture's size.
    Shape across;
    across.kind = Tool::Highlighter;
    across.path = {{0, 0}, {size.width() - 1, size.height() - 1}};
    const double acrossMb =
        addedMb([&] { return Renderer::burnIn(picture, QList<Shape>{across}, std::nullopt); });

    const double burnMs = bestMs(5, [&] { (void)Renderer::burnIn(picture, shapes, std::nullopt); });
    const double copyMs = bestMs(5, [&] { (void)picture.copy(); });

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    CurrentCapture capture;
    auto* pane = new ViewerPane(capture);
    layout->addWidget(pane);
    Editor editor(pane->pictureBox());
    QObject::connect(&capture, &CurrentCapture::changed, &editor,
                     [&] { editor.setPicture(capture.picture().value_or(QImage())); });
    window.resize(1920, 1080);
    window.show();
    capture.set(picture);
    // The window shown and laid out before the first move.
    QApplication::processEvents();
    const Frames bare = drawingFrames(*pane, editor);
    editor.history().clear();
    editor.restore({shapes, std::nullopt});
    QApplication::processEvents();
    const Frames marked = drawingFrames(*pane, editor);

    std::printf("%-52s %9s   %-36s %9s   %s\n", "measure (3840x2160, 200 marks)", "value", "anchor", "value",
                "goal");
    std::printf("%-52s %6.2f ms   %-36s %6.2f ms   <= 16.7 ms\n",
                "pointer move while drawing -> painted (median)", marked.median, "the same with no mark",
                bare.median);
    std::printf("%-52s %6.2f ms   %-36s %6.2f ms   <= 16.7 ms\n",
                "pointer move while drawing -> painted (worst)", marked.worst, "the same with no mark",
                bare.worst);
    std::printf("%-52s %6.2f ms   %-36s %6.2f ms   <= 50 ms\n", "burn-in of the 200 marks", burnMs,
                "one plain copy of the picture", copyMs);
    std::printf("%-52s %6.1f MB   %-36s %6.1f MB   <= 1 copy\n", "peak memory added by burning in", extraMb,
                "one copy of the picture", pictureMb);
    std::printf("%-52s %6.1f MB   %-36s %6.1f MB   <= 1 copy\n", "the same, one highlighter corner to corner",
                acrossMb, "one copy of the picture", pictureMb);
    return extraMb < 0 || acrossMb < 0 ? 1 : 0;
}
