#include "output/save_capture.h"

#include "output/dib_section.h"
#include "output/image_files.h"
#include "output/jpeg_writer.h"

#include <cerrno>
#include <cstring>

QStringList saveFilters() {
    return {QStringLiteral("Fichiers Bitmap (*.bmp)"), QStringLiteral("Fichiers Compuserve (*.gif)"),
            QStringLiteral("Fichiers Jpg Images(*.jpg)")};
}

std::optional<QString> gifPathFor(const QString& path) {
    if (path.size() < 4)
        return std::nullopt;
    return path.chopped(4) + QStringLiteral(".gif");
}

std::optional<SaveFailure> saveCapture(const QImage& capture, const QString& path, int filterIndex) {
    if (capture.isNull() || filterIndex < 1 || filterIndex > 3)
        return std::nullopt;
    cDIBSection dib;
    if (!dib.CreateFromPicture(capture))
        return SaveFailure{path, QString::fromLocal8Bit(std::strerror(ENOMEM))};

    if (filterIndex == 3) {
        try {
            mIntelJPEGLibrary::WriteJpegFile(dib, path, 90);
        } catch (const mIntelJPEGLibrary::JpegWriteError& e) {
            return SaveFailure{path, e.reason()};
        }
        return std::nullopt;
    }

    if (QString reason = writeBmpFile(dib, path); !reason.isEmpty())
        return SaveFailure{path, reason};
    if (filterIndex == 1)
        return std::nullopt;
    const std::optional<QString> gifPath = gifPathFor(path);
    if (!gifPath)
        return std::nullopt;
    if (QString reason = writeGifFile(dib, *gifPath); !reason.isEmpty())
        return SaveFailure{*gifPath, reason};
    return std::nullopt;
}
