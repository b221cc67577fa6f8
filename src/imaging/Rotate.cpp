#include "imaging/Rotate.h"

#include "imaging/Error.h"
#include "imaging/Limits.h"
#include "imaging/Pixels.h"
#include "imaging/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tavix {

namespace {

// The program has always used this value of pi; the sizes it produces depend on it.
constexpr double kPi = 3.1415926;
constexpr std::uint32_t kRgbMask = 0x00ffffffu;
constexpr int kMargin = 5;

inline bool IsWhite(std::uint32_t p) {
    return (p & kRgbMask) == kRgbMask;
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
    QImage target = MakeWhite(targetW, targetH);

    if (!target.isNull() && w > 2 * kMargin && h > 2 * kMargin) {
        const double theta = angleDegrees / 180 * kPi;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        const int hw = w / 2;
        const int hh = h / 2;
        // The per-row terms are the same for every column: work them out once, so the inner loop
        // is two subtractions/additions per pixel and gives the same doubles as the plain formula.
        std::vector<double> rowSin(static_cast<size_t>(h));
        std::vector<double> rowCos(static_cast<size_t>(h));
        std::vector<const std::uint32_t*> rows(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const double dy = y - hh;
            rowSin[static_cast<size_t>(y)] = dy * s;
            rowCos[static_cast<size_t>(y)] = dy * c;
            rows[static_cast<size_t>(y)] =
                reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        }
        std::vector<std::uint32_t*> out(static_cast<size_t>(targetH));
        for (int y = 0; y < targetH; ++y) {
            out[static_cast<size_t>(y)] = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        }
        const auto isWhiteAt = [&](int x, const std::uint32_t* row) {
            return x >= 0 && x < targetW && IsWhite(row[x]);
        };
        // Columns are visited in order (the gap filling depends on it), but the source is read a
        // band of columns at a time into contiguous column buffers, so the reads walk rows.
        constexpr int kBand = 16;
        const int x0 = kMargin;
        const int x1 = w - 1 - kMargin; // inclusive
        const int y0 = kMargin;
        const int y1 = h - 1 - kMargin;
        const std::size_t columnLength = static_cast<std::size_t>(y1 - y0 + 1);
        std::vector<std::uint32_t> band(columnLength * kBand);
        for (int bx = x0; bx <= x1; bx += kBand) {
            const int bandWidth = std::min(kBand, x1 - bx + 1);
            for (int y = y0; y <= y1; ++y) {
                const std::uint32_t* srow = rows[static_cast<size_t>(y)] + bx;
                const std::size_t at = static_cast<std::size_t>(y - y0);
                for (int k = 0; k < bandWidth; ++k)
                    band[static_cast<std::size_t>(k) * columnLength + at] = srow[k];
            }
            for (int k = 0; k < bandWidth; ++k) {
                const int x = bx + k;
                const double dx = x - hw;
                const double colCos = dx * c;
                const double colSin = dx * s;
                const std::uint32_t* column =
                    band.data() + static_cast<std::size_t>(k) * columnLength;
                for (int y = y0; y <= y1; ++y) {
                    const std::uint32_t pixel = column[y - y0];
                    if (IsWhite(pixel)) {
                        continue;
                    }
                    // Both values are finite and far inside the int range, where a plain
                    // conversion truncates toward zero exactly like TruncateTowardZero.
                    const int tx =
                        static_cast<int>(box.mx + (colCos - rowSin[static_cast<size_t>(y)]));
                    const int ty =
                        static_cast<int>(box.my + (colSin + rowCos[static_cast<size_t>(y)]));
                    if (ty < 0 || ty >= targetH) {
                        continue;
                    }
                    std::uint32_t* row = out[static_cast<size_t>(ty)];
                    if (tx >= 0 && tx < targetW) {
                        row[tx] = pixel;
                    }
                    if (isWhiteAt(tx - 1, row) && !isWhiteAt(tx - 2, row)) {
                        row[tx - 1] = pixel;
                    }
                }
            }
        }
    }

    LayerGeometry g = shown;
    g.width = TruncateTowardZero(shown.width * 2 * box.mx / w);
    g.height = TruncateTowardZero(shown.height * 2 * box.my / h);
    g.left = shown.left - (g.width - shown.width) / 2;
    g.top = shown.top - (g.height - shown.height) / 2;
    return {target, g};
}

} // namespace tavix
