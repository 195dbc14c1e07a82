// The whole send of a 3840x2160 capture (JPEG, message, SMTP) to a server that discards what
// it receives. Usage: mail_send_bench PORT MESSAGE_FILE [starttls]; with "starttls" the send
// goes over STARTTLS and logs in as tester / s3cret-Pa55. Prints the best of a few sends in
// seconds, the time of the program's JPEG alone (DIB and file), the best time of a bare
// single-threaded TurboJPEG encode of the same picture, and the message's size; writes the
// message bytes, for curl to send the same.
#include "bench/mail/send_to_the_end.h"
#include "mail/outgoing_message.h"
#include "mail/send_workflow.h"
#include "output/dib_image.h"
#include "output/jpeg_writer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>

using namespace glanzer;

namespace {

// A capture that compresses as badly as a photograph of noise: the largest message.
QImage noisyCapture() {
    QImage picture(3840, 2160, QImage::Format_RGB32);
    QRandomGenerator gen(11);
    for (int y = 0; y < picture.height(); ++y)
        gen.fillRange(reinterpret_cast<quint32*>(picture.scanLine(y)), picture.width());
    return picture;
}

// The floor: TurboJPEG alone, from the picture's own pixels to JPEG bytes in memory.
double bareEncodeSeconds(const QImage& picture) {
    double best = 1e9;
    tjhandle handle = tjInitCompress();
    for (int run = 0; run < 3; ++run) {
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        QElapsedTimer timer;
        timer.start();
        tjCompress2(handle, picture.constBits(), picture.width(), int(picture.bytesPerLine()),
                    picture.height(), TJPF_BGRX, &jpeg, &size, TJSAMP_420, 90, 0);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
        tjFree(jpeg);
    }
    tjDestroy(handle);
    return best;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3 || argc > 4) {
        std::fputs("usage: mail_send_bench PORT MESSAGE_FILE [starttls]\n", stderr);
        return 2;
    }
    const auto port = quint16(QByteArray(argv[1]).toUInt());
    const QImage picture = noisyCapture();

    MailSettings settings;
    settings.smtpServer = QStringLiteral("127.0.0.1");
    settings.senderAddress = QStringLiteral("moi@example.org");
    settings.port = port;
    if (argc == 4 && QByteArray(argv[3]) == "starttls") {
        settings.security = MailSecurity::StartTls;
        settings.login = QStringLiteral("tester");
        settings.password = QStringLiteral("s3cret-Pa55");
    }
    const QString to = QStringLiteral("ami@example.net");
    const QString subject = QStringLiteral("Voilà l'écran");
    const QString body = QStringLiteral("Bonjour,\r\nla capture est jointe.");

    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString error = sendToTheEnd(settings, {{to}, subject, body, {}}, picture);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!error.isEmpty()) {
            std::fprintf(stderr, "send failed: %s\n", qPrintable(error));
            return 1;
        }
        best = std::min(best, seconds);
    }

    // The same message, for curl: the JPEG written the same way, composed the same way.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("ecran.jpg"));
    QElapsedTimer jpegTimer;
    jpegTimer.start();
    DibImage dib;
    dib.createFrom(picture);
    JpegWriter::write(dib, path, 90);
    const double jpegSeconds = double(jpegTimer.nsecsElapsed()) / 1e9;
    const MailDraft draft{{to}, subject, body, {{path, QStringLiteral("ecran.jpg"), 0, "image/jpeg"}}};
    const QByteArray message = outgoingMessage(settings.senderAddress, draft, QDateTime::currentDateTime(),
                                               QHostInfo::localHostName())
                                   .text;
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(message) != message.size())
        return 1;
    std::printf("%.4f %.4f %.4f %lld\n", best, jpegSeconds, bareEncodeSeconds(picture),
                static_cast<long long>(message.size()));
    return 0;
}
