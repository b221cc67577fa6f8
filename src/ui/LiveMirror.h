#pragma once

#include "face/FaceLandmarks.h"
#include "face/Fitting.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavix {

class FaceModel;

// One item of the current look as the live mirror needs it: what the main window's layer holds,
// before any turn.
struct LiveItem {
    QString category; // the category's key: which layer the item belongs to
    FitRule rule = FitRule::None;
    QImage picture; // as the layer shows it unturned (already mirrored when the layer is flipped)
    std::optional<ItemAnchors> anchors; // the catalog's, when known
    bool keyed = true;                  // pixels of the bottom-left colour are empty
    int stack = 0;                      // drawing order, bottom to top
    bool twin = false;                  // a mirrored twin goes on the other ear
    // The same item: pictures compare by identity (shared copies), not pixel by pixel.
    friend bool operator==(const LiveItem& a, const LiveItem& b) {
        return a.category == b.category && a.rule == b.rule &&
               a.picture.cacheKey() == b.picture.cacheKey() && a.anchors == b.anchors &&
               a.keyed == b.keyed && a.stack == b.stack && a.twin == b.twin;
    }
};

// Where one item was drawn on a camera frame, in the frame's pixel coordinates.
struct LivePlacement {
    QString category;
    QImage picture; // the item's picture, as given in its LiveItem
    FitPlacement placement;
    std::optional<FitPlacement> twin; // the twin's place; its picture is `picture` mirrored
    friend bool operator==(const LivePlacement& a, const LivePlacement& b) {
        return a.category == b.category && a.picture.cacheKey() == b.picture.cacheKey() &&
               a.placement == b.placement && a.twin == b.twin;
    }
};

// The camera window's one seam to the main window.
struct MirrorLook {
    // The visible items of the current look (any order; rules None are left out by the mirror).
    std::function<std::vector<LiveItem>()> items;
    // The face model once it is read; null while it is read or when there is none.
    std::function<std::shared_ptr<const FaceModel>()> model;
    // "Keep" of a frame taken live: the frame becomes the photo and the items go where they were
    // drawn, as one step. May throw; the window then shows the message.
    std::function<void(const QImage& frame, const std::vector<LivePlacement>& placements)> keep;
};

// An item made ready for drawing on every frame: described for the rules once, its empty pixels
// made transparent once.
struct PreparedItem {
    LiveItem item;
    FitItem described;
    QImage drawable;     // ARGB32 premultiplied
    QImage twinDrawable; // its mirror, for a twin
};

// Prepares the items the mirror draws (rule not None, a picture with pixels), bottom to top.
std::vector<PreparedItem> PrepareLiveItems(const std::vector<LiveItem>& items);

// Every prepared item placed on `face` (frame coordinates) by its rule; items the rule cannot
// place are left out.
std::vector<LivePlacement> PlaceLiveItems(const std::vector<PreparedItem>& items,
                                          const FaceLandmarks& face);

// `frame` with the placed items drawn over it (nearest pixel, turned about each item's centre).
QImage DrawLiveItems(const QImage& frame, const std::vector<PreparedItem>& items,
                     const std::vector<LivePlacement>& placements);

} // namespace tavix
