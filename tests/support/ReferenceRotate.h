#pragma once

#include "imaging/Rotate.h"

#include <QImage>

namespace tavix::test {

// The rotation written out plainly, with the trigonometry and pixel access per pixel, to hold
// the program's rotation against.
RotatedLayer ReferenceRotate(const QImage& pic, double angle, LayerGeometry g);

} // namespace tavix::test
