#include "output/save_capture.h"

#include "output/bmp_writer.h"
#include "output/dib_image.h"
#include "output/gif_writer.h"
#include "output/jpeg_writer.h"
#include "output/png_writer.h"

#include <cerrno>
#include <cstring>

QStringList saveFilters() {
    return {QStringLiteral("Fichiers Bitmap (*.bmp)"), QStringLiteral("Fichiers Compuserve (*.gif)"),
            QStringLiteral("Fichiers Jpg Images(*.jpg)"), QStringLiteral("Fichiers PNG (*.png)")};
}

QString gifPathFor(const QString& path) {
    // Only a suffix we know is cut: cutting anything else could reach into the folder's name.
    if (path.endsWith(u".bmp", Qt::CaseInsensitive) || path.endsWith(u".gif", Qt::CaseInsensitive))
        return path.chopped(4) + QStringLiteral(".gif");
    return path + QStringLiteral(".gif");
}

std::optional<SaveFailure> saveCapture(const QImage& capture, const QString& path, int filterIndex) {
    if (capture.isNull() || filterIndex < 1 || filterIndex > 4)
        return std::nullopt;
    if (filterIndex == 4) {
        if (QString reason = PngWriter::write(capture, path); !reason.isEmpty())
            return SaveFailure{path, reason};
        return std::nullopt;
    }
    DibImage dib;
    if (!dib.createFrom(capture))
        return SaveFailure{path, QString::fromLocal8Bit(std::strerror(ENOMEM))};

    if (filterIndex == 3) {
        try {
            JpegWriter::write(dib, path, 90);
        } catch (const JpegWriter::Error& e) {
            return SaveFailure{path, e.reason()};
        }
        return std::nullopt;
    }

    if (QString reason = BmpWriter::write(dib, path); !reason.isEmpty())
        return SaveFailure{path, reason};
    if (filterIndex == 1)
        return std::nullopt;
    const QString gifPath = gifPathFor(path);
    if (QString reason = GifWriter::write(dib, gifPath); !reason.isEmpty())
        return SaveFailure{gifPath, reason};
    return std::nullopt;
}
