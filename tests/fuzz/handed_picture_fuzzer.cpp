// The picture handed to the running window, from any bytes: a picture within the bounds, of the
// size its header gave, or none; never a crash, never more memory than the bounds allow.
#include "fuzz_support.h"

#include "app/handed_picture.h"

using namespace glanzer;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Qt's warnings about each broken input would drown the fuzzer's own report (libpng's own
    // error lines, which Qt leaves to libpng, still show).
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small bounds keep each run short; the rules are the same as the real ones.
    const HandedPicture::Bounds bounds{512, 512 * 256};
    const QByteArrayView png(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QSize> told = HandedPicture::size(png, bounds);
    if (told)
        require(told->width() > 0 && told->height() > 0 && told->width() <= bounds.maxSide &&
                    told->height() <= bounds.maxSide &&
                    std::int64_t(told->width()) * told->height() <= bounds.maxPixels,
                "the size told is within the bounds");
    const QImage picture = HandedPicture::decode(png, bounds);
    if (!picture.isNull())
        require(told && picture.size() == *told, "a picture has the size its header told");
    return 0;
}
