/*
 * Blends a layer picture with the photo beneath it, adds a diagonal shadow, and pastes pictures
 * while leaving out one key colour. MapLayerRectToBase() turns screen geometry into a rectangle on
 * the photo; BlendOverBase() and DrawDropShadow() then sample that rectangle at the layer
 * picture's own size. White stands for an empty pixel in the blend and the shadow, so layers are
 * brought to RGB32 before they are tested for it. Source pictures stay unchanged; results go into
 * a new picture or into the one passed by reference.
 */
#include "imaging/Blend.h"

#include "imaging/Limits.h"
#include "imaging/Pixels.h"
#include "imaging/Rounding.h"

#include <algorithm>
#include <vector>

namespace tavix {

PictureRect MapLayerRectToBase(const LayerGeometry& layer, const LayerGeometry& base,
                               int basePicWidth, int basePicHeight) {
    if (base.width == 0 || base.height == 0) {
        return {};
    }
    const auto map = [](std::int64_t offset, int picSize, int shownSize) {
        // Products are formed in integers before the division in floating point.
        const std::int64_t product = offset * picSize;
        return RoundHalfAwayFromZero(static_cast<double>(product) / shownSize);
    };
    // Offsets are negative for a layer that starts left of or above the base. Both edges are
    // mapped from the base's corner, not one edge plus a mapped width, so layers that share an
    // edge on screen share it in the picture. With the layer at 130, 50 wide, and the base at 100,
    // 400 wide, for 1000 picture pixels, x1 is 30 * 1000 / 400 = 75 and x2 is 80 * 1000 / 400 =
    // 200.
    const std::int64_t dx = static_cast<std::int64_t>(layer.left) - base.left;
    const std::int64_t dy = static_cast<std::int64_t>(layer.top) - base.top;
    return {map(dx, basePicWidth, base.width), map(dy, basePicHeight, base.height),
            map(dx + layer.width, basePicWidth, base.width),
            map(dy + layer.height, basePicHeight, base.height)};
}

QImage BlendOverBase(const QImage& layerPic, const QImage& basePic, int x1, int y1, int x2, int y2,
                     int alpha) {
    if (layerPic.isNull()) {
        return {};
    }
    const QImage layer = AsRgb32(layerPic);
    const int pw = layer.width();
    const int ph = layer.height();
    // The photo crop under the layer; where the layer is not white the blend source holds the
    // layer pixel, elsewhere source and crop agree and the result is forced white anyway.
    QImage out = MakeWhite(pw, ph);
    StretchNearest(out, 0, 0, pw, ph, basePic, x1, y1, x2, y2);
    // The clamp keeps 255 - a from wrapping round, as both weights are unsigned.
    const std::uint32_t a = static_cast<std::uint32_t>(std::clamp(alpha, 0, 255));
    const std::uint32_t na = 255 - a;
    for (int y = 0; y < ph; ++y) {
        const auto* l = reinterpret_cast<const std::uint32_t*>(layer.constScanLine(y));
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < pw; ++x) {
            const std::uint32_t s = l[x];
            if (IsWhitePixel(s)) {
                d[x] = kWhitePixel;
                continue;
            }
            // The output still holds the photo crop here, so it is read before it is overwritten.
            // At alpha 153, a layer value of 200 over 100 gives (200 * 153 + 100 * 102) / 255 =
            // 160; the weights add up to 255, so no channel can overflow.
            const std::uint32_t b = d[x];
            const std::uint32_t r = (((s >> 16) & 0xff) * a + ((b >> 16) & 0xff) * na) / 255;
            const std::uint32_t g = (((s >> 8) & 0xff) * a + ((b >> 8) & 0xff) * na) / 255;
            const std::uint32_t bl = ((s & 0xff) * a + (b & 0xff) * na) / 255;
            d[x] = 0xff000000u | (r << 16) | (g << 8) | bl;
        }
    }
    return out;
}

