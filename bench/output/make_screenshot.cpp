// Makes the benchmarks' 3840 × 2160 screenshot from the small real one kept with the tests:
// a desktop gradient with the captured windows laid over it at several places and sizes.
//
// Usage: make_screenshot <screenshot.png> <out.png>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    QGuiApplication app(argc, argv);
    const QImage small(QString::fromLocal8Bit(argv[1]));
    if (small.isNull())
        return 1;
    QImage big(3840, 2160, QImage::Format_RGB32);
    QPainter painter(&big);
    QLinearGradient desktop(0, 0, 3840, 2160);
    desktop.setColorAt(0, QColor(0x2a, 0x5e, 0x95));
    desktop.setColorAt(1, QColor(0xb5, 0xd8, 0xa8));
    painter.fillRect(big.rect(), desktop);
    const QPoint places[] = {{40, 60}, {1500, 120}, {2900, 300}, {300, 1100}, {1700, 1300}, {2800, 1500}};
    int n = 0;
    for (const QPoint& at : places) {
        // Whole windows at their own size, and two scaled ones, as on a busy screen.
        const QImage window = (n++ % 3 == 2) ? small.scaled(small.size() * 3 / 2, Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation)
                                             : small;
        painter.drawImage(at, window);
    }
    painter.end();
    return big.save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
