#include "output/save_format.h"

#include "output/bmp_writer.h"
#include "output/dib_image.h"
#include "output/gif_writer.h"
#include "output/jpeg_writer.h"
#include "output/png_writer.h"

#include <cerrno>
#include <cstring>

namespace glanzer {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The one place a format picks its writer. PNG, BMP and JPEG read the picture itself; GIF reads
// the bottom-up blue-green-red copy, made on first use.
QString writeOne(const QImage& picture, DibImage& dib, const SaveTarget& target) {
    switch (target.format) {
    case SaveFormat::Png:
        return PngWriter::write(picture, target.path);
    case SaveFormat::Bmp:
        return BmpWriter::write(picture, target.path);
    case SaveFormat::Jpeg:
        try {
            JpegWriter::write(picture, target.path, jpegQuality);
        } catch (const JpegWriter::Error& e) {
            return e.reason();
        }
        return {};
    case SaveFormat::Gif:
        if (dib.bits() == nullptr && !dib.createFrom(picture))
            return systemReason(ENOMEM);
        return GifWriter::write(dib, target.path);
    }
    return {};
}

} // namespace

std::optional<SaveFailure> writePicture(const QImage& picture, std::initializer_list<SaveTarget> targets) {
    DibImage dib;
    for (const SaveTarget& target : targets) {
        // A null picture would make an empty file of some formats: nothing is written.
        if (picture.isNull())
            return SaveFailure{target.path, systemReason(EINVAL)};
        if (QString reason = writeOne(picture, dib, target); !reason.isEmpty())
            return SaveFailure{target.path, reason};
    }
    return std::nullopt;
}

std::optional<SaveFailure> writePicture(const QImage& picture, const QString& path, SaveFormat format) {
    return writePicture(picture, {SaveTarget{path, format}});
}

} // namespace glanzer
