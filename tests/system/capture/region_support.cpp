/*
 * Runs outside programs (ImageMagick, xclip, xwininfo) and reads back what they print, then
 * compares pictures as 8-bit RGB. runTool is the single path to those programs. grabRoot and
 * clipboardPng both send ImageMagick's PPM output through fromPpm, and rasterOf turns part of a
 * QImage into the same Raster form, so a Raster from the screen, the clipboard or a picture can be
 * compared byte for byte with ==. waitUntil and waitUntilScreenSettles poll while events keep
 * running. keyboardGrabbed asks the X server through a connection of its own.
 */
#include "region_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>

namespace RegionTest {

// Each word is converted as Latin-1, and the order is kept.
QStringList args(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* w : words)
        list << QString::fromLatin1(w);
    return list;
}

namespace {

// ImageMagick's PPM: "P6", width, height, maximum value, one whitespace, then the pixels.
Raster fromPpm(const QByteArray& ppm) {
    // Reads four header tokens split by whitespace: the magic word (stored as 1 only when it is
    // "P6"), the width, the height and the maximum value. Anything else, or a header cut short,
    // gives a Raster of size 0 × 0.
    Raster raster;
    int field = 0;
    int values[4] = {};
    qsizetype i = 0;
    while (field < 4 && i < ppm.size()) {
        while (i < ppm.size() && QChar::isSpace(uchar(ppm[i])))
            ++i;
        const qsizetype start = i;
        while (i < ppm.size() && !QChar::isSpace(uchar(ppm[i])))
            ++i;
        const QByteArray token = ppm.mid(start, i - start);
        values[field] = field == 0 ? int(token == "P6") : token.toInt();
        ++field;
    }
    // A maximum of 255 means one byte per channel, which is the only layout the pixel size check
    // below accounts for.
    if (field < 4 || values[0] != 1 || values[3] != 255)
        return {};
    raster.width = values[1];
    raster.height = values[2];
    // After the last token `i` sits on the single whitespace byte. Only that byte is skipped,
    // because the first pixel byte may itself have a whitespace value.
    raster.rgb = ppm.mid(i + 1);
    // Three bytes per pixel, so a 1920 × 1080 grab must bring exactly 6220800 bytes. A short or
    // long body is refused.
    if (raster.rgb.size() != qsizetype(raster.width) * raster.height * 3)
        return {};
    return raster;
}

} // namespace

// Waits in a nested event loop rather than blocking, so signals and clipboard requests to this
// process are still served while the program runs. A program that reads a clipboard this process
// owns would otherwise hang until the timeout.
ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    // Standard error is kept apart, so `out` holds only standard output, which may be binary PPM
    // or PNG data.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The timer takes the loop as its context, so it cannot fire into a loop that no longer exists
    // once this function returns.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    // A program that failed to start is already stopped. Its quit signals would have come before
    // exec and would not end the loop, which would then wait out the whole timeout.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // Still running here means the timeout ran out: the program is killed and reaped, and the
    // caller gets exitCode -1 with no output.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crash also gives -1, so callers can treat any exitCode other than 0 as a failure.
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput()};
}

bool keyboardGrabbed() {
    // A fresh connection to the display named by DISPLAY, so the test process's own Qt connection
    // plays no part in the answer.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect hands back a connection object even on failure, and that object still has to be
    // disconnected.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    // Only ALREADY_GRABBED counts as held. A missing reply, or any other status such as a
    // successful grab, gives false.
    const bool refused = reply != nullptr && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    std::free(reply);
    // Closing the connection ends a grab of our own.
    xcb_disconnect(connection);
    return refused;
}

// A window counts as mapped when xwininfo succeeds and does not report it unmapped. A program that
// fails to run gives exitCode -1, so the answer is false.
bool isMapped(WId window) {
    const ToolResult info =
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    return info.exitCode == 0 && !info.out.contains("Map State: IsUnMapped");
}

// Each round compares the newest grab with the one before it, then keeps the newest, so the screen
// must stay the same across one whole poll interval.
bool waitUntilScreenSettles() {
    Raster before = grabRoot();
    return waitUntil([&before] {
        Raster now = grabRoot();
        const bool same = now == before;
        before = std::move(now);
        return same;
    });
}

