/*
 * Sorts pictures by whether any pixel is less than opaque, and brings them into the matching
 * 32-bit format. HasTransparency() decides for both paths: an opaque picture goes through
 * AsRgb32(), one with transparency is either flattened over white or kept premultiplied.
 * MatchReaderAllocationLimit() stands apart and sets a limit for the whole process.
 */
#include "imaging/Alpha.h"

#include "imaging/Limits.h"
#include "imaging/Pixels.h"

#include <QImageReader>
#include <cstdint>

namespace tavix {

namespace {

QImage AsPremultiplied(const QImage& picture) {
    if (picture.format() == QImage::Format_ARGB32_Premultiplied) {
        return picture;
    }
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

bool HasTransparency(const QImage& picture) {
    if (picture.isNull() || !picture.hasAlphaChannel()) {
        return false;
    }
    // Alpha is the top byte in both 32-bit alpha formats; others are converted once.
    const QImage argb = picture.format() == QImage::Format_ARGB32 ||
                                picture.format() == QImage::Format_ARGB32_Premultiplied
                            ? picture
                            : picture.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    // Stops at the first pixel below 255; a picture with an alpha channel that is opaque
    // throughout costs a full scan.
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if ((row[x] >> 24) != 0xffu) {
                return true;
            }
        }
    }
    return false;
}

QImage FlattenOntoWhite(const QImage& picture) {
    if (!HasTransparency(picture)) {
        return AsRgb32(picture);
    }
    // Premultiplied colour already holds its own share, so adding white's share is a plain sum:
    // (128, 0, 0) at alpha 128 has 127 of white and becomes (255, 127, 127).
    const QImage src = AsPremultiplied(picture);
    QImage out = AllocateRgb32(src.width(), src.height());
    const int w = src.width();
    for (int y = 0; y < src.height(); ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // White's share is (255 - a) in every channel; capped for a colour above its alpha.
            const std::uint32_t p = s[x];
            const std::uint32_t white = 255u - (p >> 24);
            const auto over = [white](std::uint32_t c) {
                return c + white > 255u ? 255u : c + white;
            };
            d[x] = 0xff000000u | (over((p >> 16) & 0xffu) << 16) | (over((p >> 8) & 0xffu) << 8) |
                   over(p & 0xffu);
        }
    }
    return out;
}

QImage KeyedItemPicture(const QImage& picture) {
    return FlattenOntoWhite(picture);
}

QImage ItemPicture(const QImage& picture) {
    if (!HasTransparency(picture))
        return AsRgb32(picture);
    return AsPremultiplied(picture);
}

void MatchReaderAllocationLimit() {
    constexpr std::int64_t kBytesPerPixel = 8;
    constexpr std::int64_t kMiB = 1024 * 1024;
    // Qt takes the limit in whole MiB, so the bytes are rounded up: 1,000,000 pixels would be
    // 8,000,000 bytes and give 8, where plain division would give 7 and refuse allowed pictures.
    QImageReader::setAllocationLimit(
        static_cast<int>((kMaxPicturePixels * kBytesPerPixel + kMiB - 1) / kMiB));
}

} // namespace tavix
