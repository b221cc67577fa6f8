#include "imaging/TransparentLayer.h"

#include "imaging/Error.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// The area average's row sums get an AVX2 copy beside the plain one, picked at load time: plain
// x86-64 has no multiply of whole vectors of 32-bit numbers.
#if defined(__x86_64__) && defined(__GNUC__)
#define TAVIX_WIDE_ROWS __attribute__((target_clones("avx2", "default")))
#else
#define TAVIX_WIDE_ROWS
#endif

namespace tavix {

// Outside the unnamed namespace: GCC makes such copies of external functions only.
namespace detail {

void AccumulateRow(std::uint32_t* sum, const uchar* row, std::size_t n, std::uint32_t weight);
void NarrowSums(const std::uint32_t* sum, std::uint16_t* out, std::size_t n);

// sum[i] += weight * row[i] for i < n: one source row into the output row's sums.
TAVIX_WIDE_ROWS
void AccumulateRow(std::uint32_t* sum, const uchar* row, std::size_t n, std::uint32_t weight) {
    for (std::size_t i = 0; i < n; ++i)
        sum[i] += weight * row[i];
}

// The sums (in 1/65536) in 1/256 of a step, at most 65280.
TAVIX_WIDE_ROWS
void NarrowSums(const std::uint32_t* sum, std::uint16_t* out, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint16_t>(std::min<std::uint32_t>((sum[i] + 128u) >> 8, 65280u));
}

} // namespace detail

namespace {

constexpr double kPi = 3.14159265358979323846;

// round(x / 255) for 0 <= x <= 255 * 255 + 255.
inline std::uint32_t Div255(std::uint32_t x) {
    return (x + 128u + ((x + 128u) >> 8)) >> 8;
}

// round(c * a / 255) for the two bytes of `pair` at bits 0 and 16 (pair & 0x00ff00ff), a <= 255;
// the same rounding as Div255, two channels at a time.
inline std::uint32_t MulPair(std::uint32_t pair, std::uint32_t a) {
    const std::uint32_t t = pair * a + 0x00800080u;
    return ((t + ((t >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

// Every channel of a pixel times a / 255, rounded.
inline std::uint32_t MulPixel(std::uint32_t p, std::uint32_t a) {
    return MulPair(p & 0x00ff00ffu, a) | (MulPair((p >> 8) & 0x00ff00ffu, a) << 8);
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

// The pixels i of a row (0 <= i < n) where lo < p0 + i * step < hi, as a half-open range widened
// by `grow` on each side (negative to narrow it), clamped to [0, n).
void RowRange(double p0, double step, double lo, double hi, int n, int grow, int& from, int& to) {
    double a = -1e18;
    double b = 1e18;
    if (step == 0) {
        if (!(lo < p0 && p0 < hi)) {
            from = to = 0;
            return;
        }
    } else {
        a = (lo - p0) / step;
        b = (hi - p0) / step;
        if (a > b)
            std::swap(a, b);
    }
    const double f = std::clamp(std::floor(a) + 1 - grow, 0.0, static_cast<double>(n));
    const double t = std::clamp(std::ceil(b) + grow, 0.0, static_cast<double>(n));
    from = static_cast<int>(f);
    to = std::max(from, static_cast<int>(t));
}

// The item turned over `region` of the frame. Each row is only worked on where the turned
// rectangle reaches; where it covers whole pixels they are sampled in fixed point, the edges
// through the sampler with their coverage.
QImage RenderTurned(const TurnedSampler& sampler, const QImage& source, bool mirrored,
                    const Span& region) {
    const int w = static_cast<int>(region.x1 - region.x0);
    const int h = static_cast<int>(region.y1 - region.y0);
    QImage out = NewImage(w, h, QImage::Format_ARGB32_Premultiplied);
    const Frame& f = sampler.frame();
    const int sw = source.width();
    const int sh = source.height();
    const double toSourceX = sw / f.width;
    const double toSourceY = sh / f.height;
    const uchar* sbits = source.constBits();
    const qsizetype sstride = source.bytesPerLine();
    for (int j = 0; j < h; ++j) {
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(j));
        // The unturned position of the row's first pixel centre; each pixel steps it by
        // (cos, -sin).
        double px0 = 0;
        double py0 = 0;
        sampler.unturn(static_cast<double>(region.x0) + 0.5,
                       static_cast<double>(region.y0 + j) + 0.5, px0, py0);
        int from = 0, to = 0, inFrom = 0, inTo = 0, yFrom = 0, yTo = 0;
        RowRange(px0, f.cosA, -0.5, f.width + 0.5, w, 1, from, to);
        RowRange(py0, -f.sinA, -0.5, f.height + 0.5, w, 1, yFrom, yTo);
        from = std::max(from, yFrom);
        to = std::max(from, std::min(to, yTo));
        RowRange(px0, f.cosA, 0.5, f.width - 0.5, w, -1, inFrom, inTo);
        RowRange(py0, -f.sinA, 0.5, f.height - 0.5, w, -1, yFrom, yTo);
        inFrom = std::clamp(std::max(inFrom, yFrom), from, to);
        inTo = std::clamp(std::min(inTo, yTo), inFrom, to);
        std::fill(d, d + from, 0u);
        std::fill(d + to, d + w, 0u);
        for (int i = from; i < inFrom; ++i)
            d[i] = sampler.pixel(px0 + i * f.cosA, py0 - i * f.sinA);
        for (int i = inTo; i < to; ++i)
            d[i] = sampler.pixel(px0 + i * f.cosA, py0 - i * f.sinA);
        // Whole pixels: the source position in 1/256 of a pixel, 8-bit weights summing to 65536.
        const double fx0 = (mirrored ? sw - px0 * toSourceX : px0 * toSourceX) - 0.5;
        const double dfx = (mirrored ? -f.cosA : f.cosA) * toSourceX;
        const double fy0 = py0 * toSourceY - 0.5;
        const double dfy = -f.sinA * toSourceY;
        for (int i = inFrom; i < inTo; ++i) {
            // Inside the rectangle the position is above -1 pixel: the offset floors it.
            const auto X = static_cast<std::int64_t>((fx0 + i * dfx) * 256 + 1024.0) - 1024;
            const auto Y = static_cast<std::int64_t>((fy0 + i * dfy) * 256 + 1024.0) - 1024;
            const int ix = static_cast<int>(X >> 8);
            const int iy = static_cast<int>(Y >> 8);
            const auto tx = static_cast<std::uint32_t>(X & 255);
            const auto ty = static_cast<std::uint32_t>(Y & 255);
            const int xa = std::clamp(ix, 0, sw - 1);
            const int xb = std::clamp(ix + 1, 0, sw - 1);
            const auto* ra =
                reinterpret_cast<const std::uint32_t*>(sbits + sstride * std::clamp(iy, 0, sh - 1));
            const auto* rb = reinterpret_cast<const std::uint32_t*>(
                sbits + sstride * std::clamp(iy + 1, 0, sh - 1));
            const std::uint32_t p00 = ra[xa], p01 = ra[xb], p10 = rb[xa], p11 = rb[xb];
            const std::uint32_t w00 = (256 - tx) * (256 - ty), w01 = tx * (256 - ty);
            const std::uint32_t w10 = (256 - tx) * ty, w11 = tx * ty;
            std::uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t v =
                    ((p00 >> shift) & 0xffu) * w00 + ((p01 >> shift) & 0xffu) * w01 +
                    ((p10 >> shift) & 0xffu) * w10 + ((p11 >> shift) & 0xffu) * w11;
                result |= ((v + 32768u) >> 16) << shift;
            }
            d[i] = result;
        }
    }
    return out;
}

// The position v (in source pixels, above -4) in 1/256 of a pixel, floored.
inline std::int64_t Fixed256(double v) {
    return static_cast<std::int64_t>(v * 256 + 1024.0) - 1024;
}

// An unturned layer (angle 0, mirrored or not) sampled with the same fixed-point bilinear weights
// as the turned one, but separably: each target column's two source columns and weight are found
// once per draw; each target row first blends its two source rows over the columns it reads
// (16 bits a channel, exact), then each pixel blends two of those. Every pixel of an unturned
// rectangle lies wholly inside it, so no edge needs a coverage.
class UnturnedSampler {
public:
    // For the frame's columns [x0, x1).
    UnturnedSampler(const QImage& source, const Frame& f, bool mirrored, std::int64_t x0,
                    std::int64_t x1)
        : mirrored_(mirrored), bits_(source.constBits()), stride_(source.bytesPerLine()),
          sh_(source.height()), toSourceY_(source.height() / f.height) {
        const int sw = source.width();
        const double toSourceX = sw / f.width;
        const auto n = static_cast<std::size_t>(std::max<std::int64_t>(0, x1 - x0));
        taps_.resize(n);
        int lo = sw - 1;
        int hi = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double u = (static_cast<double>(x0 + static_cast<std::int64_t>(i)) + 0.5) * toSourceX;
            if (mirrored)
                u = sw - u;
            const std::int64_t X = Fixed256(u - 0.5);
            const int ix = static_cast<int>(std::clamp<std::int64_t>(X >> 8, -1, sw));
            Tap& t = taps_[i];
            t.a = std::clamp(ix, 0, sw - 1);
            t.b = std::clamp(ix + 1, 0, sw - 1);
            t.weight = static_cast<std::uint32_t>(X & 255);
            lo = std::min(lo, std::min(t.a, t.b));
            hi = std::max(hi, std::max(t.a, t.b));
        }
        if (n == 0)
            lo = hi = 0;
        first_ = lo;
        for (Tap& t : taps_) {
            t.a -= lo;
            t.b -= lo;
        }
        columns_ = static_cast<std::size_t>(hi - lo + 1);
        // Four 16-bit channels a column.
        vertical_.assign(columns_ * 4, 0);
    }

    // Frame row r for the n columns given: premultiplied pixels into out[from, to); the rest of
    // the row is clear, left unwritten. Clear margins of the source rows cost a plain scan only.
    void row(std::int64_t r, std::uint32_t* out, std::size_t& from, std::size_t& to) {
        from = to = 0;
        const std::int64_t Y = Fixed256((static_cast<double>(r) + 0.5) * toSourceY_ - 0.5);
        const int iy = static_cast<int>(std::clamp<std::int64_t>(Y >> 8, -1, sh_));
        const auto ty = static_cast<std::uint16_t>(Y & 255);
        const auto* ra =
            reinterpret_cast<const std::uint32_t*>(bits_ + stride_ * std::clamp(iy, 0, sh_ - 1)) +
            first_;
        const auto* rb = reinterpret_cast<const std::uint32_t*>(
                             bits_ + stride_ * std::clamp(iy + 1, 0, sh_ - 1)) +
                         first_;
        // The columns [lo, hi] where either row has anything.
        std::size_t lo = 0;
        std::size_t hi = columns_;
        while (lo < hi && (ra[lo] | rb[lo]) == 0)
            ++lo;
        while (hi > lo && (ra[hi - 1] | rb[hi - 1]) == 0)
            --hi;
        if (lo == hi)
            return;
        --hi;
        // The targets whose two columns reach into [lo, hi]: the columns run one way along the
        // row, and each tap's b lies at or right of its a.
        const auto ilo = static_cast<int>(lo);
        const auto ihi = static_cast<int>(hi);
        const auto begin = taps_.begin();
        const auto end = taps_.end();
        if (!mirrored_) {
            from = static_cast<std::size_t>(
                std::partition_point(begin, end, [&](const Tap& t) { return t.b < ilo; }) - begin);
            to = static_cast<std::size_t>(
                std::partition_point(begin, end, [&](const Tap& t) { return t.a <= ihi; }) - begin);
        } else {
            from = static_cast<std::size_t>(
                std::partition_point(begin, end, [&](const Tap& t) { return t.a > ihi; }) - begin);
            to = static_cast<std::size_t>(
                std::partition_point(begin, end, [&](const Tap& t) { return t.b >= ilo; }) - begin);
        }
        if (from >= to) {
            from = to = 0;
            return;
        }
        // One clear column on each side: a tap may take a share of it.
        const std::size_t c0 = lo > 0 ? lo - 1 : 0;
        const std::size_t c1 = std::min(columns_, hi + 2);
        BlendRows(reinterpret_cast<const uchar*>(ra + c0), reinterpret_cast<const uchar*>(rb + c0),
                  ty, vertical_.data() + c0 * 4, (c1 - c0) * 4);
        const std::uint16_t* v = vertical_.data();
        for (std::size_t i = from; i < to; ++i) {
            const Tap& t = taps_[i];
            std::uint64_t pa = 0;
            std::uint64_t pb = 0;
            std::memcpy(&pa, v + static_cast<std::size_t>(t.a) * 4, 8);
            std::memcpy(&pb, v + static_cast<std::size_t>(t.b) * 4, 8);
            if ((pa | pb) == 0) {
                out[i] = 0; // clear on both sides: the commonest case around an item
                continue;
            }
            // Two channels a 64-bit word, 32 bits each: blue and red, green and alpha.
            constexpr std::uint64_t kLanes = 0x0000ffff0000ffffull;
            constexpr std::uint64_t kHalf = 0x0000800000008000ull;
            const std::uint64_t wa = 256u - t.weight;
            const std::uint64_t wb = t.weight;
            const std::uint64_t br = ((pa & kLanes) * wa + (pb & kLanes) * wb + kHalf) >> 16;
            const std::uint64_t ga =
                (((pa >> 16) & kLanes) * wa + ((pb >> 16) & kLanes) * wb + kHalf) >> 16;
            const std::uint64_t p =
                (br & 0x000000ff000000ffull) | ((ga & 0x000000ff000000ffull) << 8);
            out[i] = static_cast<std::uint32_t>(p) | static_cast<std::uint32_t>(p >> 16);
        }
    }

private:
    // v[k] = a[k] * (256 - t) + b[k] * t for k < count: the two source rows blended, in 1/256.
    static void BlendRows(const uchar* a, const uchar* b, std::uint16_t t, std::uint16_t* v,
                          std::size_t count) {
        // A plain loop: the compiler makes it wide.
        const auto wa = static_cast<std::uint16_t>(256 - t);
        for (std::size_t k = 0; k < count; ++k)
            v[k] = static_cast<std::uint16_t>(a[k] * wa + b[k] * t);
    }

    struct Tap {
        int a = 0; // the two source columns, from first_
        int b = 0;
        std::uint32_t weight = 0; // of b, in 1/256
    };
    bool mirrored_;
    const uchar* bits_;
    qsizetype stride_;
    int sh_;
    double toSourceY_;
    int first_ = 0;
    std::size_t columns_ = 0;
    std::vector<Tap> taps_;
    std::vector<std::uint16_t> vertical_;
};

// The unturned item over `region` of the frame, as RenderTurned gives it.
QImage RenderUnturned(const QImage& source, const Frame& f, bool mirrored, const Span& region) {
    const int w = static_cast<int>(region.x1 - region.x0);
    const int h = static_cast<int>(region.y1 - region.y0);
    QImage out = NewImage(w, h, QImage::Format_ARGB32_Premultiplied);
    UnturnedSampler sampler(source, f, mirrored, region.x0, region.x1);
    for (int j = 0; j < h; ++j) {
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(j));
        std::size_t from = 0;
        std::size_t to = 0;
        sampler.row(region.y0 + j, d, from, to);
        std::fill(d, d + from, 0u);
        std::fill(d + to, d + w, 0u);
    }
    return out;
}

// The shadow's steps: k = 1..kShadowCount picture pixels down and right, in whole target
// pixels, each with its weight (of 255): the strength, less the fade of each step.
struct ShadowSteps {
    std::int64_t x[kShadowCount];
    std::int64_t y[kShadowCount];
    std::uint32_t weight[kShadowCount];
};

ShadowSteps MakeShadowSteps(double dx, double dy) {
    ShadowSteps s{};
    for (int k = 1; k <= kShadowCount; ++k) {
        s.x[k - 1] = std::llround(std::min(k * dx, 1e12));
        s.y[k - 1] = std::llround(std::min(k * dy, 1e12));
        s.weight[k - 1] = static_cast<std::uint32_t>(
            std::lround((255.0 - kShadowFade * (k - 1)) * kShadowStrength / 255.0));
    }
    return s;
}

// The shadow's alpha over `region` of the frame, read from the turned picture, which covers
// everything the steps reach back to (its top left at (atX, atY)): for every step, the item's
// alpha that many pixels up and left times the step's weight; the strongest step wins.
QImage ShadeFromTurned(const QImage& turned, std::int64_t atX, std::int64_t atY, const Span& region,
                       const ShadowSteps& steps) {
    const int w = static_cast<int>(region.x1 - region.x0);
    const int h = static_cast<int>(region.y1 - region.y0);
    QImage out = NewImage(w, h, QImage::Format_Alpha8);
    out.fill(0);
    const QImage alpha = turned.convertToFormat(QImage::Format_Alpha8);
    if (alpha.isNull())
        throw ImageError("Not enough memory to draw a shadow");
    const std::int64_t tw = alpha.width();
    const std::int64_t th = alpha.height();
    for (int j = 0; j < h; ++j) {
        uchar* d = out.scanLine(j);
        for (int k = 0; k < kShadowCount; ++k) {
            const std::int64_t ys = region.y0 + j - steps.y[k] - atY;
            if (ys < 0 || ys >= th)
                continue;
            // Output i reads turned column i + off.
            const std::int64_t off = region.x0 - steps.x[k] - atX;
            const int i0 = static_cast<int>(std::clamp<std::int64_t>(-off, 0, w));
            const int i1 = static_cast<int>(std::clamp<std::int64_t>(tw - off, 0, w));
            const auto weight = static_cast<std::uint16_t>(steps.weight[k]);
            const uchar* s = alpha.constScanLine(static_cast<int>(ys));
            for (int i = i0; i < i1; ++i) {
                const auto t = static_cast<std::uint16_t>(s[i + off] * weight + 128);
                const auto v = static_cast<uchar>((t + (t >> 8)) >> 8);
                d[i] = d[i] > v ? d[i] : v;
            }
        }
    }
    return out;
}

// The same, sampling the item wherever a step lands: for a layer zoomed so far that turning the
// part its shadow reaches back to would cost more than the target itself.
QImage ShadeSampled(const TurnedSampler& sampler, const Span& region, const ShadowSteps& steps) {
    const int w = static_cast<int>(region.x1 - region.x0);
    const int h = static_cast<int>(region.y1 - region.y0);
    QImage out = NewImage(w, h, QImage::Format_Alpha8);
    for (int j = 0; j < h; ++j) {
        uchar* d = out.scanLine(j);
        const double Y = static_cast<double>(region.y0 + j) + 0.5;
        for (int i = 0; i < w; ++i) {
            const double X = static_cast<double>(region.x0 + i) + 0.5;
            std::uint32_t best = 0;
            for (int k = 0; k < kShadowCount; ++k) {
                const float a = sampler.alphaAt(X - static_cast<double>(steps.x[k]),
                                                Y - static_cast<double>(steps.y[k]));
                const auto a8 = static_cast<std::uint32_t>(std::min(255.f, a + 0.5f));
                best = std::max(best, Div255(a8 * steps.weight[k]));
            }
            d[i] = static_cast<uchar>(best);
        }
    }
    return out;
}

// The n premultiplied pixels of `src` laid over d[0, n), each weighed by op / 255.
void OverRow(std::uint32_t* d, const std::uint32_t* src, int n, std::uint32_t op) {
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
            // No channel of a premultiplied pixel is above its alpha: the sum never carries.
            d[i] = p + MulPixel(d[i], keep);
        }
        return;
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

// `layer` (premultiplied) laid over `target` with its top left at (x, y), every pixel weighed
// by opacity / 255; what falls outside the target is dropped.
void Over(QImage& target, const QImage& layer, std::int64_t x, std::int64_t y, int opacity) {
    const Span s = Intersect({x, y, x + layer.width(), y + layer.height()},
                             {0, 0, target.width(), target.height()});
    if (s.empty())
        return;
    const int n = static_cast<int>(s.x1 - s.x0);
    for (std::int64_t ty = s.y0; ty < s.y1; ++ty) {
        const auto* src =
            reinterpret_cast<const std::uint32_t*>(layer.constScanLine(static_cast<int>(ty - y))) +
            (s.x0 - x);
        auto* d = reinterpret_cast<std::uint32_t*>(target.scanLine(static_cast<int>(ty))) + s.x0;
        OverRow(d, src, n, static_cast<std::uint32_t>(opacity));
    }
}

// The unturned item sampled row by row straight over `target`, whose pixel (0, 0) is the
// frame's (-left, -top): `region` of the frame, which lies inside the target. Nothing
// display-sized is made, which is what a band drawn once wants.
void DrawUnturnedOver(QImage& target, const QImage& source, const Frame& f, bool mirrored,
                      const Span& region, std::int64_t left, std::int64_t top, int opacity) {
    const int w = static_cast<int>(region.x1 - region.x0);
    UnturnedSampler sampler(source, f, mirrored, region.x0, region.x1);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
    for (std::int64_t y = region.y0; y < region.y1; ++y) {
        std::size_t from = 0;
        std::size_t to = 0;
        sampler.row(y, row.data(), from, to);
        auto* d = reinterpret_cast<std::uint32_t*>(target.scanLine(static_cast<int>(top + y))) +
                  (left + region.x0);
        OverRow(d + from, row.data() + from, static_cast<int>(to - from),
                static_cast<std::uint32_t>(opacity));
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
            d[i] = (sa << 24) + MulPixel(d[i], 255u - sa);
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
    const bool keep = keepDrawn_;
    *this = TransparentLayerCache();
    keepDrawn_ = keep;
}

void TransparentLayerCache::setKeepDrawn(bool keep) {
    keepDrawn_ = keep;
    if (!keep)
        forgetDrawn();
}

void TransparentLayerCache::forgetDrawn() {
    hasDrawn_ = false;
    turned_ = QImage();
    shade_ = QImage();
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

    // The shadow's steps: one picture pixel is dx x dy target pixels.
    const ShadowSteps steps = MakeShadowSteps(static_cast<double>(wt) / picture.width(),
                                              static_cast<double>(ht) / picture.height());
    const std::int64_t reachX = steps.x[kShadowCount - 1];
    const std::int64_t reachY = steps.y[kShadowCount - 1];
    Span shadeRegion;
    Span turnedRegion = Intersect(box, inTarget);
    bool shadeSampled = false;
    if (item.dropShadow) {
        shadeRegion = Intersect({box.x0, box.y0, box.x1 + reachX, box.y1 + reachY}, inTarget);
        // The turned picture also covers what the shadow's steps reach back to, unless that is
        // far more than the target (a layer zoomed beyond all measure).
        const Span reached = Intersect(box, {std::min(inTarget.x0, shadeRegion.x0 - reachX),
                                             std::min(inTarget.y0, shadeRegion.y0 - reachY),
                                             inTarget.x1, inTarget.y1});
        const double area = static_cast<double>(reached.x1 - reached.x0) *
                            static_cast<double>(reached.y1 - reached.y0);
        if (!shadeRegion.empty() && area > 4.0 * target.width() * target.height() + 65536.0)
            shadeSampled = true;
        else if (!shadeRegion.empty())
            turnedRegion = reached;
    }
    if (turnedRegion.empty() && shadeRegion.empty())
        return;

    TransparentLayerCache local;
    TransparentLayerCache& c = cache ? *cache : local;
    const TransparentLayerCache::Drawn key{
        picture.cacheKey(),
        wt,
        ht,
        item.angle,
        item.mirrored,
        item.dropShadow,
        {turnedRegion.x0, turnedRegion.y0, turnedRegion.x1, turnedRegion.y1},
        {shadeRegion.x0, shadeRegion.y0, shadeRegion.x1, shadeRegion.y1}};
    // Shrunk more than 2x on an axis: area-averaged to the display size on that axis first, so
    // that bilinear sampling never skips source pixels. The reduced picture is kept: a banded
    // composite asks for it again in every band.
    const auto reducedSource = [&]() -> QImage {
        const int rw = picture.width() > 2 * wt ? static_cast<int>(wt) : picture.width();
        const int rh = picture.height() > 2 * ht ? static_cast<int>(ht) : picture.height();
        if (rw == picture.width() && rh == picture.height())
            return AsPremultiplied(picture);
        if (c.reducedFrom_ == picture.cacheKey() && c.reducedSize_ == QSize(rw, rh) &&
            !c.reduced_.isNull())
            return c.reduced_;
        c.reduced_ = QImage();
        c.reduced_ = AreaAverage(AsPremultiplied(picture), rw, rh);
        c.reducedFrom_ = picture.cacheKey();
        c.reducedSize_ = QSize(rw, rh);
        return c.reduced_;
    };
    // Unturned and without a shadow, where nothing wants the drawn picture again: sampled
    // straight into the target.
    if (item.angle == 0 && !item.dropShadow && (cache == nullptr || !cache->keepDrawn_)) {
        c.forgetDrawn();
        if (turnedRegion.empty())
            return;
        const QImage source = reducedSource();
        if (!item.mirrored && source.width() == wt && source.height() == ht)
            Over(target, source, left, top, opacity);
        else
            DrawUnturnedOver(target, source, f, item.mirrored, turnedRegion, left, top, opacity);
        return;
    }
    if (!c.hasDrawn_ || !(c.drawnFor_ == key)) {
        const QImage source = reducedSource();
        c.forgetDrawn();
        const TurnedSampler sampler(source, f, item.mirrored);
        if (item.angle == 0 && !item.mirrored && source.width() == wt && source.height() == ht) {
            // Unturned at the source's own size: the source itself, shared, not copied.
            c.turned_ = source;
            c.turnedX_ = 0;
            c.turnedY_ = 0;
        } else if (!turnedRegion.empty()) {
            c.turned_ = item.angle == 0
                            ? RenderUnturned(source, f, item.mirrored, turnedRegion)
                            : RenderTurned(sampler, source, item.mirrored, turnedRegion);
            c.turnedX_ = turnedRegion.x0;
            c.turnedY_ = turnedRegion.y0;
        }
        if (!shadeRegion.empty()) {
            c.shade_ = shadeSampled
                           ? ShadeSampled(sampler, shadeRegion, steps)
                           : ShadeFromTurned(c.turned_, c.turnedX_, c.turnedY_, shadeRegion, steps);
        }
        c.drawnFor_ = key;
        c.hasDrawn_ = true;
    }
    if (!c.shade_.isNull())
        ShadeOver(target, c.shade_, left + shadeRegion.x0, top + shadeRegion.y0, opacity);
    if (!c.turned_.isNull())
        Over(target, c.turned_, left + c.turnedX_, top + c.turnedY_, opacity);
    if (!c.keepDrawn_)
        c.forgetDrawn();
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
    // Fixed-point weights: rows in 1/65536, columns in 1/4096, so that the sums stay in 32 bits.
    std::vector<std::uint32_t> rowWeight(wy.weight.size());
    for (std::size_t i = 0; i < rowWeight.size(); ++i)
        rowWeight[i] = static_cast<std::uint32_t>(std::lround(wy.weight[i] * 65536.0));
    std::vector<std::uint32_t> columnWeight(wx.weight.size());
    for (std::size_t i = 0; i < columnWeight.size(); ++i)
        columnWeight[i] = static_cast<std::uint32_t>(std::lround(wx.weight[i] * 4096.0));
    QImage out = NewImage(width, height, QImage::Format_ARGB32_Premultiplied);
    // Rows first: the output row's source rows summed into one row (four channels a pixel, in
    // memory order), then its columns.
    const std::size_t n = static_cast<std::size_t>(sw) * 4;
    std::vector<std::uint32_t> sum(n);
    std::vector<std::uint16_t> row(n);
    for (int oy = 0; oy < height; ++oy) {
        std::fill(sum.begin(), sum.end(), 0u);
        const auto uy = static_cast<std::size_t>(oy);
        for (int k = 0; k < wy.count[uy]; ++k) {
            const std::uint32_t w = rowWeight[static_cast<std::size_t>(wy.offset[uy] + k)];
            detail::AccumulateRow(sum.data(), src.constScanLine(wy.first[uy] + k), n, w);
        }
        detail::NarrowSums(sum.data(), row.data(), n);
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(oy));
        for (int ox = 0; ox < width; ++ox) {
            const auto ux = static_cast<std::size_t>(ox);
            std::uint32_t acc[4] = {0, 0, 0, 0};
            const std::uint16_t* r = row.data() + static_cast<std::size_t>(wx.first[ux]) * 4;
            const std::uint32_t* w = columnWeight.data() + wx.offset[ux];
            for (int k = 0; k < wx.count[ux]; ++k) {
                for (int ch = 0; ch < 4; ++ch)
                    acc[ch] += w[k] * r[k * 4 + ch];
            }
            // The sums are in the pixel's memory order; the bytes make the pixel again.
            uchar bytes[4];
            for (int ch = 0; ch < 4; ++ch)
                bytes[ch] =
                    static_cast<uchar>(std::min<std::uint32_t>((acc[ch] + (1u << 19)) >> 20, 255u));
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
