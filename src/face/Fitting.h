#pragma once

#include "face/FaceLandmarks.h"
#include "imaging/Blend.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <optional>

namespace tavix {

// How an item of a category sits on a face. The two anchor points of an item mean, by rule:
// Glasses: the lens centres; HairStyle: the temple points at eye height; Headdress: the ends of
// the band; EarLobes: the hook and the lowest point; Necklace: the two ends at the neck;
// Necktie: the knot and the tip; Chest: the brooch's pin and its lowest point.
enum class FitRule { None, Glasses, HairStyle, Headdress, EarLobes, Necklace, Necktie, Chest };

// Two points of an item picture, in the picture's pixel coordinates.
struct ItemAnchors {
    QPointF first;
    QPointF second;
    friend bool operator==(const ItemAnchors&, const ItemAnchors&) = default;
};

// What the rules need of an item: its picture's size, where it is drawn (the non-white extent),
// and its anchors when known.
struct FitItem {
    QSize picture;
    QRectF extent;
    std::optional<ItemAnchors> anchors;
};

// Where a layer goes: its display place and size before turning, and the turn (whole degrees,
// clockwise positive, as the rotation takes it) that then puts the item on the face about the
// display's centre.
struct FitPlacement {
    LayerGeometry geometry;
    int angle = 0;
    friend bool operator==(const FitPlacement&, const FitPlacement&) = default;
};

// The face's points and box mapped from a photo's picture coordinates onto the stage, through the
// photo layer's place and display size.
FaceLandmarks MapFaceToStage(const FaceLandmarks& face, QSize photoPicture,
                             const LayerGeometry& photoShown);

// The item's placement by its rule, for a face in stage coordinates; nullopt for the rule None
// or an item with no picture. Sizes keep the zoom tool's limits: an overlay is never shown wider
// than its picture, nor narrower than 10 pixels.
std::optional<FitPlacement> PlaceItem(FitRule rule, const FaceLandmarks& face, const FitItem& item);
// The ear drop's mirrored twin on the ear at the image's right. `item` describes the unmirrored
// picture; the twin's picture is its left-right mirror.
std::optional<FitPlacement> PlaceEarDropTwin(const FaceLandmarks& face, const FitItem& item);

// The item as the rules see it: the non-white extent of `picture` and, for glasses without
// given anchors, the centres of the two lens openings when they can be found.
FitItem DescribeItem(const QImage& picture, FitRule rule, std::optional<ItemAnchors> given);

// The smallest rectangle holding every non-white pixel (empty for an all-white picture).
QRectF NonWhiteExtent(const QImage& picture);
// The centres of the two largest white areas enclosed by the drawing (not reachable from the
// picture's edge through white), left one first; nullopt when there are not two of a useful size.
std::optional<ItemAnchors> FindLensOpenings(const QImage& picture);

} // namespace tavix
