#include "imaging/TransparentLayer.h"

#include "imaging/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tavix {

namespace {

constexpr double kPi = 3.14159265358979323846;

// round(x / 255) for 0 <= x <= 255 * 255 + 255.
inline std::uint32_t Div255(std::uint32_t x) {
    return (x + 128u + ((x + 128u) >> 8)) >> 8;
}

inline float Clamp01(float v) {
    return v < 0.f ? 0.f : (v > 1.f ? 1.f : v);
}

QImage AsPremultiplied(const QImage& picture) {
    if (picture.format() == QImage::Format_ARGB32_Premultiplied)
        return picture;
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage NewImage(int width, int height, QImage::Format format) {
    QImage image(width, height, format);
    if (image.isNull())
        throw ImageError("Not enough memory to draw a layer of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels");
    return image;
}

// One axis of an area-averaging reduction: output i covers source [i * f, (i + 1) * f) with
// f = from / to; each source index it touches gets the covered share of that interval.
struct AxisWeights {
    std::vector<int> first;  // first source index of output i
    std::vector<int> count;  // how many source indices it reads
    std::vector<int> offset; // where its weights start in `weight`
    std::vector<float> weight;
};

AxisWeights AreaWeights(int from, int to) {
    AxisWeights w;
    w.first.resize(static_cast<std::size_t>(to));
    w.count.resize(static_cast<std::size_t>(to));
    w.offset.resize(static_cast<std::size_t>(to));
    const double f = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        const double lo = i * f;
        const double hi = std::min(static_cast<double>(from), (i + 1) * f);
        const int j0 = std::min(from - 1, static_cast<int>(std::floor(lo)));
        const int j1 = std::max(j0 + 1, std::min(from, static_cast<int>(std::ceil(hi))));
        w.first[static_cast<std::size_t>(i)] = j0;
        w.count[static_cast<std::size_t>(i)] = j1 - j0;
        w.offset[static_cast<std::size_t>(i)] = static_cast<int>(w.weight.size());
        for (int j = j0; j < j1; ++j) {
            const double cover = std::min(hi, j + 1.0) - std::max(lo, static_cast<double>(j));
            w.weight.push_back(static_cast<float>(std::max(0.0, cover) / f));
        }
    }
    return w;
}

// The geometry of one draw, in target pixels relative to the unturned rectangle's top left.
struct Frame {
    double width = 0; // the unturned rectangle at the target's scale
    double height = 0;
    double cosA = 1;
    double sinA = 0;
    // The turned box, whole pixels, right and bottom exclusive.
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Frame MakeFrame(double width, double height, double angle) {
    Frame f;
    f.width = width;
    f.height = height;
    if (angle != 0) {
        const double theta = angle / 180.0 * kPi;
        f.cosA = std::cos(theta);
        f.sinA = std::sin(theta);
    }
    const double hw = (std::abs(width * f.cosA) + std::abs(height * f.sinA)) / 2;
    const double hh = (std::abs(width * f.sinA) + std::abs(height * f.cosA)) / 2;
    // A turn by a right angle leaves rounding dust in cos or sin; it must not widen the box.
    constexpr double kDust = 1e-6;
    f.x0 = static_cast<std::int64_t>(std::floor(width / 2 - hw + kDust));
    f.x1 = static_cast<std::int64_t>(std::ceil(width / 2 + hw - kDust));
    f.y0 = static_cast<std::int64_t>(std::floor(height / 2 - hh + kDust));
    f.y1 = static_cast<std::int64_t>(std::ceil(height / 2 + hh - kDust));
    return f;
}

// The intersection of two rectangles given as [x0, x1) x [y0, y1); empty when x0 >= x1.
struct Span {
    std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Span Intersect(const Span& a, const Span& b) {
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The item's look at any point of the frame: the point mapped back into `source`
// (premultiplied), sampled bilinearly with its edges clamped, and weighted by how much of a pixel
// there the turned rectangle covers along each edge's normal.
class TurnedSampler {
public:
    TurnedSampler(const QImage& source, const Frame& f, bool mirrored)
        : f_(f), mirrored_(mirrored), bits_(source.constBits()), stride_(source.bytesPerLine()),
          sw_(source.width()), sh_(source.height()), toSourceX_(sw_ / f.width),
          toSourceY_(sh_ / f.height) {}

    // The unturned position (px, py) of the target point (X, Y), both relative to the unturned
    // rectangle's top left.
    void unturn(double X, double Y, double& px, double& py) const {
        const double cx = f_.width / 2;
        const double cy = f_.height / 2;
        px = cx + (X - cx) * f_.cosA + (Y - cy) * f_.sinA;
        py = cy - (X - cx) * f_.sinA + (Y - cy) * f_.cosA;
    }

    // How much of a pixel centred at the unturned (px, py) the rectangle covers.
    float cover(double px, double py) const {
        return Clamp01(static_cast<float>(px + 0.5)) *
               Clamp01(static_cast<float>(f_.width - px + 0.5)) *
               Clamp01(static_cast<float>(py + 0.5)) *
               Clamp01(static_cast<float>(f_.height - py + 0.5));
    }

    // The four neighbours of the unturned (px, py) and their weights, times `weight`.
    void neighbours(double px, double py, float weight, std::uint32_t p[4], float w[4]) const {
        double u = px * toSourceX_;
        if (mirrored_)
            u = sw_ - u;
        const double fx = u - 0.5;
        const double fy = py * toSourceY_ - 0.5;
        const double flx = std::floor(fx);
        const double fly = std::floor(fy);
        const float tx = static_cast<float>(fx - flx);
        const float ty = static_cast<float>(fy - fly);
        const int ix = static_cast<int>(std::clamp(flx, -1.0, static_cast<double>(sw_)));
        const int iy = static_cast<int>(std::clamp(fly, -1.0, static_cast<double>(sh_)));
        const int xa = std::clamp(ix, 0, sw_ - 1);
        const int xb = std::clamp(ix + 1, 0, sw_ - 1);
        const auto* ra =
            reinterpret_cast<const std::uint32_t*>(bits_ + stride_ * std::clamp(iy, 0, sh_ - 1));
        const auto* rb = reinterpret_cast<const std::uint32_t*>(
            bits_ + stride_ * std::clamp(iy + 1, 0, sh_ - 1));
        p[0] = ra[xa];
        p[1] = ra[xb];
        p[2] = rb[xa];
        p[3] = rb[xb];
        w[0] = (1 - tx) * (1 - ty) * weight;
        w[1] = tx * (1 - ty) * weight;
        w[2] = (1 - tx) * ty * weight;
        w[3] = tx * ty * weight;
    }

    // The premultiplied pixel at the unturned (px, py).
    std::uint32_t pixel(double px, double py) const {
        const float c = cover(px, py);
        if (c <= 0.f)
            return 0;
        std::uint32_t p[4];
        float w[4];
        neighbours(px, py, c, p, w);
        std::uint32_t result = 0;
        std::uint32_t alpha = 0;
        for (int shift = 24; shift >= 0; shift -= 8) {
            const float v = static_cast<float>((p[0] >> shift) & 0xffu) * w[0] +
                            static_cast<float>((p[1] >> shift) & 0xffu) * w[1] +
                            static_cast<float>((p[2] >> shift) & 0xffu) * w[2] +
                            static_cast<float>((p[3] >> shift) & 0xffu) * w[3];
            std::uint32_t v8 = static_cast<std::uint32_t>(std::min(255.f, v + 0.5f));
            if (shift == 24)
                alpha = v8;
            else
                v8 = std::min(v8, alpha); // premultiplied: no channel above its alpha
            result |= v8 << shift;
        }
        return result;
    }

    // The alpha (0..255, unrounded) at the target point (X, Y).
    float alphaAt(double X, double Y) const {
        double px = 0;
        double py = 0;
        unturn(X, Y, px, py);
        const float c = cover(px, py);
        if (c <= 0.f)
            return 0.f;
        std::uint32_t p[4];
        float w[4];
        neighbours(px, py, c, p, w);
        return static_cast<float>(p[0] >> 24) * w[0] + static_cast<float>(p[1] >> 24) * w[1] +
               static_cast<float>(p[2] >> 24) * w[2] + static_cast<float>(p[3] >> 24) * w[3];
    }

    const Frame& frame() const { return f_; }

private:
    Frame f_;
    bool mirrored_;
    const uchar* bits_;
    qsizetype stride_;
    int sw_;
    int sh_;
    double toSourceX_;
    double toSourceY_;
};

// The item turned over `region` of the frame, one pixel centre at a time.
QImage RenderTurned(const TurnedSampler& sampler, const Span& region) {
    const int w = static_cast<int>(region.x1 - region.x0);
    const int h = static_cast<int>(region.y1 - region.y0);
    QImage out = NewImage(w, h, QImage::Format_ARGB32_Premultiplied);
    const Frame& f = sampler.frame();
    for (int j = 0; j < h; ++j) {
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(j));
        // The unturned position of the row's first pixel centre, then its step along the row.
        double px = 0;
        double py = 0;
        sampler.unturn(static_cast<double>(region.x0) + 0.5,
                       static_cast<double>(region.y0 + j) + 0.5, px, py);
        for (int i = 0; i < w; ++i, px += f.cosA, py -= f.sinA)
            d[i] = sampler.pixel(px, py);
    }
    return out;
}

// The unturned, unmirrored fast case: the source already has the rectangle's size, so the
// turned picture is the region of it.
QImage CopyRegion(const QImage& source, const Span& region) {
    return source.copy(static_cast<int>(region.x0), static_cast<int>(region.y0),
                       static_cast<int>(region.x1 - region.x0),
                       static_cast<int>(region.y1 - region.y0));
}

// The shadow's alpha over `region` of the frame: for k = 1..kShadowCount, the item's alpha seen
// k picture pixels up and left (dx, dy target pixels a step), weakened by the fade of step k and
// the strength; the strongest step wins.
QImage RenderShade(const TurnedSampler& sampler, const Span& region, double dx, double dy) {
    const int w = static_cast<int>(region.x1 - region.x0);
    const int h = static_cast<int>(region.y1 - region.y0);
    QImage out = NewImage(w, h, QImage::Format_Alpha8);
    const Frame& f = sampler.frame();
    float weight[kShadowCount];
    for (int k = 1; k <= kShadowCount; ++k)
        weight[k - 1] = static_cast<float>(255 - kShadowFade * (k - 1)) / 255.f *
                        static_cast<float>(kShadowStrength) / 255.f;
    for (int j = 0; j < h; ++j) {
        uchar* d = out.scanLine(j);
        const double Y = static_cast<double>(region.y0 + j) + 0.5;
        for (int i = 0; i < w; ++i) {
            const double X = static_cast<double>(region.x0 + i) + 0.5;
            float best = 0.f;
            for (int k = 1; k <= kShadowCount; ++k) {
                const double sx = X - k * dx;
                const double sy = Y - k * dy;
                // Further steps lie further up and left: past the box, nothing more to see.
                if (sx < static_cast<double>(f.x0) - 1 || sy < static_cast<double>(f.y0) - 1)
                    break;
                if (sx > static_cast<double>(f.x1) + 1 || sy > static_cast<double>(f.y1) + 1)
                    continue;
                best = std::max(best, sampler.alphaAt(sx, sy) * weight[k - 1]);
            }
            d[i] = static_cast<uchar>(std::min(255.f, best + 0.5f));
        }
    }
    return out;
}

// `layer` (premultiplied) laid over `target` with its top left at (x, y), every pixel weighed
// by opacity / 255; what falls outside the target is dropped.
void Over(QImage& target, const QImage& layer, std::int64_t x, std::int64_t y, int opacity) {
    const Span s = Intersect({x, y, x + layer.width(), y + layer.height()},
                             {0, 0, target.width(), target.height()});
    if (s.empty())
        return;
    const int n = static_cast<int>(s.x1 - s.x0);
    const auto op = static_cast<std::uint32_t>(opacity);
    for (std::int64_t ty = s.y0; ty < s.y1; ++ty) {
        const auto* src =
            reinterpret_cast<const std::uint32_t*>(layer.constScanLine(static_cast<int>(ty - y))) +
            (s.x0 - x);
        auto* d = reinterpret_cast<std::uint32_t*>(target.scanLine(static_cast<int>(ty))) + s.x0;
        if (op == 255u) {
            for (int i = 0; i < n; ++i) {
                const std::uint32_t p = src[i];
                const std::uint32_t keep = 255u - (p >> 24);
                if (keep == 255u)
                    continue;
                if (keep == 0) {
                    d[i] = p;
                    continue;
                }
                const std::uint32_t q = d[i];
                d[i] = ((((p >> 24) & 0xffu) + Div255(((q >> 24) & 0xffu) * keep)) << 24) |
                       ((((p >> 16) & 0xffu) + Div255(((q >> 16) & 0xffu) * keep)) << 16) |
                       ((((p >> 8) & 0xffu) + Div255(((q >> 8) & 0xffu) * keep)) << 8) |
                       ((p & 0xffu) + Div255((q & 0xffu) * keep));
            }
            continue;
        }
        // With an opacity, both shares in one sum over 255 * 255, rounded once.
        for (int i = 0; i < n; ++i) {
            const std::uint32_t p = src[i];
            if (p == 0)
                continue;
            const std::uint32_t keep = 65025u - (p >> 24) * op;
            const std::uint32_t q = d[i];
            std::uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t v =
                    ((p >> shift) & 0xffu) * op * 255u + ((q >> shift) & 0xffu) * keep;
                out |= ((v + 32512u) / 65025u) << shift;
            }
            d[i] = out;
        }
    }
}

// Black at the alpha of `shade` (times opacity / 255) laid over `target` at (x, y).
void ShadeOver(QImage& target, const QImage& shade, std::int64_t x, std::int64_t y, int opacity) {
    const Span s = Intersect({x, y, x + shade.width(), y + shade.height()},
                             {0, 0, target.width(), target.height()});
    if (s.empty())
        return;
    const int n = static_cast<int>(s.x1 - s.x0);
    const auto op = static_cast<std::uint32_t>(opacity);
    for (std::int64_t ty = s.y0; ty < s.y1; ++ty) {
        const uchar* a = shade.constScanLine(static_cast<int>(ty - y)) + (s.x0 - x);
        auto* d = reinterpret_cast<std::uint32_t*>(target.scanLine(static_cast<int>(ty))) + s.x0;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t sa = op == 255u ? a[i] : Div255(a[i] * op);
            if (sa == 0)
                continue;
            const std::uint32_t keep = 255u - sa;
            const std::uint32_t q = d[i];
            d[i] = ((sa + Div255(((q >> 24) & 0xffu) * keep)) << 24) |
                   (Div255(((q >> 16) & 0xffu) * keep) << 16) |
                   (Div255(((q >> 8) & 0xffu) * keep) << 8) | Div255((q & 0xffu) * keep);
        }
    }
}

} // namespace

