#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Reading the files we write with decoders that are not ours.
namespace ImageTools {

// Runs a program to its end; its standard output, or a null array when it failed to run or
// exited with another status than `expectedExit`.
QByteArray run(const QString& program, const QStringList& arguments, int expectedExit = 0);

// A binary PPM (P6, maxval 255) as an RGB32 picture; null when it is not one.
QImage parsePpm(const QByteArray& bytes);

// The file decoded by libjpeg-turbo's djpeg.
QImage decodeWithDjpeg(const QString& path);
// The file decoded by ImageMagick (any format it knows, found from the content).
QImage decodeWithImageMagick(const QString& path);
// The file decoded by Python's PIL (Debian's python3-pil), as RGB.
QImage decodeWithPil(const QString& path);
// The first image of a GIF file decoded by giflib.
QImage decodeWithGiflib(const QString& path);

// Peak signal-to-noise ratio over the three colour channels, in dB; infinity when equal,
// -1 when the sizes differ.
double psnr(const QImage& a, const QImage& b);

// The real screenshot kept as a fixture (640 × 400, some 900 colours).
QImage screenshot();

// A picture that looks like a photograph: smooth gradients, shapes and fine noise.
QImage photoLike(int width, int height);

// The JPEG's frame type (0xC0 baseline, 0xC2 progressive…) and component count, read from
// its start-of-frame marker; {0, 0} when none is found.
struct JpegFrame {
    int marker = 0;
    int components = 0;
};
JpegFrame jpegFrame(const QString& path);

// The entries of a folder other than `.` and `..`, hidden ones included, by name: proves no
// temporary file stays behind.
QStringList entries(const QString& folder);

// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

} // namespace ImageTools
