#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

namespace glanzer {

// A picture another Glanzer hands to the running window, as a PNG file's bytes. The bytes come
// from outside this process: their header is believed only within bounds, before any pixel
// memory is taken.
namespace HandedPicture {

struct Bounds {
    // The X protocol's largest screen side.
    int maxSide = 32767;
    // A gibibyte of pixels at four bytes each (a 16K screen is an eighth of it).
    std::int64_t maxPixels = std::int64_t(1) << 28;
};

// The largest file taken: a PNG of the largest picture allowed, stored without compression.
inline constexpr std::size_t maxFileBytes = std::size_t(3) << 30;

// The size the PNG header gives, when the bytes start as a PNG and that size is within
// `bounds`; else none.
std::optional<QSize> size(QByteArrayView png, const Bounds& bounds = {});

// The decoded picture, of the size its header gives and within `bounds`; a null picture when
// the bytes are no PNG, break off, or go beyond the bounds.
QImage decode(QByteArrayView png, const Bounds& bounds = {});

} // namespace HandedPicture

} // namespace glanzer
