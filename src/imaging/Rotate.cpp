// The rotation of a layer (the rule: Rotate.h), in bands of target rows on every core.
//
// The wide-instruction paths, built only with TAVIX_FAST_PATHS: the column positions get an
// AVX2 copy from the compiler (target_clones; the loop vectorises as written), and the band copy
// is an 8 x 8 transpose in AVX2 intrinsics. The intrinsics stay there because the compiler makes
// scalar code of the plain copy even in an AVX2 clone: it finds no shuffles for the strided
// stores. Their gain, figure 4 of `scripts/bench.sh 5` (2000 x 2000 by 30 degrees) against
// `TAVIX_FAST_PATHS=OFF scripts/bench.sh 5`, processor time on two shared, busy cores over two
// runs each: 9.7-12.7 ms with them, 14.3-14.4 ms without.

#include "imaging/Rotate.h"

#include "imaging/Error.h"
#include "imaging/Limits.h"
#include "imaging/Pixels.h"
#include "imaging/RotateColumns.h"
#include "imaging/Rounding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#if TAVIX_FAST_PATHS && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TAVIX_WIDE_COLUMNS 1
#endif

namespace tavix {

namespace {

// The program has always used this value of pi; the sizes it produces depend on it.
constexpr double kPi = 3.1415926;
constexpr int kMargin = 5;

// The source area of a rotation with the terms of the formula worked out once per row and per
// column, so a pixel costs two additions and the same doubles come out as from the plain formula.
struct Rotation {
    const uchar* bits = nullptr;
    qsizetype stride = 0;
    int x0 = 0;
    int y0 = 0;
    int columns = 0;
    int rows = 0;
    double mx = 0;
    double my = 0;
    std::vector<double> colCos, colSin; // by column - x0
    std::vector<double> rowSin, rowCos; // by row - y0
    double cosine = 0;
    bool rowsGrowDown = true; // a column's target row grows with y (cos >= 0)

    // The terms of column i, for a target `stridePixels` wide.
    detail::ColumnTerms Column(int i, int stridePixels = 0) const {
        return {.mx = mx,
                .my = my,
                .colCos = colCos[static_cast<size_t>(i)],
                .colSin = colSin[static_cast<size_t>(i)],
                .rowSin = rowSin.data(),
                .rowCos = rowCos.data(),
                .stridePixels = stridePixels};
    }
    int TargetRow(int i, int j) const { return Column(i).Row(j); }
    const std::uint32_t& PixelRef(int i, int j) const {
        return reinterpret_cast<const std::uint32_t*>(bits + (y0 + j) * stride)[x0 + i];
    }
    // Orders target rows the way a column meets them, so that order is always ascending.
    int Key(int targetRow) const { return rowsGrowDown ? targetRow : -targetRow; }
};

// The target's pixels, taken once: QImage's own accessors are not for several threads at once.
struct TargetRows {
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;
};

// The first source row (counted from y0) of column i whose target row comes at or after `key` in
// the order the column meets its target rows. A column's target rows never turn back, so the
// answer is where a predicate turns from false to true: it is looked for from where the straight
// line puts it, a step or two away, and by halving when the line is too flat to say.
int FirstRowReaching(const Rotation& rot, int i, int key) {
    const auto reached = [&](int j) { return rot.Key(rot.TargetRow(i, j)) >= key; };
    const double c = rot.cosine;
    if (std::abs(c) >= 0.01) {
        // Row j lands near my + colSin + rowCos[0] + j c on target row `key` (or -key).
        const double target = rot.Key(key);
        const double estimate =
            (target - rot.my - rot.colSin[static_cast<size_t>(i)] - rot.rowCos[0]) / c;
        int j = static_cast<int>(std::clamp(estimate, 0.0, static_cast<double>(rot.rows)));
        constexpr int kSteps = 8;
        int steps = 0;
        if (j < rot.rows && reached(j)) {
            while (j > 0 && reached(j - 1) && ++steps < kSteps) {
                --j;
            }
        } else {
            while (j < rot.rows && !reached(j) && ++steps < kSteps) {
                ++j;
            }
        }
        // Settled within a few steps: j is the answer exactly (reached(j), not reached(j - 1)).
        if (steps < kSteps && (j == rot.rows || reached(j)) && (j == 0 || !reached(j - 1))) {
            return j;
        }
    }
    int lo = 0;
    int hi = rot.rows;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (!reached(mid)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

} // namespace

namespace detail {

// With the wide instructions built in, an AVX2 copy is made beside the plain one and the
// processor picks at load time; the compiler turns the loop into four rows a step. The additions
// stay the same double additions in the same order and the conversion truncates toward zero in
// both, so the copies give identical results.
#ifdef TAVIX_WIDE_COLUMNS
__attribute__((target_clones("avx2", "default")))
#endif
void ColumnOffsets(const ColumnTerms& terms, int first, int last, int* out) {
    // In locals, so the stores through `out` cannot be taken to change them.
    const ColumnTerms t = terms;
    for (int j = first; j < last; ++j) {
        out[j - first] = t.Row(j) * t.stridePixels + t.Column(j);
    }
}

void CopyBandPlain(const std::uint32_t* source, qsizetype strideBytes, int rows, int columns,
                   std::uint32_t* band, std::size_t spacing) {
    for (int j = 0; j < rows; ++j) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            reinterpret_cast<const uchar*>(source) + j * strideBytes);
        for (int k = 0; k < columns; ++k) {
            band[static_cast<std::size_t>(k) * spacing + static_cast<std::size_t>(j)] = row[k];
        }
    }
}

#ifdef TAVIX_WIDE_COLUMNS
namespace {

// Eight rows of eight pixels from `source` into eight column buffers.
__attribute__((target("avx2"))) void Transpose8x8(const std::uint32_t* source,
                                                  qsizetype strideBytes, std::uint32_t* band,
                                                  std::size_t spacing) {
    __m256i r[8];
    for (int i = 0; i < 8; ++i) {
        r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
            reinterpret_cast<const uchar*>(source) + i * strideBytes));
    }
    // Pairs of rows interleaved, then pairs of pairs, then the halves of the two fours.
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const __m256i t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const __m256i t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u[8] = {_mm256_unpacklo_epi64(t0, t2), _mm256_unpackhi_epi64(t0, t2),
                          _mm256_unpacklo_epi64(t1, t3), _mm256_unpackhi_epi64(t1, t3),
                          _mm256_unpacklo_epi64(t4, t6), _mm256_unpackhi_epi64(t4, t6),
                          _mm256_unpacklo_epi64(t5, t7), _mm256_unpackhi_epi64(t5, t7)};
    for (int k = 0; k < 4; ++k) {
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(band + static_cast<std::size_t>(k) * spacing),
            _mm256_permute2x128_si256(u[k], u[k + 4], 0x20));
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(band + static_cast<std::size_t>(k + 4) * spacing),
            _mm256_permute2x128_si256(u[k], u[k + 4], 0x31));
    }
}

