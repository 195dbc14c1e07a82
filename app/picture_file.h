#pragma once

#include "app/handed_picture.h"

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace glanzer {

// A picture file the user opens to mark up, print or mail: PNG, JPEG, BMP or GIF, told by its
// content, not its name. Its bytes are believed within the same bounds as a picture handed
// over the bus, before any pixel memory is taken.
namespace PictureFile {

// The decoded picture (a GIF's first frame); a null picture when the bytes are none of the four
// formats, break off before their end, or go beyond `bounds`.
QImage decode(QByteArrayView bytes, const HandedPicture::Bounds& bounds = {});

// The picture in the regular file at `path`, read once and decoded once; a null picture when
// the file cannot be read or is refused as `decode` refuses.
QImage read(const QString& path, const HandedPicture::Bounds& bounds = {});

} // namespace PictureFile

} // namespace glanzer
