#pragma once

#include "doc/Composition.h"
#include "face/FaceLandmarks.h"
#include "face/Fitting.h"

#include <QImage>
#include <QRect>
#include <map>
#include <optional>
#include <vector>

namespace tavix {

// What the fit takes of an item beyond the composition, from the caller: the catalog's anchors,
// facing as the layer does, and the picture to fit when the caller keeps one (a mirror made
// before, so a second fit puts back the very same picture). Without a picture the fit starts
// from the layer's chosen picture (its shown one when none was recorded), mirrored with the layer.
struct FitSource {
    std::optional<ItemAnchors> anchors;
    QImage picture;
};
// By layer index.
using FitSources = std::map<int, FitSource>;

// One layer put on the face: the picture, facing as the layer, placed and then turned.
struct LayerFit {
    int layer = -1;
    QImage picture;
    FitPlacement placement;
    bool showsAngle = false; // the category shows the turn in the angle control
    // A transparent layer: applying sets its unturned rectangle and angle, its picture stays.
    bool transparent = false;
};

// A twin's new picture (the fitted one mirrored) and, when its rule found one, its new place.
struct TwinFit {
    int layer = -1;
    QImage picture;
    std::optional<QRect> place;
};

struct FaceFit {
    std::vector<LayerFit> layers; // in the category table's order
    std::vector<TwinFit> twins;
};

// Where each visible item layer with a picture and a fitting rule goes on `stageFace` (the face
// in stage coordinates), or only the layer of `only` when given. Changes nothing: apply the result
// with ApplyFaceFit.
FaceFit FitToFace(const Composition& composition, const FaceLandmarks& stageFace,
                  const FitSources& sources, const Category* only = nullptr);

// Puts each fitted picture on its layer at its placement and turns it there; a layer that keeps
// an unblended picture keeps the fitted one and shows it unblended. A transparent layer keeps
// its picture: it gets the placement as its unturned rectangle and angle, opaque again. Throws
// ImageError as the rotation.
void ApplyFaceFit(Composition& composition, const FaceFit& fit);

} // namespace tavix
