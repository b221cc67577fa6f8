#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <cstdint>
#include <vector>

// Test pictures shared by the tests and the benchmarks.
namespace tavix::test {

// A Format_RGB32 picture of one flat colour (a QRgb's alpha is ignored).
QImage SolidPicture(int width, int height, const QColor& colour);

// A Format_RGB32 picture whose every pixel differs from its neighbours; with `keyEvery`, every so
// many pixels (and the bottom-left one, which keyed layers leave out) take the key colour
// (250, 0, 250).
QImage DistinctPicture(QSize size, int keyEvery);

// A 32 x 32 monochrome .cur file with its hot spot at (hotX, hotY); its one image starts at
// byte 22.
QByteArray MonochromeCursorFile(quint16 hotX, quint16 hotY);

// A Format_RGB32 picture from rows of 0xRRGGBB values (top row first).
inline QImage FromRows(const std::vector<std::vector<std::uint32_t>>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = h > 0 ? static_cast<int>(rows[0].size()) : 0;
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            d[x] = 0xff000000u | rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
        }
    }
    return img;
}

// Rows of 0xRRGGBB values of a picture (top row first).
inline std::vector<std::vector<std::uint32_t>> ToRows(const QImage& image) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    std::vector<std::vector<std::uint32_t>> rows;
    for (int y = 0; y < img.height(); ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
        std::vector<std::uint32_t> row;
        for (int x = 0; x < img.width(); ++x) {
            row.push_back(s[x] & 0xffffffu);
        }
        rows.push_back(row);
    }
    return rows;
}

inline std::uint32_t At(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xffffffu;
}

// Deterministic pseudo-random numbers for generated fixtures.
struct Lcg {
    std::uint64_t state;
    explicit Lcg(std::uint64_t seed) : state(seed) {}
    std::uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>(state >> 33);
    }
};

// A picture with white background and a sprinkling of coloured pixels (about one in `every`).
inline QImage Sprinkled(int w, int h, std::uint64_t seed, int every = 3) {
    Lcg rng(seed);
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0xffffffffu);
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (rng.Next() % static_cast<std::uint32_t>(every) == 0) {
                d[x] = 0xff000000u | (rng.Next() & 0xfefefeu);
            }
        }
    }
    return img;
}

} // namespace tavix::test
