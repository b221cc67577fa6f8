/*
 * Rotates a layer picture about its centre by moving its coloured pixels one at a time onto a
 * larger white canvas, then enlarges the layer's geometry to match. The half extents of the
 * rotated picture come first, because the canvas size, the target positions and the new geometry
 * are derived from them. White counts as background throughout, both when reading the source and
 * when filling gaps in the target.
 */
#include "support/ReferenceRotate.h"

#include <algorithm>
#include <cmath>

namespace tavix::test {

RotatedLayer ReferenceRotate(const QImage& pic, double angle, LayerGeometry g) {
    const double theta = angle / 180 * 3.1415926;
    const int w = pic.width();
    const int h = pic.height();
    const int hw = w / 2;
    const int hh = h / 2;
    // For an odd size this is the larger half: a width of 5 gives hw = 2 and a = 3.
    const double a = w - hw;
    const double b = h - hh;
    // The farther of two corners decides the half extent. A 100 x 60 picture at 90 degrees gets a
    // canvas of 60 x 100.
    const double mx = std::max(a * std::cos(theta) - b * std::sin(theta),
                               a * std::cos(theta) + b * std::sin(theta));
    const double my = std::max(-a * std::sin(theta) + b * std::cos(theta),
                               a * std::sin(theta) + b * std::cos(theta));
    const int tw = static_cast<int>(std::trunc(2 * mx));
    const int th = static_cast<int>(std::trunc(2 * my));
    QImage t(tw, th, QImage::Format_RGB32);
    t.fill(0xffffffffu);
    // A position outside the canvas counts as not white, which also keeps the gap filling from
    // writing there.
    const auto white = [&](int x, int y) {
        return t.rect().contains(x, y) && (t.pixel(x, y) & 0xffffff) == 0xffffff;
    };
    // A border of 5 pixels is left out on each side, so a width of 100 covers x from 5 to 94.
    for (int x = 5; x <= w - 6; ++x) {
        for (int y = 5; y <= h - 6; ++y) {
            const QRgb c = pic.pixel(x, y);
            if ((c & 0xffffff) == 0xffffff) {
                continue;
            }
            const double dx = x - hw;
            const double dy = y - hh;
            const int tx =
                static_cast<int>(std::trunc(mx + (dx * std::cos(theta) - dy * std::sin(theta))));
            const int ty =
                static_cast<int>(std::trunc(my + (dx * std::sin(theta) + dy * std::cos(theta))));
            if (t.rect().contains(tx, ty)) {
                t.setPixel(tx, ty, c);
            }
            // Rounding can leave single white columns between moved pixels. A white left neighbour
            // is filled when the pixel beyond it is not white, so wider white areas stay open.
            if (white(tx - 1, ty) && !white(tx - 2, ty)) {
                t.setPixel(tx - 1, ty, c);
            }
        }
    }
    LayerGeometry n = g;
    n.width = static_cast<int>(std::trunc(g.width * 2 * mx / w));
    n.height = static_cast<int>(std::trunc(g.height * 2 * my / h));
    // Half the growth goes to each side to keep the centre: width 100 growing to 140 moves left
    // from 10 to -10.
    n.left = g.left - (n.width - g.width) / 2;
    n.top = g.top - (n.height - g.height) / 2;
    return {t, n};
}

} // namespace tavix::test