QImage DropShadowShades(const QImage& layerPic, int count, std::uint32_t step) {
    if (layerPic.isNull()) {
        return {};
    }
    const QImage layer = AsRgb32(layerPic);
    const int w = layer.width();
    const int h = layer.height();
    QImage shadow = MakeWhite(w, h);
    const uchar* layerBits = layer.constBits();
    const qsizetype layerStride = layer.bytesPerLine();
    // The writable pointer is taken once, which spares a detach check for every shade pixel.
    uchar* shadowBits = shadow.bits();
    const qsizetype shadowStride = shadow.bytesPerLine();
    const auto layerRow = [&](int y) {
        return reinterpret_cast<const std::uint32_t*>(layerBits + layerStride * y);
    };
    // Every pixel a run reaches lies on the run's diagonal, and along a diagonal x and y grow
    // together, so walking rows top to bottom gives the same overwrites as walking columns.
    for (int y = 0; y + 1 < h; ++y) {
        const std::uint32_t* row = layerRow(y);
        const std::uint32_t* below = layerRow(y + 1);
        for (int x = 0; x + 1 < w; ++x) {
            if (IsWhitePixel(row[x]) || !IsWhitePixel(below[x + 1])) {
                continue;
            }
            std::uint32_t shade = 0;
            // Cuts the run at the picture's edge: from x = 95 in a width of 100, at most 4 steps
            // remain.
            const int steps = std::min({count, w - 1 - x, h - 1 - y});
            for (int k = 1; k <= steps; ++k) {
                const int px = x + k;
                const int py = y + k;
                // Item pixels on the diagonal are skipped but the shade still grows, so the tone
                // follows the distance from the start. Where two runs share a diagonal, the later
                // start is nearer and overwrites: (6, 6) gets 0x282828 from (0, 0) at step
                // 0x080808, then 0x000000 from a run that starts at (5, 5).
                if (IsWhitePixel(layerRow(py)[px])) {
                    reinterpret_cast<std::uint32_t*>(shadowBits + shadowStride * py)[px] =
                        ColorRefToRgb32(shade & kRgbMask);
                }
                shade += step;
            }
        }
    }
    return shadow;
}

void DrawDropShadow(const QImage& layerPic, const QImage& photoPic, const PictureRect& rectOnPhoto,
                    int count, std::uint32_t step, QImage& target) {
    if (layerPic.isNull() || target.isNull()) {
        return;
    }
    const QImage shades = DropShadowShades(layerPic, count, step);
    // What BlendOverBase(shades, photo, rect, 90) pasted with CopyNonWhitePixels gives, worked
    // out only where there is a shade: everywhere else that blend is white and pastes nothing.
    if (target.format() != QImage::Format_RGB32) {
        // Converts the caller's picture in place, since the loop below writes 32-bit pixels into
        // its rows.
        target = target.convertToFormat(QImage::Format_RGB32);
    }
    const QImage base = AsRgb32(photoPic);
    const int pw = shades.width();
    const int ph = shades.height();
    const int sw = rectOnPhoto.x2 - rectOnPhoto.x1;
    const int sh = rectOnPhoto.y2 - rectOnPhoto.y1;
    // Without a photo, or with an empty rectangle, all map entries are -1, which the range tests
    // below turn into white under the shade.
    const bool hasBase = !base.isNull() && sw > 0 && sh > 0;
    const std::vector<int> xmap = hasBase ? NearestMap(rectOnPhoto.x1, sw, pw, 0, pw)
                                          : std::vector<int>(static_cast<size_t>(pw), -1);
    const std::vector<int> ymap = hasBase ? NearestMap(rectOnPhoto.y1, sh, ph, 0, ph)
                                          : std::vector<int>(static_cast<size_t>(ph), -1);
    constexpr std::uint32_t a = 90;
    constexpr std::uint32_t na = 255 - a;
    // Only the area common to both is drawn, should the target differ in size from the layer
    // picture.
    const int w = std::min(target.width(), pw);
    const int h = std::min(target.height(), ph);
    for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(shades.constScanLine(y));
        auto* d = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        const int sy = ymap[static_cast<size_t>(y)];
        const auto* b = sy >= 0 && sy < base.height()
                            ? reinterpret_cast<const std::uint32_t*>(base.constScanLine(sy))
                            : nullptr;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t shade = s[x];
            if (IsWhitePixel(shade)) {
                continue;
            }
            const int sx = xmap[static_cast<size_t>(x)];
            // Places outside the photo count as white: a black shade there gives 255 * 165 / 255 =
            // 165, while over a photo value of 200 it gives 129.
            const std::uint32_t under =
                b != nullptr && sx >= 0 && sx < base.width() ? b[sx] : kWhitePixel;
            const std::uint32_t r =
                (((shade >> 16) & 0xff) * a + ((under >> 16) & 0xff) * na) / 255;
            const std::uint32_t g = (((shade >> 8) & 0xff) * a + ((under >> 8) & 0xff) * na) / 255;
            const std::uint32_t bl = ((shade & 0xff) * a + (under & 0xff) * na) / 255;
            const std::uint32_t blended = 0xff000000u | (r << 16) | (g << 8) | bl;
            if (!IsWhitePixel(blended)) {
                d[x] = blended;
            }
        }
    }
}

