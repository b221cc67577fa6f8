#pragma once

#include "imaging/Blend.h"

#include <QImage>

namespace tavix {

// Rotation of a layer about its centre.
//
// theta = angle / 180 * 3.1415926 (that constant, in double). With W x H the picture size,
// hw = W / 2, hh = H / 2 (integer), a = W - hw, b = H - hh:
//   mx = max(a cos - b sin, a cos + b sin), my = max(-a sin + b cos, a sin + b cos).
// The new picture is trunc(2 mx) x trunc(2 my), white. Every non-white source pixel (x, y) with
// 5 <= x <= W-6, 5 <= y <= H-6, taken column by column (x outer, y inner), lands at
//   tx = trunc(mx + ((x - hw) cos - (y - hh) sin)), ty = trunc(my + ((x - hw) sin + (y - hh) cos))
// and, when (tx-1, ty) is white and (tx-2, ty) is not, fills (tx-1, ty) too (outside reads as not
// white, writes outside are dropped). Positive angles turn clockwise on screen.
// Display size: width = trunc(cw * 2 mx / W), height = trunc(ch * 2 my / H); the centre stays:
// left -= trunc((new width - cw) / 2), top -= trunc((new height - ch) / 2).
struct RotatedLayer {
    QImage picture;
    LayerGeometry geometry;
};

// The box of the rotated picture: half sizes mx, my (unrounded).
struct RotatedBox {
    double mx = 0;
    double my = 0;
};
RotatedBox RotatedHalfSizes(int width, int height, double angleDegrees);

// An empty picture comes back unchanged with its geometry. Throws ImageError when the rotated
// picture would exceed kMaxPicturePixels.
RotatedLayer RotateLayerPicture(const QImage& picture, double angleDegrees,
                                const LayerGeometry& shown);

} // namespace tavix
