// Rounds of what a user does all day, in one process: grab the screen, save it as JPEG, save it
// as GIF (with its BMP), mail it to a local server, erase the files. Prints the resident memory
// every 100 rounds, then the file descriptors still open and the files left behind.
// Usage: bench_soak PORT FOLDER [ROUNDS]. The files are saved in FOLDER; temporary files go to
// TMPDIR, which should be a folder of its own: whatever is left in either is counted.
#include "bench/mail/send_to_the_end.h"
#include "mail/send_workflow.h"
#include "output/save_capture.h"
#include "platform/backend_factories.h"
#include "platform/screen_grabber.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>

#include <cstdio>
#include <ctime>
#include <optional>

using namespace glanzer;

namespace {

double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

qsizetype openDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

QStringList leftIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The mail of every tenth round goes a second time, over STARTTLS with a login, to the TLS sink
// run.sh starts: GLANZER_SOAK_TLS_PORT, and GLANZER_SOAK_TLS_CERT its certificate, trusted for
// that server alone. None when run.sh started no such sink.
std::optional<MailSettings> startTlsSettings(const MailSettings& plain) {
    const quint16 port = quint16(qEnvironmentVariableIntValue("GLANZER_SOAK_TLS_PORT"));
    QFile pem(qEnvironmentVariable("GLANZER_SOAK_TLS_CERT"));
    if (port == 0 || !pem.open(QIODevice::ReadOnly))
        return std::nullopt;
    MailSettings settings = plain;
    settings.port = port;
    settings.security = MailSecurity::StartTls;
    settings.login = QStringLiteral("tester");
    settings.password = QStringLiteral("s3cret-Pa55");
    settings.trustedCertificate = TrustedCertificate{
        settings.smtpServer, QSslCertificate(pem.readAll()).digest(QCryptographicHash::Sha256)};
    return settings;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: bench_soak PORT FOLDER [ROUNDS]\n", stderr);
        return 2;
    }
    const auto port = quint16(QByteArray(argv[1]).toUInt());
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    const int rounds = argc > 3 ? QByteArray(argv[3]).toInt() : 1000;
    const std::unique_ptr<InstantScreenGrabber> grabber = makeX11ScreenGrabber();
    if (!grabber) {
        std::fputs("bench_soak: no X11 screen grabber (is DISPLAY an X server?)\n", stderr);
        return 1;
    }

    MailSettings settings;
    settings.smtpServer = QStringLiteral("127.0.0.1");
    settings.senderAddress = QStringLiteral("moi@example.org");
    settings.port = port;
    const MailDraft draft{{QStringLiteral("ami@example.net")},
                          QStringLiteral("Voilà l'écran"),
                          QStringLiteral("Bonjour,\r\nla capture est jointe."),
                          {}};
    const std::optional<MailSettings> overStartTls = startTlsSettings(settings);
    int sentOverStartTls = 0;
    const QString jpeg = folder.filePath(QStringLiteral("ecran.jpg"));
    const QString bmp = folder.filePath(QStringLiteral("ecran.bmp"));
    const QString gif = folder.filePath(QStringLiteral("ecran.gif"));

    qsizetype descriptorsAfterFirst = 0;
    double residentAfterFirstHundred = 0;
    double resident = 0;
    QElapsedTimer timer;
    timer.start();
    std::clock_t processorStart = std::clock();
    for (int round = 1; round <= rounds; ++round) {
        QImage capture = grabber->grabScreen();
        if (capture.isNull()) {
            std::fprintf(stderr, "round %d: the screen could not be grabbed\n", round);
            return 1;
        }
        for (const auto& [path, filter] : {std::pair{jpeg, 3}, std::pair{bmp, 2}})
            if (const auto failure = saveCapture(capture, path, filter)) {
                std::fprintf(stderr, "round %d: %s: %s\n", round, qPrintable(failure->file),
                             qPrintable(failure->reason));
                return 1;
            }
        if (const QString error = sendToTheEnd(settings, draft, capture); !error.isEmpty()) {
            std::fprintf(stderr, "round %d: the send failed: %s\n", round, qPrintable(error));
            return 1;
        }
        if (overStartTls && round % 10 == 0) {
            if (const QString error = sendToTheEnd(*overStartTls, draft, capture); !error.isEmpty()) {
                std::fprintf(stderr, "round %d: the send over STARTTLS failed: %s\n", round,
                             qPrintable(error));
                return 1;
            }
            ++sentOverStartTls;
        }
        for (const QString& path : {jpeg, bmp, gif})
            QFile::remove(path);
        capture = QImage();
        // What the program's event loop does between two user actions.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        if (round == 1)
            descriptorsAfterFirst = openDescriptors();
        if (round % 100 == 0) {
            resident = residentMegabytes();
            if (round == 100)
                residentAfterFirstHundred = resident;
            // Processor time as well: other loads on the machine stretch the wall-clock time.
            const std::clock_t processor = std::clock();
            std::printf("round %4d: resident %7.1f MB, %.0f ms a round (%.0f ms of processor)\n", round,
                        resident, double(timer.restart()) / 100,
                        double(processor - processorStart) * 1000 / CLOCKS_PER_SEC / 100);
            processorStart = processor;
            std::fflush(stdout);
        }
    }

    std::printf("sends over STARTTLS with a login: %d\n", sentOverStartTls);
    const QStringList leftHere = leftIn(folder.path());
    const QStringList leftTemporary = leftIn(QDir::tempPath());
    std::printf(
        "resident memory after round 100: %.1f MB, at the end: %.1f MB, growth %+.1f %% (goal < 5 %%)\n",
        residentAfterFirstHundred, resident,
        residentAfterFirstHundred > 0 ? (resident / residentAfterFirstHundred - 1) * 100 : 0.0);
    std::printf("file descriptors open after round 1: %lld, at the end: %lld (goal: as many)\n",
                static_cast<long long>(descriptorsAfterFirst), static_cast<long long>(openDescriptors()));
    std::printf("files left in the save folder: %lld, in the temporary folder: %lld (goal: none) %s\n",
                static_cast<long long>(leftHere.size()), static_cast<long long>(leftTemporary.size()),
                qPrintable((leftHere + leftTemporary).join(u' ')));
    return 0;
}
