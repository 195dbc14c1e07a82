// Printing to a real CUPS queue: a private cupsd of our own on a free loopback port, with a
// queue that writes what it prints to a file through cups-filters' generic PDF driver.
#include "output/print_picture.h"
#include "tests/unit/output/image_tools.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// If either file is missing, start returns a reason and the test is skipped rather than failed.
const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
const QString ppd = QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd");

// Owns a temporary directory and a scheduler process; start must succeed before output or
// waitUntilDone mean anything, and the destructor stops the scheduler.
class PrivateCups {
public:
    // Starts the scheduler and adds the queue "glanzer"; empty on success, else why not.
    QString start() {
        if (!QFile::exists(cupsd) || !QFile::exists(ppd))
            return QStringLiteral("cupsd or the generic PDF driver is not installed");
        const QString d = m_dir.path();
        // Creates every directory the configuration written below points to.
        for (const char* sub : {"spool", "tmp", "log", "cache", "state", "conf/ppd"})
            QDir(d).mkpath(QString::fromLatin1(sub));
        // Filters run as the unprivileged "lp" and need a temporary folder they can write.
        QFile::setPermissions(d + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));
        // Owner gets full access; group and others may read and traverse, so filters running as
        // another user reach the tmp folder.
        QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                     QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                     QFileDevice::ExeGroup);
        // Listening on LocalHost with no port given gets a free port; it is closed again so cupsd
        // can take it.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return QStringLiteral("no free port");
        m_server = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        probe.close();

        writeText(
            d + QStringLiteral("/conf/cups-files.conf"),
            QStringLiteral("FileDevice Yes\nCacheDir %1/cache\nStateDir %1/state\nRequestRoot %1/spool\n"
                           "TempDir %1/tmp\nServerRoot %1/conf\nAccessLog %1/log/access_log\n"
                           "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n")
                .arg(d));
        // Listens only on the probed address and admits only 127.0.0.1.
        writeText(
            d + QStringLiteral("/conf/cupsd.conf"),
            QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\n"
                           "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                           "<Location /admin>\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                .arg(m_server));
        // -f keeps cupsd in the foreground, so QProcess tracks it and can terminate it.
        m_cupsd.start(cupsd,
                      {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/conf/cupsd.conf"),
                       QStringLiteral("-s"), d + QStringLiteral("/conf/cups-files.conf")});
        if (!m_cupsd.waitForStarted())
            return QStringLiteral("cupsd did not start");
        // Sets the variable for this whole process, so lpstat, lpadmin and QPrinter all talk to
        // this private server.
        qputenv("CUPS_SERVER", m_server.toLatin1());
        // Polls up to 100 times at 100 ms, about ten seconds, until the scheduler reports it is
        // running.
        for (int i = 0;
             i < 100 && !lp(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains("is running"); ++i)
            QThread::msleep(100);
        if (m_cupsd.state() != QProcess::Running)
            return QStringLiteral("cupsd stopped: ") + QString::fromLocal8Bit(m_cupsd.readAllStandardError());
        // -E enables the queue and accepts jobs; its output is kept to explain a failure.
        const QByteArray added =
            lp(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), QStringLiteral("glanzer"), QStringLiteral("-E"), QStringLiteral("-v"),
                QStringLiteral("file://") + output(), QStringLiteral("-P"), ppd});
        // Success is judged by lpstat listing the queue, not by lpadmin's output.
        if (!lp(QStringLiteral("lpstat"), {QStringLiteral("-p"), QStringLiteral("glanzer")})
                 .contains("glanzer"))
            return QStringLiteral("the queue could not be added: ") + QString::fromLocal8Bit(added);
        return QString();
    }

    // Gives cupsd up to ten seconds to exit after terminate.
    ~PrivateCups() {
        if (m_cupsd.state() == QProcess::Running) {
            m_cupsd.terminate();
            m_cupsd.waitForFinished(10000);
        }
    }

    QString output() const { return m_dir.filePath(QStringLiteral("out.pdf")); }

    // Waits until the queue has no job left; false after a minute.
    bool waitUntilDone() {
        // 600 polls of 100 ms make the minute; done needs an empty job list and a non-empty output
        // file.
        for (int i = 0; i < 600; ++i) {
            if (lp(QStringLiteral("lpstat"), {QStringLiteral("-o"), QStringLiteral("glanzer")})
                    .trimmed()
                    .isEmpty() &&
                QFileInfo(output()).size() > 0)
                return true;
            QThread::msleep(100);
        }
        return false;
    }

