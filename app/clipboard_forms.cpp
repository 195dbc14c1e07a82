/*
 * Packs a picture into clipboard MIME data in two forms: PNG bytes, and a BMP file made of headers
 * followed by the DIB's pixel bits.
 */
#include "app/clipboard_forms.h"

#include "io/bmp_format.h"
#include "output/dib_image.h"
#include "output/png_writer.h"

namespace glanzer {

std::unique_ptr<QMimeData> clipboardForms(const QImage& picture) {
    const QByteArray png = PngWriter::toBytes(picture);
    DibImage dib;
    // An empty PNG or a failed DIB gives null, so the clipboard never gets only one form.
    if (png.isEmpty() || !dib.createFrom(picture))
        return nullptr;
    const auto headers = bmpHeaders(dib.width(), dib.height());
    // No headers for the DIB's size also gives null.
    if (!headers)
        return nullptr;
    QByteArray bmp;
    // Reserving the full length first lets both appends fit one allocation.
    bmp.reserve(qsizetype(headers->size() + dib.byteCount()));
    bmp.append(reinterpret_cast<const char*>(headers->data()), qsizetype(headers->size()));
    bmp.append(reinterpret_cast<const char*>(dib.bits()), qsizetype(dib.byteCount()));
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/png"), png);
    data->setData(QStringLiteral("image/bmp"), bmp);
    return data;
}

} // namespace glanzer