__attribute__((target("avx2"))) void CopyBandAvx2(const std::uint32_t* source,
                                                  qsizetype strideBytes, int rows, int columns,
                                                  std::uint32_t* band, std::size_t spacing) {
    const int wholeColumns = columns / 8 * 8;
    int j = 0;
    for (; rows - j >= 8; j += 8) {
        const auto* at = reinterpret_cast<const std::uint32_t*>(
            reinterpret_cast<const uchar*>(source) + j * strideBytes);
        for (int k = 0; k < wholeColumns; k += 8) {
            Transpose8x8(at + k, strideBytes, band + static_cast<std::size_t>(k) * spacing + j,
                         spacing);
        }
    }
    // What is left: the last rows, and the columns past the last eight.
    if (j < rows) {
        CopyBandPlain(reinterpret_cast<const std::uint32_t*>(
                          reinterpret_cast<const uchar*>(source) + j * strideBytes),
                      strideBytes, rows - j, columns, band + j, spacing);
    }
    if (wholeColumns < columns) {
        CopyBandPlain(source + wholeColumns, strideBytes, j, columns - wholeColumns,
                      band + static_cast<std::size_t>(wholeColumns) * spacing, spacing);
    }
}

} // namespace
#endif

BandCopyFn WideCopyBand() {
#ifdef TAVIX_WIDE_COLUMNS
    if (__builtin_cpu_supports("avx2")) {
        return CopyBandAvx2;
    }
#endif
    return nullptr;
}

} // namespace detail

