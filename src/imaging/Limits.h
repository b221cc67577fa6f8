#pragma once

#include <cstdint>

namespace tavix {

// Pictures larger than this are refused like damaged files: a 12-megapixel phone photo is far
// below it, a forged header claiming billions of pixels is far above.
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;

// The empty pixel of every overlay routine (QImage Format_RGB32 keeps 0xffRRGGBB).
inline constexpr std::uint32_t kWhitePixel = 0xffffffffu;

// The colour bits of a pixel; its top byte never counts.
inline constexpr std::uint32_t kRgbMask = 0x00ffffffu;

// Whether a pixel is white, the colour every overlay routine leaves out.
constexpr bool IsWhitePixel(std::uint32_t p) {
    return (p & kRgbMask) == kRgbMask;
}

} // namespace tavix
