/*
 * Works out where the visible items of a composition belong on a face, then puts them there in a
 * separate step. FitToFace reads the composition without changing it and collects pictures,
 * rectangles and angles by layer index. ApplyFaceFit writes that result back, so the layers must
 * keep their order between the two calls: the indices are what links them.
 */
#include "doc/FaceFit.h"

#include "imaging/Alpha.h"
#include "imaging/Pixels.h"

namespace tavix {

namespace {

QRect RectOf(const LayerGeometry& g) {
    return {g.left, g.top, g.width, g.height};
}

bool Empty(const QImage& picture) {
    return picture.isNull() || picture.width() == 0 || picture.height() == 0;
}

} // namespace

FaceFit FitToFace(const Composition& composition, const FaceLandmarks& stageFace,
                  const FitSources& sources, const Category* only) {
    FaceFit fit;
    for (const Category& category : Categories()) {
        // Compared by address: `only` has to point into the table that Categories() returns, as an
        // equal copy would match nothing.
        if (only != nullptr && only != &category)
            continue;
        const int index = composition.indexOf(category);
        if (category.fit == FitRule::None || index < 0)
            continue;
        const CompositionLayer& layer = composition.layer(index);
        if (!layer.visible || Empty(layer.shown))
            continue;
        // An item applied before the records were kept starts from what is shown, unmirrored.
        const bool recorded = !layer.chosen.isNull();
        const QImage chosen = recorded ? layer.chosen : layer.shown;
        const bool mirrored = recorded && layer.mirrored;
        const auto source = sources.find(index);
        QImage picture = source != sources.end() ? source->second.picture : QImage();
        if (picture.isNull())
            picture = mirrored ? MirrorHorizontal(chosen) : chosen;
        const std::optional<ItemAnchors> anchors =
            source != sources.end() ? source->second.anchors : std::nullopt;

        // A transparent item is measured as it would look keyed (over white), so it lands where
        // the same item without transparency would.
        const FitItem described = DescribeItem(
            layer.transparent ? FlattenOntoWhite(picture) : picture, category.fit, anchors);
        const std::optional<FitPlacement> placement = PlaceItem(category.fit, stageFace, described);
        // An item without a placement leaves its twin out as well, since the twin is added further
        // down.
        if (!placement)
            continue;
        fit.layers.push_back({index, picture, *placement, category.showsAngle, layer.transparent});
        if (const int twin = composition.twinIndexOf(category); twin >= 0) {
            // The twin faces the other way: for a mirrored layer that is the chosen picture
            // itself, otherwise the fitted picture mirrored.
            TwinFit t{twin, mirrored ? chosen : MirrorHorizontal(picture), std::nullopt};
            if (const auto place = PlaceEarDropTwin(stageFace, described))
                t.place = RectOf(place->geometry);
            fit.twins.push_back(std::move(t));
        }
    }
    return fit;
}

void ApplyFaceFit(Composition& composition, const FaceFit& fit) {
    for (const LayerFit& l : fit.layers) {
        // Both the fit and the layer as it is now must be transparent. A layer that is no longer
        // so gets the fitted picture below.
        if (l.transparent && l.layer >= 0 && l.layer < composition.size() &&
            composition.layer(l.layer).transparent) {
            // Its own picture and facing stay; the fit gives the rectangle and the angle.
            composition.placeTurned(l.layer, RectOf(l.placement.geometry), l.placement.angle);
            continue;
        }
        composition.refit(l.layer, l.picture, RectOf(l.placement.geometry));
        composition.turn(l.layer, l.placement.angle);
    }
    for (const TwinFit& t : fit.twins) {
        if (t.layer < 0 || t.layer >= composition.size())
            continue;
        // A twin for which no place was found takes the new picture in its present rectangle.
        composition.setShown(t.layer, t.picture,
                             t.place.value_or(composition.layer(t.layer).place));
    }
}

} // namespace tavix