namespace {

// Writes target rows [from, to) of the rotation. A pixel only ever touches its own target row,
// so rows are independent of each other, and within a row the gap filling depends only on the
// order the pixels arrive in: columns ascending, y ascending within a column. Each column
// places just its pixels that land in these rows (one stretch of y, as its target rows never
// turn back), so a band gives the same rows as the whole walk.
void RotateRows(const Rotation& rot, const TargetRows& target, int from, int to) {
    const int width = target.width;
    const auto rowAt = [&](int r) {
        return reinterpret_cast<std::uint32_t*>(target.bits + r * target.stride);
    };
    for (int r = from; r < to; ++r) {
        std::fill(rowAt(r), rowAt(r) + width, kWhitePixel);
    }
    // Within the margin on either axis no pixel is copied (and no column or row is laid out).
    if (rot.columns <= 0 || rot.rows <= 0) {
        return;
    }
    const int firstKey = rot.Key(rot.rowsGrowDown ? from : to - 1);
    const int endKey = firstKey + (to - from);
    // The source is read a band of columns at a time into contiguous column buffers, so the
    // reads walk along rows; the buffers' spacing is kept off multiples of 4 KB, where every
    // column would fall on the same cache sets.
    constexpr int kBand = 16;
    std::vector<std::uint32_t> band;
    std::vector<int> offsets(static_cast<std::size_t>(rot.rows));
    static const detail::BandCopyFn copyBand =
        detail::WideCopyBand() != nullptr ? detail::WideCopyBand() : detail::CopyBandPlain;
    std::array<int, kBand> begin{};
    std::array<int, kBand> end{};
    for (int b0 = 0; b0 < rot.columns; b0 += kBand) {
        const int bandWidth = std::min(kBand, rot.columns - b0);
        int j0 = rot.rows;
        int j1 = 0;
        for (int k = 0; k < bandWidth; ++k) {
            begin[static_cast<size_t>(k)] = FirstRowReaching(rot, b0 + k, firstKey);
            end[static_cast<size_t>(k)] = FirstRowReaching(rot, b0 + k, endKey);
            if (begin[static_cast<size_t>(k)] < end[static_cast<size_t>(k)]) {
                j0 = std::min(j0, begin[static_cast<size_t>(k)]);
                j1 = std::max(j1, end[static_cast<size_t>(k)]);
            }
        }
        if (j0 >= j1) {
            continue;
        }
        std::size_t spacing = (static_cast<std::size_t>(j1 - j0) + 31) / 16 * 16;
        if (spacing % 1024 == 0) {
            spacing += 16;
        }
        band.resize(spacing * kBand);
        copyBand(&rot.PixelRef(b0, j0), rot.stride, j1 - j0, bandWidth, band.data(), spacing);
        // Everything the loop needs in locals: the compiler cannot otherwise tell that writing
        // target pixels leaves the tables alone, and would load them again for every pixel.
        uchar* const bits = target.bits;
        const qsizetype stride = target.stride;
        const unsigned bandRows = static_cast<unsigned>(to - from);
        std::uint32_t* const pixels = reinterpret_cast<std::uint32_t*>(bits);
        const int stridePixels = static_cast<int>(stride / 4);
        int* const offset = offsets.data();
        for (int k = 0; k < bandWidth; ++k) {
            const detail::ColumnTerms terms = rot.Column(b0 + k, stridePixels);
            const std::uint32_t* column = band.data() + static_cast<size_t>(k) * spacing - j0;
            const int first = begin[static_cast<size_t>(k)];
            const int last = end[static_cast<size_t>(k)];
            if (first >= last) {
                continue;
            }
            // tx and ty each run one way down a column, so its two ends tell whether every
            // pixel lands at 2 or more inside the row and inside these rows. Then neither the
            // pixel nor its two left neighbours need bounds checks, the gap filling can be a
            // select instead of a hard-to-foresee branch, and the positions can be worked out
            // several at a time beforehand.
            const int txFirst = terms.Column(first);
            const int txLast = terms.Column(last - 1);
            if (std::min(txFirst, txLast) >= 2 && std::max(txFirst, txLast) < width &&
                static_cast<unsigned>(terms.Row(first) - from) < bandRows &&
                static_cast<unsigned>(terms.Row(last - 1) - from) < bandRows) {
                detail::ColumnOffsets(terms, first, last, offset);
                for (int j = first; j < last; ++j) {
                    const std::uint32_t pixel = column[j];
                    if (IsWhitePixel(pixel)) {
                        continue;
                    }
                    std::uint32_t* const at = pixels + offset[j - first];
                    at[0] = pixel;
                    const std::uint32_t left = at[-1];
                    at[-1] = IsWhitePixel(left) && !IsWhitePixel(at[-2]) ? pixel : left;
                }
                continue;
            }
            for (int j = first; j < last; ++j) {
                const std::uint32_t pixel = column[j];
                if (IsWhitePixel(pixel)) {
                    continue;
                }
                // Inside the band by the searches above; checked anyway so that no write can
                // ever leave it.
                const int ty = terms.Row(j);
                if (static_cast<unsigned>(ty - from) >= bandRows) {
                    continue;
                }
                auto* row = reinterpret_cast<std::uint32_t*>(bits + ty * stride);
                const int tx = terms.Column(j);
                const auto isWhiteAt = [&](int x) {
                    return x >= 0 && x < width && IsWhitePixel(row[x]);
                };
                if (tx >= 0 && tx < width) {
                    row[tx] = pixel;
                }
                if (isWhiteAt(tx - 1) && !isWhiteAt(tx - 2)) {
                    row[tx - 1] = pixel;
                }
            }
        }
    }
}

// Large pictures are shared out in bands of target rows to the cores; the bands cannot touch
// each other's pixels, so the result does not depend on who does which.
void RotateInBands(const Rotation& rot, QImage& picture) {
    const TargetRows target{picture.bits(), picture.bytesPerLine(), picture.width(),
                            picture.height()};
    const int height = target.height;
    const std::int64_t pixels = static_cast<std::int64_t>(target.width) * height;
    constexpr std::int64_t kWorthAThread = 1 << 20;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = pixels < kWorthAThread ? 1 : std::min(cores, 8);
    if (workers == 1) {
        RotateRows(rot, target, 0, height);
        return;
    }
    // A few bands per core, so a core slowed by other work takes fewer of them.
    const int bands = std::min(height, 3 * workers);
    std::atomic<int> nextBand{0};
    const auto work = [&] {
        for (int b = nextBand++; b < bands; b = nextBand++) {
            RotateRows(rot, target, static_cast<int>(std::int64_t{height} * b / bands),
                       static_cast<int>(std::int64_t{height} * (b + 1) / bands));
        }
    };
    std::vector<std::thread> threads;
    try {
        for (int t = 1; t < workers; ++t) {
            threads.emplace_back(work);
        }
    } catch (const std::system_error&) {
        // No thread to spare: this one does the rest.
    }
    work();
    for (std::thread& t : threads) {
        t.join();
    }
}

} // namespace