// Draws one layer; a class only so that it may reach into the cache.
class TransparentLayerPainter {
public:
    static void draw(QImage& target, const TransparentItem& item, const DrawPlacement& at,
                     TransparentLayerCache* cache);
};

void TurnTransparentItem(TransparentItem& item, double degrees) {
    if (!std::isfinite(degrees))
        return;
    double a = std::fmod(item.angle + degrees, 360.0);
    if (a > 180)
        a -= 360;
    else if (a <= -180)
        a += 360;
    item.angle = a;
}

void FlipTransparentItem(TransparentItem& item) {
    item.mirrored = !item.mirrored;
    item.angle = item.angle == 180 ? 180 : -item.angle;
}

QRect TransparentItemBox(const TransparentItem& item) {
    if (item.shown.width <= 0 || item.shown.height <= 0)
        return QRect(item.shown.left, item.shown.top, 0, 0);
    const Frame f = MakeFrame(item.shown.width, item.shown.height, item.angle);
    return QRect(static_cast<int>(item.shown.left + f.x0), static_cast<int>(item.shown.top + f.y0),
                 static_cast<int>(f.x1 - f.x0), static_cast<int>(f.y1 - f.y0));
}

void TransparentLayerCache::clear() {
    *this = TransparentLayerCache();
}

