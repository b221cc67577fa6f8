#include "imaging/Composite.h"

#include "imaging/Error.h"
#include "imaging/Limits.h"
#include "imaging/Pixels.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace tavix {

namespace {

constexpr std::uint32_t kRgbMask = 0x00ffffffu;

// Destination pixel i of n samples source floor((i + 0.5) * span / n), for i in [from, to).
std::vector<int> NearestIndices(int srcSpan, int dstSpan, int from, int to) {
    std::vector<int> map;
    map.reserve(static_cast<std::size_t>(std::max(0, to - from)));
    const std::int64_t twice = 2 * static_cast<std::int64_t>(dstSpan);
    for (int i = from; i < to; ++i)
        map.push_back(static_cast<int>(((2 * static_cast<std::int64_t>(i) + 1) * srcSpan) / twice));
    return map;
}

} // namespace

void CopyStretchedNonWhite(QImage& dest, const QImage& src, int x, int y, int width, int height) {
    if (dest.isNull() || src.isNull() || width <= 0 || height <= 0)
        return;
    if (dest.format() != QImage::Format_RGB32)
        dest = dest.convertToFormat(QImage::Format_RGB32);
    const QImage source = AsRgb32(src);
    // The part of the stretched picture that lands inside dest, in its own coordinates.
    const std::int64_t i0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
    const std::int64_t j0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
    const std::int64_t i1 =
        std::min<std::int64_t>(width, static_cast<std::int64_t>(dest.width()) - x);
    const std::int64_t j1 =
        std::min<std::int64_t>(height, static_cast<std::int64_t>(dest.height()) - y);
    if (i0 >= i1 || j0 >= j1)
        return;
    const std::vector<int> xmap =
        NearestIndices(source.width(), width, static_cast<int>(i0), static_cast<int>(i1));
    const std::vector<int> ymap =
        NearestIndices(source.height(), height, static_cast<int>(j0), static_cast<int>(j1));
    for (std::int64_t j = j0; j < j1; ++j) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(
            source.constScanLine(ymap[static_cast<std::size_t>(j - j0)]));
        auto* d = reinterpret_cast<std::uint32_t*>(dest.scanLine(static_cast<int>(y + j)));
        for (std::int64_t i = i0; i < i1; ++i) {
            const std::uint32_t p = s[xmap[static_cast<std::size_t>(i - i0)]];
            if ((p & kRgbMask) != kRgbMask)
                d[x + i] = p;
        }
    }
}

QImage BuildComposite(const QImage& photoPicture, const LayerGeometry& photo,
                      const std::vector<CompositeLayer>& layers, const QImage& logoPicture,
                      int logoWidth, int logoHeight, int scale) {
    const std::int64_t w = static_cast<std::int64_t>(photo.width) * scale;
    const std::int64_t h = static_cast<std::int64_t>(photo.height) * scale;
    if (w <= 0 || h <= 0)
        return {};
    if (w * h > kMaxPicturePixels)
        throw ImageError("The picture to save would be too large: " + std::to_string(w) + " x " +
                         std::to_string(h) + " pixels");
    QImage composite = MakeWhite(static_cast<int>(w), static_cast<int>(h));
    CopyStretchedNonWhite(composite, photoPicture, 0, 0, composite.width(), composite.height());
    // The photo is opaque: its white pixels are white in the composite too, which the white
    // start already gives.

    for (const CompositeLayer& layer : layers) {
        if (layer.picture.isNull() || layer.picture.width() <= 0 || layer.picture.height() <= 0)
            continue;
        const LayerGeometry& g = layer.geometry;
        const std::int64_t x = (static_cast<std::int64_t>(g.left) - photo.left) * scale;
        const std::int64_t y = (static_cast<std::int64_t>(g.top) - photo.top) * scale;
        const std::int64_t lw = static_cast<std::int64_t>(g.width) * scale;
        const std::int64_t lh = static_cast<std::int64_t>(g.height) * scale;
        if (lw <= 0 || lh <= 0 || lw > INT32_MAX || lh > INT32_MAX || x >= w || y >= h ||
            x + lw <= 0 || y + lh <= 0)
            continue;
        QImage picture = AsRgb32(layer.picture);
        if (layer.dropShadow) {
            // The shadow goes onto a copy; the layer's own picture stays as it is.
            QImage shaded = picture.copy();
            DrawDropShadow(picture, g, photoPicture, photo, kShadowCount, kShadowStep, shaded);
            picture = shaded;
        }
        CopyStretchedNonWhite(composite, picture, static_cast<int>(x), static_cast<int>(y),
                              static_cast<int>(lw), static_cast<int>(lh));
    }

    if (!logoPicture.isNull() && logoPicture.width() > 0 && logoPicture.height() > 0) {
        const std::int64_t x = 5 * static_cast<std::int64_t>(scale);
        const std::int64_t y = (static_cast<std::int64_t>(photo.height) - 5) * scale - logoHeight;
        if (y > INT32_MIN && y < INT32_MAX)
            CopyStretchedNonWhite(composite, logoPicture, static_cast<int>(x), static_cast<int>(y),
                                  logoWidth, logoHeight);
    }
    return composite;
}

} // namespace tavix
