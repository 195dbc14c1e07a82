#include "output/save_capture.h"

namespace glanzer {

QString gifPathFor(const QString& path) {
    // Only a suffix we know is cut: cutting anything else could reach into the folder's name.
    if (path.endsWith(u".bmp", Qt::CaseInsensitive) || path.endsWith(u".gif", Qt::CaseInsensitive))
        return path.chopped(4) + QStringLiteral(".gif");
    return path + QStringLiteral(".gif");
}

std::optional<SaveFailure> saveCapture(const QImage& capture, const QString& path, int filterIndex) {
    if (capture.isNull())
        return std::nullopt;
    switch (filterIndex) {
    case 1:
        return writePicture(capture, path, SaveFormat::Bmp);
    case 2:
        return writePicture(capture, {{path, SaveFormat::Bmp}, {gifPathFor(path), SaveFormat::Gif}});
    case 3:
        return writePicture(capture, path, SaveFormat::Jpeg);
    case 4:
        return writePicture(capture, path, SaveFormat::Png);
    default:
        return std::nullopt;
    }
}

} // namespace glanzer