std::int64_t TransparentLayerCache::bytes() const {
    return static_cast<std::int64_t>(reduced_.sizeInBytes()) + turned_.sizeInBytes() +
           shade_.sizeInBytes();
}

void TransparentLayerPainter::draw(QImage& target, const TransparentItem& item,
                                   const DrawPlacement& at, TransparentLayerCache* cache) {
    const QImage& picture = item.picture;
    const int opacity = std::clamp(item.opacity, 0, 255);
    if (target.isNull() || picture.isNull() || opacity == 0 || at.scale <= 0 ||
        item.shown.width <= 0 || item.shown.height <= 0)
        return;
    if (target.format() != QImage::Format_ARGB32_Premultiplied &&
        target.format() != QImage::Format_RGB32)
        target = target.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // The unturned rectangle in target pixels.
    const std::int64_t left =
        (static_cast<std::int64_t>(item.shown.left) - at.origin.x()) * at.scale - at.shift.x();
    const std::int64_t top =
        (static_cast<std::int64_t>(item.shown.top) - at.origin.y()) * at.scale - at.shift.y();
    const std::int64_t wt = static_cast<std::int64_t>(item.shown.width) * at.scale;
    const std::int64_t ht = static_cast<std::int64_t>(item.shown.height) * at.scale;
    const Frame f = MakeFrame(static_cast<double>(wt), static_cast<double>(ht), item.angle);
    const Span box{f.x0, f.y0, f.x1, f.y1};
    const Span inTarget{-left, -top, target.width() - left, target.height() - top};

    // Target pixels per picture pixel: the shadow's steps.
    const double dx = static_cast<double>(wt) / picture.width();
    const double dy = static_cast<double>(ht) / picture.height();
    Span shadeRegion;
    if (item.dropShadow) {
        const double reachX = std::min(kShadowCount * dx, 1e12);
        const double reachY = std::min(kShadowCount * dy, 1e12);
        shadeRegion = Intersect({box.x0, box.y0, box.x1 + static_cast<std::int64_t>(reachX) + 1,
                                 box.y1 + static_cast<std::int64_t>(reachY) + 1},
                                inTarget);
    }
    const Span turnedRegion = Intersect(box, inTarget);
    if (turnedRegion.empty() && shadeRegion.empty())
        return;

    TransparentLayerCache local;
    TransparentLayerCache& c = cache ? *cache : local;
    const Span clip = item.dropShadow ? Intersect({box.x0, box.y0, std::max(box.x1, shadeRegion.x1),
                                                   std::max(box.y1, shadeRegion.y1)},
                                                  inTarget)
                                      : turnedRegion;
    const TransparentLayerCache::Drawn key{
        picture.cacheKey(), wt,      ht,      item.angle, item.mirrored,
        item.dropShadow,    clip.x0, clip.y0, clip.x1,    clip.y1};
    if (!c.hasDrawn_ || !(c.drawnFor_ == key)) {
        // Shrunk more than 2x on an axis: area-averaged to the display size on that axis first,
        // so that bilinear sampling never skips source pixels.
        const int rw = picture.width() > 2 * wt ? static_cast<int>(wt) : picture.width();
        const int rh = picture.height() > 2 * ht ? static_cast<int>(ht) : picture.height();
        QImage source;
        if (rw == picture.width() && rh == picture.height()) {
            source = AsPremultiplied(picture);
        } else if (c.reducedFrom_ == picture.cacheKey() && c.reducedSize_ == QSize(rw, rh) &&
                   !c.reduced_.isNull()) {
            source = c.reduced_;
        } else {
            c.reduced_ = QImage();
            source = AreaAverage(AsPremultiplied(picture), rw, rh);
            c.reduced_ = source;
            c.reducedFrom_ = picture.cacheKey();
            c.reducedSize_ = QSize(rw, rh);
        }
        c.hasDrawn_ = false;
        c.turned_ = QImage();
        c.shade_ = QImage();
        const TurnedSampler sampler(source, f, item.mirrored);
        if (turnedRegion.empty())
            c.turned_ = QImage();
        else if (item.angle == 0 && !item.mirrored && source.width() == wt && source.height() == ht)
            c.turned_ = CopyRegion(source, turnedRegion);
        else
            c.turned_ = RenderTurned(sampler, turnedRegion);
        if (!shadeRegion.empty())
            c.shade_ = RenderShade(sampler, shadeRegion, dx, dy);
        c.drawnFor_ = key;
        c.hasDrawn_ = true;
    }
    if (!c.shade_.isNull())
        ShadeOver(target, c.shade_, left + shadeRegion.x0, top + shadeRegion.y0, opacity);
    if (!c.turned_.isNull())
        Over(target, c.turned_, left + turnedRegion.x0, top + turnedRegion.y0, opacity);
}

