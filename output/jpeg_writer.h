#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

class QImage;

namespace glanzer {

class DibImage;

namespace JpegWriter {

// What write() and encode() raise: the system's or the encoder's own words, for a message a
// user can act on.
class Error : public std::runtime_error {
public:
    explicit Error(QString reason);
    const QString& reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};

// A baseline JFIF file of three components, 4:2:0, in memory: the pieces to be written one after
// the other. A large picture is encoded in horizontal strips side by side, one per processor, and
// the strips joined into the one scan with a restart marker between two: a decoder gets exactly
// the pixels of the same picture encoded in one piece.
class Encoded {
public:
    struct Strip;

    Encoded();
    Encoded(Encoded&&) noexcept;
    Encoded& operator=(Encoded&&) noexcept;
    ~Encoded();

    const std::vector<std::span<const unsigned char>>& pieces() const { return m_pieces; }
    std::size_t size() const;

private:
    friend struct Encoder;

    std::vector<Strip> m_strips;
    std::vector<unsigned char> m_headers; // the first strip's, for the whole picture
    std::vector<std::span<const unsigned char>> m_pieces;
};

// The number of strips write() encodes a `width` × `height` picture in: one per processor for a
// large picture, one for a small one, whose threads would cost more than they save.
int stripsFor(int width, int height);

// `picture` (any format; the 32-bit ones read where they lie, no copy made) encoded at `quality`
// (1-100) in `strips` strips, fewer when the picture has fewer rows of coding units or a strip would
// hold more units than a restart interval can count. Raises Error with the encoder's words.
Encoded encodeStrips(const QImage& picture, int quality, int strips);
// The DIB's bottom-up blue-green-red buffer encoded in place, as above.
Encoded encodeStrips(const DibImage& image, int quality, int strips);

// Writes the picture encoded as above at `quality`, in stripsFor() strips.
//
// The file is written under a temporary name in the same folder and renamed over `path`
// when complete; a file it replaces passes on its access and modification times and its
// permission bits. On failure nothing at `path` changes and Error is raised with the encoder's
// words when encoding fails, the system's when the file cannot be written. An empty picture
// fails in the encoder.
void write(const QImage& picture, const QString& path, int quality);
void write(const DibImage& image, const QString& path, int quality);

} // namespace JpegWriter

} // namespace glanzer
