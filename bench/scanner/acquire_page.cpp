// Acquires one page from the first SANE device and writes it as a BMP, the way a scanner
// capture does once the main window is up: usage `bench_scanner_acquire <file.bmp>`.
// Prints the milliseconds from opening the device to the file written; exit status 0 when
// written.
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
    if (Scanner::FTW_Init(&owner, 4) != 0)
        return 1;

    QElapsedTimer clock;
    clock.start();
    if (Scanner::FTW_Open() == 0 || Scanner::FTW_Acq_Init() == 0 || Scanner::FTW_Acq_Go(false, 0) == 0)
        return 1;
    long status = 0;
    while (Scanner::FTW_MustWait(status) != 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    Scanner::ImageHandle image;
    long more = 0;
    const bool written = status == 0 && Scanner::FTW_Acq_GetImage(image, more) != 0 &&
                         Scanner::FTW_BMP_SaveImage(image, QString::fromLocal8Bit(argv[1])) == 0;
    Scanner::GlobalFree(std::move(image));
    Scanner::FTW_Close();
    std::printf("%lld\n", static_cast<long long>(clock.elapsed()));
    return written ? 0 : 1;
}
