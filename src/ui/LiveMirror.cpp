/*
 * Draws the items of a look onto camera frames in three steps. PrepareLiveItems does the work that
 * doesn't depend on the face, once for a set of items; PlaceLiveItems finds where they go on a
 * given face; DrawLiveItems paints them over the frame. The prepared list must be passed to both
 * later steps, since placements refer back to it by category.
 */
#include "ui/LiveMirror.h"

#include "imaging/Pixels.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>

namespace tavix {

namespace {

// The picture with its bottom-left colour made transparent, as a keyed layer shows it; a picture
// that is not keyed keeps its own alpha.
QImage Drawable(const QImage& picture, bool keyed) {
    if (!keyed)
        return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QImage out(rgb.size(), QImage::Format_ARGB32_Premultiplied);
    // The last row's first pixel is the key, so the picture must have at least one row and column;
    // PrepareLiveItems drops empty ones before calling. Forcing alpha to full here and below makes
    // the comparison depend on colour alone.
    const QRgb key =
        reinterpret_cast<const QRgb*>(rgb.constScanLine(rgb.height() - 1))[0] | 0xff000000u;
    const int w = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = src[x] | 0xff000000u;
            dst[x] = c == key ? 0u : c;
        }
    }
    return out;
}

void DrawPlaced(QPainter& p, const QImage& picture, const FitPlacement& place) {
    const LayerGeometry& g = place.geometry;
    if (g.width <= 0 || g.height <= 0 || picture.isNull())
        return;
    const QRectF target(g.left, g.top, g.width, g.height);
    p.save();
    // Moves the origin to the target's centre, turns, and moves it back, so the item turns in
    // place and not about the frame's corner. The save and restore keep this turn from affecting
    // the next picture.
    p.translate(target.center());
    p.rotate(place.angle);
    p.translate(-target.center());
    p.drawImage(target, picture);
    p.restore();
}

} // namespace

std::vector<PreparedItem> PrepareLiveItems(const std::vector<LiveItem>& items) {
    std::vector<PreparedItem> out;
    for (const LiveItem& item : items) {
        if (item.rule == FitRule::None || item.picture.isNull() || item.picture.width() <= 0 ||
            item.picture.height() <= 0)
            continue;
        PreparedItem p{item, DescribeItem(item.picture, item.rule, item.anchors),
                       Drawable(item.picture, item.keyed), QImage()};
        if (item.twin)
            p.twinDrawable = Drawable(MirrorHorizontal(item.picture), item.keyed);
        out.push_back(std::move(p));
    }
    // The sort is stable, so items with equal stack values keep the order in which they were
    // given.
    std::stable_sort(out.begin(), out.end(), [](const PreparedItem& a, const PreparedItem& b) {
        return a.item.stack < b.item.stack;
    });
    return out;
}

std::vector<LivePlacement> PlaceLiveItems(const std::vector<PreparedItem>& items,
                                          const FaceLandmarks& face) {
    std::vector<LivePlacement> out;
    for (const PreparedItem& p : items) {
        // An item without a place is skipped, so the result can be shorter than the prepared list
        // and positions in the two lists need not match.
        const std::optional<FitPlacement> place = PlaceItem(p.item.rule, face, p.described);
        if (!place)
            continue;
        LivePlacement placed{p.item.category, p.item.picture, *place, std::nullopt};
        if (p.item.twin)
            placed.twin = PlaceEarDropTwin(face, p.described);
        out.push_back(std::move(placed));
    }
    return out;
}

QImage DrawLiveItems(const QImage& frame, const std::vector<PreparedItem>& items,
                     const std::vector<LivePlacement>& placements) {
    QImage out = frame.convertToFormat(QImage::Format_RGB32);
    if (placements.empty() || out.isNull())
        return out;
    QPainter p(&out);
    // Nearest pixel, as the stage stretches its layers: a keyed edge gets no fringe.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const LivePlacement& placed : placements) {
        // Looks the item up by category because indexes may differ. The first match is taken, so a
        // category should occur only once in the prepared list.
        const auto it = std::find_if(items.begin(), items.end(), [&](const PreparedItem& i) {
            return i.item.category == placed.category;
        });
        if (it == items.end())
            continue;
        // The twin lies just under its item, as on the stage.
        if (placed.twin)
            DrawPlaced(p, it->twinDrawable, *placed.twin);
        DrawPlaced(p, it->drawable, placed.placement);
    }
    return out;
}

} // namespace tavix
