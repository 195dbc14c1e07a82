#include "output/bmp_writer.h"

#include "io/atomic_file.h"
#include "io/bmp_format.h"
#include "output/dib_image.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <semaphore>
#include <system_error>
#include <thread>

namespace glanzer {

namespace BmpWriter {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Bytes converted before each write: small enough to stay in the cache between the conversion
// and the kernel's copy, large enough that the calls cost nothing beside the copy.
constexpr std::size_t chunkBytes = 256 * 1024;

// Chunks the converter may run ahead of the writes.
constexpr int ringChunks = 4;

} // namespace

QString write(const QImage& picture, const QString& path) {
    if (picture.isNull())
        return systemReason(EINVAL);
    const int height = picture.height();
    const auto headers = bmpHeaders(picture.width(), height);
    if (!headers)
        return systemReason(EFBIG);
    const std::size_t rowBytes = bmpRowBytes(picture.width());
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, chunkBytes / rowBytes);
    const std::size_t chunkSize = rowsPerChunk * rowBytes;
    const std::unique_ptr<unsigned char[]> ring(new (std::nothrow) unsigned char[ringChunks * chunkSize]);
    if (!ring)
        return systemReason(ENOMEM);

    AtomicFile file(path, AtomicFile::SpecialFiles::WriteInto);
    if (!file.open() || !file.write(headers->data(), headers->size()))
        return file.errorString();

    // The rows are converted on a thread of their own, a few chunks ahead, while this one hands
    // the converted chunks to the kernel: converting and copying into the page cache each cost
    // about as much as the other, and on two cores the save then costs about the write alone.
    const std::size_t chunks = (static_cast<std::size_t>(height) + rowsPerChunk - 1) / rowsPerChunk;
    std::array<std::size_t, ringChunks> filledBytes{};
    std::counting_semaphore<ringChunks> empty(ringChunks);
    std::counting_semaphore<ringChunks> filled(0);
    std::atomic<bool> stop = false;
    DibRows rows(picture);
    int y = height - 1;
    // The next chunk of rows into `out`; no bytes when the conversion ran out of memory.
    const auto convertChunk = [&](unsigned char* out) {
        std::size_t bytes = 0;
        for (std::size_t r = 0; r < rowsPerChunk && y >= 0; ++r, --y, bytes += rowBytes)
            if (!rows.convert(y, out + bytes))
                return std::size_t{0};
        return bytes;
    };
    std::jthread converter;
    try {
        converter = std::jthread([&] {
            for (std::size_t k = 0; k < chunks; ++k) {
                empty.acquire();
                if (stop)
                    return;
                const std::size_t bytes = convertChunk(ring.get() + k % ringChunks * chunkSize);
                filledBytes[k % ringChunks] = bytes;
                filled.release();
                if (bytes == 0)
                    return;
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: each chunk is converted here, then written.
        for (std::size_t k = 0; k < chunks; ++k) {
            const std::size_t bytes = convertChunk(ring.get());
            if (bytes == 0)
                return systemReason(ENOMEM);
            if (!file.write(ring.get(), bytes))
                return file.errorString();
        }
        return file.commit() ? QString() : file.errorString();
    }

    QString error;
    for (std::size_t k = 0; k < chunks && error.isEmpty(); ++k) {
        filled.acquire();
        const std::size_t bytes = filledBytes[k % ringChunks];
        if (bytes == 0)
            error = systemReason(ENOMEM);
        else if (!file.write(ring.get() + k % ringChunks * chunkSize, bytes))
            error = file.errorString();
        else
            empty.release();
    }
    if (!error.isEmpty()) {
        stop = true;
        empty.release();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString write(const DibImage& image, const QString& path) {
    if (image.bits() == nullptr)
        return systemReason(ENOMEM);
    const auto headers = bmpHeaders(image.width(), image.height());
    if (!headers)
        return systemReason(EFBIG);
    AtomicFile file(path, AtomicFile::SpecialFiles::WriteInto);
    if (!file.open() || !file.write(headers->data(), headers->size()) ||
        !file.write(image.bits(), image.byteCount()) || !file.commit())
        return file.errorString();
    return {};
}

} // namespace BmpWriter

} // namespace glanzer