void DrawTransparentLayer(QImage& target, const TransparentItem& item,
                          const DrawPlacement& placement, TransparentLayerCache* cache) {
    TransparentLayerPainter::draw(target, item, placement, cache);
}

QImage AreaAverage(const QImage& picture, int width, int height) {
    if (picture.isNull() || width <= 0 || height <= 0)
        return {};
    const QImage src = AsPremultiplied(picture);
    const int sw = src.width();
    const int sh = src.height();
    const AxisWeights wx = AreaWeights(sw, width);
    const AxisWeights wy = AreaWeights(sh, height);
    QImage out = NewImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // Rows first: the output row's source rows summed into one row of floats (four channels
    // a pixel, in memory order), then its columns.
    std::vector<float> row(static_cast<std::size_t>(sw) * 4);
    for (int oy = 0; oy < height; ++oy) {
        std::fill(row.begin(), row.end(), 0.f);
        const auto uy = static_cast<std::size_t>(oy);
        for (int k = 0; k < wy.count[uy]; ++k) {
            const float w = wy.weight[static_cast<std::size_t>(wy.offset[uy] + k)];
            const uchar* s = src.constScanLine(wy.first[uy] + k);
            float* r = row.data();
            const int n = sw * 4;
            for (int i = 0; i < n; ++i)
                r[i] += w * static_cast<float>(s[i]);
        }
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(oy));
        for (int ox = 0; ox < width; ++ox) {
            const auto ux = static_cast<std::size_t>(ox);
            float acc[4] = {0, 0, 0, 0};
            const float* r = row.data() + static_cast<std::size_t>(wx.first[ux]) * 4;
            const float* w = wx.weight.data() + wx.offset[ux];
            for (int k = 0; k < wx.count[ux]; ++k) {
                for (int ch = 0; ch < 4; ++ch)
                    acc[ch] += w[k] * r[k * 4 + ch];
            }
            // The floats are in the pixel's memory order; the bytes make the pixel again.
            uchar bytes[4];
            for (int ch = 0; ch < 4; ++ch)
                bytes[ch] = static_cast<uchar>(std::clamp(acc[ch] + 0.5f, 0.f, 255.f));
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, bytes, 4);
            // Premultiplied: no colour above its alpha after rounding.
            const std::uint32_t a = pixel >> 24;
            const auto cap = [a](std::uint32_t c) { return std::min(c, a); };
            pixel = (a << 24) | (cap((pixel >> 16) & 0xffu) << 16) |
                    (cap((pixel >> 8) & 0xffu) << 8) | cap(pixel & 0xffu);
            d[ox] = pixel;
        }
    }
    return out;
}

} // namespace tavix
