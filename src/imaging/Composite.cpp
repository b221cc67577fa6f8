#include "imaging/Composite.h"

#include "imaging/Error.h"
#include "imaging/Jpeg.h"
#include "imaging/Limits.h"
#include "imaging/Pixels.h"
#include "imaging/TransparentLayer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavix {

namespace {

// Rows rendered at a time when the whole composite is built: a band of a wide composite still
// stays in the processor's cache while every layer is pasted over it.
constexpr int kRenderBandRows = 32;

// A picture stretched onto the composite: the destination columns [x0, x1) and rows [y0, y1)
// it covers inside the composite, and for each the source column or row it samples.
struct PlacedPicture {
    QImage picture; // Format_RGB32
    int x0 = 0;
    int x1 = 0;
    int y0 = 0;
    int y1 = 0;
    std::vector<int> xmap;
    std::vector<int> ymap;
};

// `src` stretched to width x height with its top left corner at (x, y) of a destWidth x
// destHeight composite; nothing when no part of it lands inside. Only the part inside is mapped,
// so a layer zoomed far beyond the composite costs nothing extra.
std::optional<PlacedPicture> Place(const QImage& src, std::int64_t x, std::int64_t y,
                                   std::int64_t width, std::int64_t height, int destWidth,
                                   int destHeight) {
    if (src.isNull() || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return std::nullopt;
    const std::int64_t i0 = std::max<std::int64_t>(0, -x);
    const std::int64_t j0 = std::max<std::int64_t>(0, -y);
    const std::int64_t i1 = std::min<std::int64_t>(width, destWidth - x);
    const std::int64_t j1 = std::min<std::int64_t>(height, destHeight - y);
    if (i0 >= i1 || j0 >= j1)
        return std::nullopt;
    PlacedPicture placed;
    placed.picture = AsRgb32(src);
    placed.x0 = static_cast<int>(x + i0);
    placed.x1 = static_cast<int>(x + i1);
    placed.y0 = static_cast<int>(y + j0);
    placed.y1 = static_cast<int>(y + j1);
    placed.xmap = NearestMap(0, placed.picture.width(), static_cast<int>(width),
                             static_cast<int>(i0), static_cast<int>(i1));
    placed.ymap = NearestMap(0, placed.picture.height(), static_cast<int>(height),
                             static_cast<int>(j0), static_cast<int>(j1));
    return placed;
}

inline const std::uint32_t* SourceRow(const PlacedPicture& p, int destRow) {
    return reinterpret_cast<const std::uint32_t*>(
        p.picture.constScanLine(p.ymap[static_cast<std::size_t>(destRow - p.y0)]));
}

// Pastes the non-white pixels of `p` over rows [first, last) of the composite, whose row
// `first` starts at `bits`. Each source row is trimmed of its white margins first (item
// pictures are mostly white around the item), and one sampled by several destination rows in a
// row (an enlarged picture) is stretched only once into `scratch`; pasting from there is a
// plain select that the compiler vectorises.
void PasteRows(const PlacedPicture& p, int first, int last, uchar* bits, qsizetype stride,
               std::vector<std::uint32_t>& scratch) {
    const int from = std::max(first, p.y0);
    const int to = std::min(last, p.y1);
    const int n = p.x1 - p.x0;
    if (from >= to)
        return;
    scratch.resize(static_cast<std::size_t>(n));
    std::uint32_t* stretched = scratch.data();
    const int* xmap = p.xmap.data();
    int stretchedRow = -1;
    int i0 = 0; // the stretched row's non-white part: [i0, i1)
    int i1 = 0;
    for (int y = from; y < to; ++y) {
        const int sy = p.ymap[static_cast<std::size_t>(y - p.y0)];
        if (sy != stretchedRow) {
            stretchedRow = sy;
            const std::uint32_t* s = SourceRow(p, y);
            // xmap never decreases, so the sampled columns lie in [xmap[0], xmap[n - 1]].
            int lo = xmap[0];
            int hi = xmap[n - 1];
            while (lo <= hi && IsWhitePixel(s[lo]))
                ++lo;
            while (hi >= lo && IsWhitePixel(s[hi]))
                --hi;
            i0 = static_cast<int>(std::lower_bound(xmap, xmap + n, lo) - xmap);
            i1 = static_cast<int>(std::upper_bound(xmap, xmap + n, hi) - xmap);
            for (int i = i0; i < i1; ++i)
                stretched[i] = s[xmap[i]];
        }
        auto* d = reinterpret_cast<std::uint32_t*>(bits + stride * (y - first)) + p.x0;
        for (int i = i0; i < i1; ++i) {
            const std::uint32_t v = stretched[i];
            d[i] = IsWhitePixel(v) ? d[i] : v;
        }
    }
}

// Everything the composite is made of, placed and ready: rows can then be rendered in any
// bands, on any one thread at a time, and always come out the same.
class CompositeRenderer {
public:
    CompositeRenderer(const QImage& photoPicture, const LayerGeometry& photo,
                      const std::vector<CompositeLayer>& layers, const QImage& logoPicture,
                      int logoWidth, int logoHeight, int scale) {
        const std::int64_t w = static_cast<std::int64_t>(photo.width) * scale;
        const std::int64_t h = static_cast<std::int64_t>(photo.height) * scale;
        if (w <= 0 || h <= 0)
            return;
        if (w * h > kMaxPicturePixels)
            throw ImageError("The picture to save would be too large: " + std::to_string(w) +
                             " x " + std::to_string(h) + " pixels");
        width_ = static_cast<int>(w);
        height_ = static_cast<int>(h);
        origin_ = QPoint(photo.left, photo.top);
        scale_ = scale;
        photo_ = Place(photoPicture, 0, 0, w, h, width_, height_);
        for (const CompositeLayer& layer : layers) {
            if (layer.picture.isNull() || layer.picture.width() <= 0 || layer.picture.height() <= 0)
                continue;
            const LayerGeometry& g = layer.geometry;
            const std::int64_t x = (static_cast<std::int64_t>(g.left) - photo.left) * scale;
            const std::int64_t y = (static_cast<std::int64_t>(g.top) - photo.top) * scale;
            const std::int64_t lw = static_cast<std::int64_t>(g.width) * scale;
            const std::int64_t lh = static_cast<std::int64_t>(g.height) * scale;
            if (layer.transparent) {
                // Turned, and with its shadow, it may reach beyond its rectangle: the drawing
                // clips it to each band.
                if (lw > 0 && lh > 0)
                    overlays_.push_back(TransparentOverlay(layer));
                continue;
            }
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
            if (auto placed = Place(picture, x, y, lw, lh, width_, height_))
                overlays_.push_back(Overlay{std::move(*placed)});
        }
        if (!logoPicture.isNull() && logoPicture.width() > 0 && logoPicture.height() > 0) {
            const std::int64_t x = 5 * static_cast<std::int64_t>(scale);
            const std::int64_t y =
                (static_cast<std::int64_t>(photo.height) - 5) * scale - logoHeight;
            if (y > INT32_MIN && y < INT32_MAX) {
                if (auto placed = Place(logoPicture, x, y, logoWidth, logoHeight, width_, height_))
                    overlays_.push_back(Overlay{std::move(*placed)});
            }
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // Rows [first, first + count) of the composite into `bits`, one row every `stride` bytes.
    void render(int first, int count, uchar* bits, qsizetype stride) const {
        const int last = first + count;
        std::vector<std::uint32_t> scratch;
        // The photo covers the whole composite and is opaque: its white pixels are white in the
        // composite too, so every pixel is written and nothing needs a white start.
        for (int y = first; y < last; ++y) {
            auto* d = reinterpret_cast<std::uint32_t*>(bits + stride * (y - first));
            if (!photo_) {
                std::fill(d, d + width_, kWhitePixel);
                continue;
            }
            const std::uint32_t* s = SourceRow(*photo_, y);
            const int* xmap = photo_->xmap.data();
            // A reduced photo is read in scattered rows, which the processor does not foresee:
            // the next row is fetched while this one is copied.
            const std::uint32_t* next = y + 1 < height_ ? SourceRow(*photo_, y + 1) : s;
            constexpr int kChunk = 16;
            int x = 0;
            for (; x + kChunk <= width_; x += kChunk) {
                __builtin_prefetch(next + xmap[x]);
                __builtin_prefetch(next + xmap[x + kChunk / 2]);
                for (int i = x; i < x + kChunk; ++i) {
                    const std::uint32_t p = s[xmap[i]];
                    d[i] = IsWhitePixel(p) ? kWhitePixel : p;
                }
            }
            for (; x < width_; ++x) {
                const std::uint32_t p = s[xmap[x]];
                d[x] = IsWhitePixel(p) ? kWhitePixel : p;
            }
        }
        for (const Overlay& overlay : overlays_) {
            if (overlay.keyed) {
                PasteRows(*overlay.keyed, first, last, bits, stride, scratch);
                continue;
            }
            // The band as an image over the same memory: drawn into, never copied.
            QImage band(bits, width_, count, stride, QImage::Format_RGB32);
            DrawTransparentLayer(band, overlay.item, {origin_, scale_, QPoint(0, first)},
                                 &overlay.cache);
        }
    }

private:
    // A keyed layer as placed, or a transparent one as data with what its drawing keeps between
    // bands (the reduced picture).
    struct Overlay {
        std::optional<PlacedPicture> keyed;
        TransparentItem item;
        mutable TransparentLayerCache cache;
    };

    static Overlay TransparentOverlay(const CompositeLayer& layer) {
        Overlay o;
        o.item.picture = layer.picture;
        o.item.shown = layer.geometry;
        o.item.angle = layer.angle;
        o.item.mirrored = layer.mirrored;
        o.item.opacity = layer.opacity;
        o.item.dropShadow = layer.dropShadow;
        o.cache.setKeepDrawn(false);
        return o;
    }

    int width_ = 0;
    int height_ = 0;
    QPoint origin_;
    int scale_ = 1;
    std::optional<PlacedPicture> photo_;
    std::vector<Overlay> overlays_; // layers in order, then the logo
};

} // namespace

void CopyStretchedNonWhite(QImage& dest, const QImage& src, int x, int y, int width, int height) {
    if (dest.isNull() || src.isNull() || width <= 0 || height <= 0)
        return;
    if (dest.format() != QImage::Format_RGB32)
        dest = dest.convertToFormat(QImage::Format_RGB32);
    const std::optional<PlacedPicture> placed =
        Place(src, x, y, width, height, dest.width(), dest.height());
    if (!placed)
        return;
    std::vector<std::uint32_t> scratch;
    PasteRows(*placed, 0, dest.height(), dest.bits(), dest.bytesPerLine(), scratch);
}

QImage BuildComposite(const QImage& photoPicture, const LayerGeometry& photo,
                      const std::vector<CompositeLayer>& layers, const QImage& logoPicture,
                      int logoWidth, int logoHeight, int scale) {
    const CompositeRenderer renderer(photoPicture, photo, layers, logoPicture, logoWidth,
                                     logoHeight, scale);
    if (renderer.width() <= 0)
        return {};
    QImage composite = AllocateRgb32(renderer.width(), renderer.height());
    uchar* bits = composite.bits();
    const qsizetype stride = composite.bytesPerLine();
    for (int y = 0; y < renderer.height(); y += kRenderBandRows) {
        const int rows = std::min(kRenderBandRows, renderer.height() - y);
        renderer.render(y, rows, bits + stride * y, stride);
    }
    return composite;
}

QByteArray CompositeToJpeg(const QImage& photoPicture, const LayerGeometry& photo,
                           const std::vector<CompositeLayer>& layers, const QImage& logoPicture,
                           int logoWidth, int logoHeight, int scale, int quality) {
    const CompositeRenderer renderer(photoPicture, photo, layers, logoPicture, logoWidth,
                                     logoHeight, scale);
    if (renderer.width() <= 0)
        throw ImageError("Cannot encode an empty picture as JPEG");
    return BandsToJpeg(renderer.width(), renderer.height(), quality,
                       [&renderer](int first, int count, uchar* rows, qsizetype stride) {
                           renderer.render(first, count, rows, stride);
                       });
}

} // namespace tavix
