#pragma once

#include "tests/support/tools.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <qwindowdefs.h>

#include <functional>
#include <initializer_list>

// Helpers for the region tests: outside programs run while this process's event loop keeps
// going (it may own the clipboard the program reads), and pictures compared as 8-bit RGB.
namespace RegionTest {

struct ToolResult {
    int exitCode = -1; // -1: did not start or did not end in time
    QByteArray out;
};

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

// A command line's words as arguments.
QStringList args(std::initializer_list<const char*> words);

using TestTools::xdotool;

// Whether the X server has `window` mapped, as xwininfo reads it.
bool isMapped(WId window);

// Whether some client holds the keyboard grabbed, as another connection finds it: its own
// grab is then refused.
bool keyboardGrabbed();

// Lets events run until `condition` holds or `timeoutMs` passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// A picture as ImageMagick decodes it: size and 8-bit RGB pixels row by row.
struct Raster {
    int width = 0;
    int height = 0;
    QByteArray rgb;

    Raster cropped(const QRect& rect) const;
    friend bool operator==(const Raster&, const Raster&) = default;
};

// `rect` of a QImage, as 8-bit RGB.
Raster rasterOf(const QImage& image, const QRect& rect);

// Whether `shown` is `picture` at half brightness, as the region overlay dims the screen (the
// X server and Qt may round one step apart).
bool isDimmed(const Raster& shown, const Raster& picture);

// The screen now, read by ImageMagick's `import` straight from the X server.
Raster grabRoot();

// Waits until two grabs of the screen in a row are the same: every window has finished painting.
bool waitUntilScreenSettles();

// The clipboard's image/png as another program reads it (xclip), decoded by ImageMagick;
// empty when the clipboard offers no PNG.
Raster clipboardPng();

// The clipboard's targets as another program reads them; empty when it has no owner.
QStringList clipboardTargets();

// A picture where neighbouring pixels differ, so a crop shifted by one pixel shows.
QImage patternPicture(QSize size, int seed);

} // namespace RegionTest
