// Acquires one page from the first SANE device and writes it as a BMP, the way a scanner
// capture does once the main window is up: usage `bench_scanner_acquire <file.bmp>`.
// Prints the milliseconds from opening the device to the file written; exit status 0 when
// written.
#include "platform/backend_factories.h"
#include "platform/scanner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QWidget owner;
    owner.show();
    QCoreApplication::processEvents();
    const std::unique_ptr<ScannerDevice> scanner = makeSaneScanner();

    QElapsedTimer clock;
    clock.start();
    if (scanner->open() != ScannerResult::Done || scanner->prepare() != ScannerResult::Done ||
        scanner->start(&owner, false) != ScannerResult::Done)
        return 1;
    bool written = false;
    if (scanner->waitForFirstPage() == ScannerResult::Done)
        if (const std::unique_ptr<ScannedPage> page = scanner->nextPage())
            written = Scanner::saveAsBmp(*page, QString::fromLocal8Bit(argv[1]));
    scanner->close();
    std::printf("%lld\n", static_cast<long long>(clock.elapsed()));
    return written ? 0 : 1;
}
