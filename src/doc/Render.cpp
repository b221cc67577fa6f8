/*
 * Turns a composition into the flat parts that the compositing functions take, and draws single
 * layers onto a stage image. The composite as an image and as a JPEG both start from the same
 * gathering step, so they get the same layers in the same order. Stage drawing takes one layer at
 * a time by its index and passes over the photo and the logo.
 */
#include "doc/Render.h"

namespace tavix {

namespace {

bool HasPicture(const QImage& picture) {
    return !picture.isNull() && picture.width() > 0 && picture.height() > 0;
}

LayerGeometry GeometryOf(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

CompositeParts CompositePartsOf(const Composition& composition) {
    CompositeParts parts;
    if (const int photo = composition.photoIndex(); photo >= 0) {
        parts.photo = composition.layer(photo).shown;
        parts.photoPlace = GeometryOf(composition.layer(photo).place);
    }
    const auto add = [&](int index, bool shadow) {
        if (index < 0)
            return;
        const CompositionLayer& l = composition.layer(index);
        if (!HasPicture(l.shown) || !l.visible)
            return;
        // A transparent layer goes in as its chosen picture at its unturned place, with angle,
        // mirroring and opacity beside it. An opaque one goes in as shown, at its place, with none
        // of these.
        if (l.transparent)
            parts.layers.push_back(
                {l.chosen, GeometryOf(l.unturned), shadow, true, l.angle, l.mirrored, l.opacity});
        else
            parts.layers.push_back({l.shown, GeometryOf(l.place), shadow});
    };
    // The order of these calls is the order of parts.layers. An item and its twin take the shadow
    // setting of the same category.
    for (const Category* c : CategoriesBySaveOrder()) {
        add(composition.indexOf(*c), c->shadow);
        add(composition.twinIndexOf(*c), c->shadow);
    }
    // The logo is hidden on the stage and stamped into every composite.
    if (const int logo = composition.logoIndex(); logo >= 0) {
        const CompositionLayer& l = composition.layer(logo);
        if (HasPicture(l.shown))
            parts.logo = l.shown;
        // The size comes from the logo layer's place even when its picture is empty and parts.logo
        // is left unset.
        parts.logoWidth = l.place.width();
        parts.logoHeight = l.place.height();
    }
    return parts;
}

bool HasShadow(const CompositionLayer& layer) {
    return (layer.kind == LayerKind::Item || layer.kind == LayerKind::Twin) &&
           layer.category != nullptr && layer.category->shadow;
}

void DrawStageLayer(QImage& stage, const Composition& composition, int index,
                    TransparentLayerCache* cache, QPoint origin) {
    if (index < 0 || index >= composition.size())
        return;
    const CompositionLayer& l = composition.layer(index);
    if (!l.visible || !HasPicture(l.shown) ||
        (l.kind != LayerKind::Item && l.kind != LayerKind::Twin))
        return;
    if (l.transparent) {
        DrawTransparentLayer(stage, TransparentItemOf(l, HasShadow(l)),
                             DrawPlacement{origin, 1, {}}, cache);
        return;
    }
    // Places are in stage coordinates, and origin is the stage point at the image's top left
    // corner: a place at x 120 with origin 100 starts at column 20.
    CopyStretchedNonWhite(stage, l.shown, l.place.x() - origin.x(), l.place.y() - origin.y(),
                          l.place.width(), l.place.height());
}

QImage RenderComposite(const Composition& composition, int scale) {
    const CompositeParts p = CompositePartsOf(composition);
    return BuildComposite(p.photo, p.photoPlace, p.layers, p.logo, p.logoWidth, p.logoHeight,
                          scale);
}

QByteArray RenderCompositeJpeg(const Composition& composition, int scale, int quality) {
    const CompositeParts p = CompositePartsOf(composition);
    return CompositeToJpeg(p.photo, p.photoPlace, p.layers, p.logo, p.logoWidth, p.logoHeight,
                           scale, quality);
}

} // namespace tavix