private:
    static void writeText(const QString& path, const QString& text) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    QByteArray lp(const QString& program, const QStringList& arguments) {
        QProcess process;
        // Merged channels, so error text also comes back and can be quoted in start's reasons.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        process.waitForFinished(30000);
        return process.readAllStandardOutput();
    }

    QTemporaryDir m_dir;
    QString m_server;
    QProcess m_cupsd;
};

// A 1280x1024 dark blue picture whose top-left quarter, 320x256, is red.
QImage wideCapture() {
    QImage picture(1280, 1024, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 120));
    QPainter(&picture).fillRect(0, 0, 320, 256, qRgb(230, 0, 0));
    return picture;
}

TEST(PrintToCups, WideCaptureGoesThroughTheQueueUndistorted) {
    PrivateCups cups;
    const QString why = cups.start();
    if (!why.isEmpty())
        GTEST_SKIP() << "no private CUPS available: " << why.toStdString();

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QStringLiteral("glanzer"));
    // The assertion's message treats any format but the native one as the queue not being found.
    ASSERT_EQ(printer.outputFormat(), QPrinter::NativeFormat) << "the queue is not seen";
    ASSERT_TRUE(printFitted(printer, wideCapture()));
    ASSERT_TRUE(cups.waitUntilDone());

    // The driver wraps the PDF in printer job language; the PDF starts at its own header.
    QFile out(cups.output());
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray job = out.readAll();
    // Everything before the header is the driver's wrapper and is cut off by mid.
    const qsizetype start = job.indexOf("%PDF");
    ASSERT_GE(start, 0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::WriteOnly));
    pdfFile.write(job.mid(start));
    pdfFile.close();
    // A prefix is given here, so pdftoppm writes page.png at 50 dpi.
    ASSERT_FALSE(ImageTools::run(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-png"),
                                  QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))})
                     .isNull());
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(page.isNull());

    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb p = page.pixel(x, y);
            // Sum under 500 counts as ink: dark blue sums to 120 and red to 230, white paper to
            // 765.
            if (qRed(p) + qGreen(p) + qBlue(p) < 500) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    ASSERT_GE(right, 0) << "nothing printed";
    // First to last inked pixel, not across both, matching how the aspect is compared below.
    const double width = right - left, height = bottom - top;
    std::printf("CUPS page %dx%d, picture %gx%g at %d,%d\n", page.width(), page.height(), width, height, left,
                top);
    auto isRed = [&](int x, int y) { return qRed(page.pixel(x, y)) > 150 && qBlue(page.pixel(x, y)) < 100; };
    if (page.width() > page.height()) {
        // A landscape page keeps the 1280:1024 aspect: a width of 500 needs a height of 400,
        // within a pixel.
        EXPECT_NEAR(height, width * 1024 / 1280, 1.0);
        EXPECT_TRUE(isRed(left + 10, top + 10)) << "upright: the red quarter at the top-left";
    } else {
        // The queue hands a landscape page over as a portrait page turned a quarter: the
        // picture's long side runs down the sheet, its top-left corner at the bottom-left
        // (turned left) or the top-right (turned right).
        EXPECT_NEAR(width, height * 1024 / 1280, 1.0);
        // Either quarter turn is accepted; a mirrored picture would put red at neither corner.
        EXPECT_TRUE(isRed(left + 10, bottom - 10) || isRed(right - 10, top + 10)) << "not mirrored";
    }
}

} // namespace
