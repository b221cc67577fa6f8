#pragma once

#include "doc/Composition.h"
#include "imaging/Composite.h"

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

// The composite a save writes at `scale` (1 or more): BuildComposite over those parts.
QImage RenderComposite(const Composition& composition, int scale);
// Its JPEG, the same bytes as encoding RenderComposite(), made band by band.
QByteArray RenderCompositeJpeg(const Composition& composition, int scale, int quality);

} // namespace tavix