QImage BlendLayerOntoBase(const QImage& layerPic, const LayerGeometry& layerShown,
                          const QImage& basePic, const LayerGeometry& baseShown, int alpha) {
    return BlendOverBase(
        layerPic, basePic,
        MapLayerRectToBase(layerShown, baseShown, basePic.width(), basePic.height()), alpha);
}

void DrawDropShadow(const QImage& layerPic, const LayerGeometry& layerShown, const QImage& photoPic,
                    const LayerGeometry& photoShown, int count, std::uint32_t step,
                    QImage& target) {
    // The mapping uses the photo's own pixel size, not its shown size, because the shadow is
    // blended with the photo's pixels.
    DrawDropShadow(layerPic, photoPic,
                   MapLayerRectToBase(layerShown, photoShown, photoPic.width(), photoPic.height()),
                   count, step, target);
}

void CopyNonWhitePixels(QImage& dest, const QImage& src, int x, int y, std::uint32_t keyColour) {
    if (dest.isNull() || src.isNull()) {
        return;
    }
    if (dest.format() != QImage::Format_RGB32) {
        dest = dest.convertToFormat(QImage::Format_RGB32);
    }
    const QImage source = AsRgb32(src);
    // Clips the paste to the destination, in 64 bits so that position plus size cannot overflow.
    // With x = -10, a source 50 wide and a destination 30 wide, columns 0 to 29 are written from
    // source columns 10 to 39. A source wholly outside leaves an empty range and the loops do not
    // run.
    const std::int64_t x0 = std::max<std::int64_t>(0, x);
    const std::int64_t y0 = std::max<std::int64_t>(0, y);
    const std::int64_t x1 =
        std::min<std::int64_t>(dest.width(), static_cast<std::int64_t>(x) + source.width());
    const std::int64_t y1 =
        std::min<std::int64_t>(dest.height(), static_cast<std::int64_t>(y) + source.height());
    // The top byte is masked off here and in the test below, so only the colour decides whether a
    // pixel is left out.
    const std::uint32_t key = keyColour & kRgbMask;
    for (std::int64_t dy = y0; dy < y1; ++dy) {
        const auto* s =
            reinterpret_cast<const std::uint32_t*>(source.constScanLine(static_cast<int>(dy - y)));
        auto* d = reinterpret_cast<std::uint32_t*>(dest.scanLine(static_cast<int>(dy)));
        for (std::int64_t dx = x0; dx < x1; ++dx) {
            const std::uint32_t p = s[dx - x];
            if ((p & kRgbMask) != key) {
                d[dx] = p;
            }
        }
    }
}

} // namespace tavix
