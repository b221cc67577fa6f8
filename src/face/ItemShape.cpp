// Where an item is drawn in its picture: the rules' default when the catalog gives no anchors.

#include "face/Fitting.h"
#include "imaging/Alpha.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tavix {

namespace {

constexpr QRgb kWhite = 0xFFFFFFu;
// Lens openings may be antialiased or faintly tinted: light enough counts as open.
constexpr int kOpenLightness = 230;
// An opening smaller than this share of the drawing's extent is a gap in the ornament.
constexpr double kOpeningShare = 0.02;
// The two lenses are about the same size.
constexpr double kOpeningSizeRatio = 3.0;

bool IsOpen(QRgb c) {
    return qRed(c) >= kOpenLightness && qGreen(c) >= kOpenLightness && qBlue(c) >= kOpenLightness;
}

struct Region {
    std::int64_t area = 0;
    double sumX = 0;
    double sumY = 0;
};

} // namespace

QRectF NonWhiteExtent(const QImage& source) {
    // A transparent item is read as it looks on white: its see-through parts are empty, as a
    // keyed item's white is.
    const QImage picture = FlattenOntoWhite(source);
    int left = picture.width(), right = -1, top = picture.height(), bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if ((row[x] & 0xFFFFFFu) == kWhite)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return QRectF(left, top, right - left + 1, bottom - top + 1);
}

std::optional<ItemAnchors> FindLensOpenings(const QImage& source) {
    // A transparent item is read as it looks on white: its see-through parts are empty, as a
    // keyed item's white is.
    const QImage picture = FlattenOntoWhite(source);
    const int w = picture.width();
    const int h = picture.height();
    if (w < 3 || h < 3)
        return std::nullopt;
    // Labels: -1 drawing, 0 open and not yet reached, 1 reachable from the edge, 2.. enclosed.
    std::vector<int> label(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), -1);
    const auto at = [w](int x, int y) { return static_cast<std::size_t>(y) * w + x; };
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if (IsOpen(row[x]))
                label[at(x, y)] = 0;
    }
    std::vector<std::pair<int, int>> stack;
    const auto fill = [&](int sx, int sy, int id, Region* region) {
        stack.assign(1, {sx, sy});
        label[at(sx, sy)] = id;
        while (!stack.empty()) {
            const auto [x, y] = stack.back();
            stack.pop_back();
            if (region != nullptr) {
                ++region->area;
                region->sumX += x;
                region->sumY += y;
            }
            const std::pair<int, int> next[] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                if (nx < 0 || ny < 0 || nx >= w || ny >= h || label[at(nx, ny)] != 0)
                    continue;
                label[at(nx, ny)] = id;
                stack.push_back({nx, ny});
            }
        }
    };
    for (int x = 0; x < w; ++x) {
        for (int y : {0, h - 1})
            if (label[at(x, y)] == 0)
                fill(x, y, 1, nullptr);
    }
    for (int y = 0; y < h; ++y) {
        for (int x : {0, w - 1})
            if (label[at(x, y)] == 0)
                fill(x, y, 1, nullptr);
    }
    std::vector<Region> regions;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (label[at(x, y)] == 0) {
                regions.emplace_back();
                fill(x, y, static_cast<int>(regions.size()) + 1, &regions.back());
            }
    if (regions.size() < 2)
        return std::nullopt;
    std::partial_sort(regions.begin(), regions.begin() + 2, regions.end(),
                      [](const Region& a, const Region& b) { return a.area > b.area; });
    const QRectF extent = NonWhiteExtent(picture);
    const double least = kOpeningShare * extent.width() * extent.height();
    const Region& big = regions[0];
    const Region& small = regions[1];
    if (small.area < least || big.area > kOpeningSizeRatio * small.area)
        return std::nullopt;
    QPointF a(big.sumX / big.area, big.sumY / big.area);
    QPointF b(small.sumX / small.area, small.sumY / small.area);
    if (a.x() > b.x())
        std::swap(a, b);
    // Side by side, as lenses are: not one above the other.
    if (b.x() - a.x() < std::abs(b.y() - a.y()))
        return std::nullopt;
    return ItemAnchors{a, b};
}

FitItem DescribeItem(const QImage& picture, FitRule rule, std::optional<ItemAnchors> given) {
    FitItem item;
    item.picture = picture.size();
    item.extent = NonWhiteExtent(picture);
    item.anchors = given;
    if (!item.anchors && rule == FitRule::Glasses)
        item.anchors = FindLensOpenings(picture);
    return item;
}

} // namespace tavix
