#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace glanzer {

namespace Scanner {

// How a scanned page's samples are laid out, as the scanner sends them: lines top to
// bottom, each `bytesPerLine` long, samples of `depth` bits. Depth 1 packs eight pixels
// per byte, most significant bit first; depth 16 is in the host's byte order.
struct PageLayout {
    enum class Channels { Gray, Rgb };
    Channels channels = Channels::Gray;
    int depth = 8;
    int width = 0;
    int bytesPerLine = 0;

    // Whether rows of this layout can be turned into pixels.
    bool valid() const;
    bool operator==(const PageLayout&) const = default;
};

// Leaves bytes added by resize() unset: a page's buffer is filled by the scanner before
// anything reads it, and zeroing a page first costs as much as receiving it.
template <class T> struct UninitialisedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitialisedAllocator<U>; };
    UninitialisedAllocator() = default;
    template <class U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}

    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
using PageBytes = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

// Turns one scanned line into blue-green-red bytes (3 per pixel). A 1-bit grey sample of
// 1 is black; a 1-bit colour sample of 1 is full intensity.
void toBgr(const PageLayout& layout, std::span<const std::uint8_t> line, std::span<std::uint8_t> bgr);

} // namespace Scanner

} // namespace glanzer
