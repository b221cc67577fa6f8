#pragma once

#include "doc/Composition.h"
#include "imaging/Composite.h"
#include "imaging/TransparentLayer.h"

#include <QByteArray>
#include <QImage>
#include <vector>

namespace tavix {

// What a saved composite is made of: the photo, the visible layers with a picture in the
// table's save order (a twin right after its layer, with its category's shadow), and the logo
// stamped at the logo layer's display size.
struct CompositeParts {
    QImage photo;
    LayerGeometry photoPlace;
    std::vector<CompositeLayer> layers;
    QImage logo; // null: no stamp
    int logoWidth = 0;
    int logoHeight = 0;
};
CompositeParts CompositePartsOf(const Composition& composition);

// Whether the layer gets the drop shadow (an item's layer of a category with one, or its twin).
bool HasShadow(const CompositionLayer& layer);

// One item layer (or twin) as the stage shows it, drawn into `stage` (stage coordinates, scale
// 1; Format_RGB32, which a keyed layer turns any other format into): a transparent layer by the
// composite's very drawing, with its shadow, so the stage and a save at scale 1 agree; a keyed one
// stretched with white left out, as the stage keys it. Hidden layers, layers without a picture, the
// photo and the logo draw nothing. `cache` (one per layer) may be null. `origin` is the stage
// point at the image's top left, so that a part of the stage can be drawn alone.
void DrawStageLayer(QImage& stage, const Composition& composition, int index,
                    TransparentLayerCache* cache = nullptr, QPoint origin = {});

// The composite a save writes at `scale` (1 or more): BuildComposite over those parts.
QImage RenderComposite(const Composition& composition, int scale);
// Its JPEG, the same bytes as encoding RenderComposite(), made band by band.
QByteArray RenderCompositeJpeg(const Composition& composition, int scale, int quality);

} // namespace tavix
