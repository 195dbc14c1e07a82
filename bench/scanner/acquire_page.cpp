// Acquires one page from the first SANE device through the scanner worker and writes it as a
// BMP the way the program saves a capture: usage `bench_scanner_acquire <file.bmp> <worker>`.
// Prints the milliseconds from starting the worker to the page in memory, then to the file
// written; exit status 0 when written.
#include "capture/scanner_session.h"
#include "output/save_format.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>

using namespace glanzer;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    Scanner::ScannerSession session(QString::fromLocal8Bit(argv[2]));
    QElapsedTimer clock;
    qint64 inMemory = -1;
    bool written = false;
    QObject::connect(&session, &Scanner::ScannerSession::opened, &session, [&session] { session.scan({}); });
    QObject::connect(&session, &Scanner::ScannerSession::pageArrived, &session, [&](const QImage& page) {
        inMemory = clock.elapsed();
        written = !writePicture(page, path, SaveFormat::Bmp);
    });
    QObject::connect(&session, &Scanner::ScannerSession::finished, &app, [&] {
        std::printf("%lld %lld\n", static_cast<long long>(inMemory), static_cast<long long>(clock.elapsed()));
        app.exit(written ? 0 : 1);
    });
    clock.start();
    session.open({}, {});
    return app.exec();
}
