#include "output/jpeg_writer.h"

#include "output/dib_section.h"
#include "platform/atomic_file.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <turbojpeg.h>

#include <memory>
#include <utility>

namespace mIntelJPEGLibrary {

namespace {

constexpr long errorNumber = 26001;

struct CompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Compressor = std::unique_ptr<void, CompressorDeleter>;

struct JpegBufferDeleter {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using JpegBuffer = std::unique_ptr<unsigned char, JpegBufferDeleter>;

[[noreturn]] void raise(const char* what, int code, const QString& reason) {
    throw JpegWriteError(QLatin1String(what) + QString::number(code), reason);
}

} // namespace

JpegWriteError::JpegWriteError(const QString& description, QString reason)
    : AppError(errorNumber,
               QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                   QStringLiteral(".mIntelJPEGLibrary"),
               description)
    , m_reason(std::move(reason)) {}

void WriteJpegFile(const cDIBSection& dib, const QString& path, int quality) {
    const Compressor compressor(tjInitCompress());
    if (!compressor)
        raise("Failed to initialise the IJL library: ", tjGetErrorCode(nullptr),
              QString::fromLocal8Bit(tjGetErrorStr2(nullptr)));

    // The DIB is read where it lies: blue-green-red, its own row pitch, bottom row first.
    unsigned char* jpegBytes = nullptr;
    unsigned long jpegSize = 0;
    const int status =
        tjCompress2(compressor.get(), dib.DIBSectionBitsPtr(), dib.Width(), dib.BytesPerScanLine(),
                    dib.Height(), TJPF_BGR, &jpegBytes, &jpegSize, TJSAMP_420, quality, TJFLAG_BOTTOMUP);
    const JpegBuffer jpeg(jpegBytes);
    if (status != 0)
        raise("Failed to save to JPG ", tjGetErrorCode(compressor.get()),
              QString::fromLocal8Bit(tjGetErrorStr2(compressor.get())));

    AtomicFile file(path);
    if (!file.open() || !file.write(jpeg.get(), jpegSize) || !file.commit(AtomicFile::Times::KeepReplaced))
        raise("Failed to save to JPG ", file.error(), file.errorString());
}

} // namespace mIntelJPEGLibrary