RotatedBox RotatedHalfSizes(int width, int height, double angleDegrees) {
    const double theta = angleDegrees / 180 * kPi;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const int hw = width / 2;
    const int hh = height / 2;
    const double a = width - hw;
    const double b = height - hh;
    return {std::max(a * c - b * s, a * c + b * s), std::max(-a * s + b * c, a * s + b * c)};
}

RotatedLayer RotateLayerPicture(const QImage& picture, double angleDegrees,
                                const LayerGeometry& shown) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        return {picture, shown};
    }
    const QImage src = AsRgb32(picture);
    const int w = src.width();
    const int h = src.height();
    const RotatedBox box = RotatedHalfSizes(w, h, angleDegrees);
    const double tw = std::trunc(2 * box.mx);
    const double th = std::trunc(2 * box.my);
    if (tw * th > static_cast<double>(kMaxPicturePixels) || tw > INT32_MAX || th > INT32_MAX) {
        throw ImageError("The rotated picture would be too large");
    }
    const int targetW = std::max(0, static_cast<int>(tw));
    const int targetH = std::max(0, static_cast<int>(th));
    // Every row is painted white just before its pixels land, while it is in the cache.
    QImage target = AllocateRgb32(targetW, targetH);

    if (!target.isNull()) {
        const double theta = angleDegrees / 180 * kPi;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        const int hw = w / 2;
        const int hh = h / 2;
        Rotation rot;
        rot.bits = src.constBits();
        rot.stride = src.bytesPerLine();
        rot.x0 = kMargin;
        rot.y0 = kMargin;
        rot.columns = std::max(0, w - 2 * kMargin);
        rot.rows = std::max(0, h - 2 * kMargin);
        rot.mx = box.mx;
        rot.my = box.my;
        rot.cosine = c;
        rot.rowsGrowDown = c >= 0;
        if (rot.columns > 0 && rot.rows > 0) {
            for (int x = rot.x0; x < rot.x0 + rot.columns; ++x) {
                const double dx = x - hw;
                rot.colCos.push_back(dx * c);
                rot.colSin.push_back(dx * s);
            }
            for (int y = rot.y0; y < rot.y0 + rot.rows; ++y) {
                const double dy = y - hh;
                rot.rowSin.push_back(dy * s);
                rot.rowCos.push_back(dy * c);
            }
        }
        RotateInBands(rot, target);
    }

    LayerGeometry g = shown;
    g.width = TruncateTowardZero(shown.width * 2 * box.mx / w);
    g.height = TruncateTowardZero(shown.height * 2 * box.my / h);
    g.left = shown.left - (g.width - shown.width) / 2;
    g.top = shown.top - (g.height - shown.height) / 2;
    return {target, g};
}

} // namespace tavix
