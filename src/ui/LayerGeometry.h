#pragma once

#include "forms/TImage.h"
#include "imaging/Blend.h"

namespace tavix {

// A layer's place and display size, as the pixel routines take it.
inline LayerGeometry GeometryOf(const TImage* image) {
    return {image->Left(), image->Top(), image->Width(), image->Height()};
}

} // namespace tavix
