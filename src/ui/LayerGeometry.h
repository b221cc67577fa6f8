#pragma once

#include "imaging/Blend.h"
#include "ui/Stage.h"

namespace tavix {

// A layer's place and display size, as the pixel routines take it.
inline LayerGeometry GeometryOf(const StageLayer* image) {
    return {image->Left(), image->Top(), image->Width(), image->Height()};
}

} // namespace tavix
