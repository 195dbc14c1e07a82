/*
 * Maps a file name's suffix, in any case, to the save format it names, or to none when the suffix
 * is unknown or absent.
 */
#include "output/save_picture.h"

#include <QFileInfo>

namespace glanzer {

std::optional<SaveFormat> formatForFileName(const QString& path) {
    // The suffix is what follows the last dot, so "shot.tar.PNG" gives "png", Png.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"png")
        return SaveFormat::Png;
    if (extension == u"jpg" || extension == u"jpeg")
        return SaveFormat::Jpeg;
    if (extension == u"gif")
        return SaveFormat::Gif;
    if (extension == u"bmp")
        return SaveFormat::Bmp;
    return std::nullopt;
}

} // namespace glanzer
