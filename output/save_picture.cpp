#include "output/save_picture.h"

#include "output/bmp_writer.h"
#include "output/dib_image.h"
#include "output/gif_writer.h"
#include "output/jpeg_writer.h"
#include "output/png_writer.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

std::optional<PictureFormat> formatForFileName(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"png")
        return PictureFormat::Png;
    if (extension == u"jpg" || extension == u"jpeg")
        return PictureFormat::Jpeg;
    if (extension == u"gif")
        return PictureFormat::Gif;
    if (extension == u"bmp")
        return PictureFormat::Bmp;
    return std::nullopt;
}

namespace {

QString write(const QImage& picture, const QString& path, PictureFormat format) {
    if (format == PictureFormat::Png)
        return PngWriter::write(picture, path);
    DibImage dib;
    if (!dib.createFrom(picture))
        return QString::fromLocal8Bit(std::strerror(ENOMEM));
    if (format == PictureFormat::Gif)
        return GifWriter::write(dib, path);
    if (format == PictureFormat::Bmp)
        return BmpWriter::write(dib, path);
    try {
        JpegWriter::write(dib, path, 90);
    } catch (const JpegWriter::Error& e) {
        return e.reason();
    }
    return {};
}

} // namespace

std::optional<SaveFailure> savePicture(const QImage& picture, const QString& path, PictureFormat format) {
    if (QString reason = write(picture, path, format); !reason.isEmpty())
        return SaveFailure{path, reason};
    return std::nullopt;
}