// The condition is checked before any waiting, so one that already holds returns at once without
// running events. Otherwise it is polled every 20 ms, with events handled in between, until it
// holds or the elapsed time passes `timeoutMs`.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// Copies row by row with no clipping, so `rect` must lie inside the raster. For a raster 1920
// pixels wide and a rect starting at (301, 207), the first row is read from byte (207 × 1920 +
// 301) × 3 = 1193223.
Raster Raster::cropped(const QRect& rect) const {
    Raster out;
    out.width = rect.width();
    out.height = rect.height();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        out.rgb += rgb.mid((qsizetype(y) * width + rect.left()) * 3, qsizetype(rect.width()) * 3);
    return out;
}

Raster rasterOf(const QImage& image, const QRect& rect) {
    // Converting to RGB888 drops alpha and gives three bytes per pixel in the same order as PPM.
    const QImage rgb = image.copy(rect).convertToFormat(QImage::Format_RGB888);
    Raster out;
    out.width = rgb.width();
    out.height = rgb.height();
    // Only width × 3 bytes of each scan line are taken, because QImage pads its lines to four-byte
    // boundaries and the padding would otherwise get into the comparison.
    for (int y = 0; y < rgb.height(); ++y)
        out.rgb.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), qsizetype(rgb.width()) * 3);
    return out;
}

bool isDimmed(const Raster& shown, const Raster& picture) {
    // Rasters of different sizes are never dimmed copies of each other.
    if (shown.width != picture.width || shown.height != picture.height ||
        shown.rgb.size() != picture.rgb.size())
        return false;
    // Each channel byte must be within 1 of half the picture's byte, halved with integer division.
    // A picture byte of 255 halves to 127, so 126, 127 and 128 all pass, while 129 fails.
    for (qsizetype i = 0; i < shown.rgb.size(); ++i)
        if (std::abs(int(uchar(shown.rgb[i])) - int(uchar(picture.rgb[i])) / 2) > 1)
            return false;
    return true;
}

Raster grabRoot() {
    // `-depth 8` makes ImageMagick write a maximum value of 255, the only one fromPpm accepts.
    const ToolResult grab = runTool(QStringLiteral("import"),
                                    {QStringLiteral("-window"), QStringLiteral("root"),
                                     QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("ppm:-")});
    return grab.exitCode == 0 ? fromPpm(grab.out) : Raster{};
}

Raster clipboardPng() {
    const ToolResult clip = runTool(
        QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                  QStringLiteral("-t"), QStringLiteral("image/png"), QStringLiteral("-o")});
    // Asks the clipboard owner for the image/png target. Output that does not begin with the PNG
    // signature means no PNG was offered, and gives an empty Raster.
    if (clip.exitCode != 0 || !clip.out.startsWith("\x89PNG"))
        return {};
    // ImageMagick reads the PNG from a file: its stdin is not ours to feed from here.
    QTemporaryFile file;
    // The temporary file is removed when this function returns, which is after convert has read
    // it.
    if (!file.open())
        return {};
    file.write(clip.out);
    file.close();
    // The "png:" prefix makes ImageMagick decode the file as PNG whatever its name is.
    const ToolResult ppm = runTool(QStringLiteral("convert"),
                                   {QStringLiteral("png:") + file.fileName(), QStringLiteral("-depth"),
                                    QStringLiteral("8"), QStringLiteral("ppm:-")});
    return ppm.exitCode == 0 ? fromPpm(ppm.out) : Raster{};
}

QStringList clipboardTargets() {
    // Asking for TARGETS lists one target name per line. Empty lines are dropped.
    const ToolResult clip = runTool(QStringLiteral("xclip"),
                                    {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                     QStringLiteral("-t"), QStringLiteral("TARGETS"), QStringLiteral("-o")});
    if (clip.exitCode != 0)
        return {};
    return QString::fromLatin1(clip.out).split(u'\n', Qt::SkipEmptyParts);
}

// Red moves by 7 for each step in x and by 3 for each step in y, green is x XOR 5y, and blue
// changes every 8 columns and every 4 rows. With seed 17, pixel (0, 0) is (17, 0, 17) and pixel
// (1, 0) is (24, 1, 17). Every channel wraps with `& 255`.
QImage patternPicture(QSize size, int seed) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb((x * 7 + y * 3 + seed) & 255, (x ^ (y * 5)) & 255,
                           ((x >> 3) + (y >> 2) * 11 + seed) & 255);
    }
    return picture;
}

} // namespace RegionTest
