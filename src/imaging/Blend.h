#pragma once

#include "imaging/Limits.h"

#include <QImage>
#include <cstdint>

namespace tavix {

// Pixel routines of the glasses blend and of the saved composite. All work on Format_RGB32
// pictures (other formats are converted once) and treat white as the empty pixel.

// On-screen placement of a layer or of the photo: stage coordinates and display size.
struct LayerGeometry {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const LayerGeometry&, const LayerGeometry&) = default;
};

// A rectangle in picture coordinates, right and bottom exclusive.
struct PictureRect {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// Maps a layer's on-screen rectangle into the base picture's coordinates:
//   x1 = rounded((layer.left - base.left) * basePicW / base.width), likewise y1 with top/height,
//   x2 = rounded((layer.left - base.left + layer.width) * basePicW / base.width), likewise y2.
// Integer products, floating-point division, halves rounded away from zero. A base shown with
// no width or height maps to an empty rectangle.
PictureRect MapLayerRectToBase(const LayerGeometry& layer, const LayerGeometry& base,
                               int basePicWidth, int basePicHeight);

// The semi-transparent look of a layer over the photo. The base picture's rectangle
// (x1, y1)-(x2, y2) is stretched (nearest pixel) onto the layer picture's size over white (parts
// of the rectangle outside the base stay white). Each non-white layer pixel becomes, per channel,
// (layer * alpha + crop * (255 - alpha)) / 255; each white layer pixel stays white. Returns a new
// picture of the layer's size; alpha is clamped to 0..255. Null for a null layer.
QImage BlendOverBase(const QImage& layerPic, const QImage& basePic, int x1, int y1, int x2, int y2,
                     int alpha);
inline QImage BlendOverBase(const QImage& layerPic, const QImage& basePic, const PictureRect& r,
                            int alpha) {
    return BlendOverBase(layerPic, basePic, r.x1, r.y1, r.x2, r.y2, alpha);
}

// BlendOverBase with the rectangle worked out from where the layer and the base are shown:
// the whole glasses blend, given the pictures and their on-screen geometry.
QImage BlendLayerOntoBase(const QImage& layerPic, const LayerGeometry& layerShown,
                          const QImage& basePic, const LayerGeometry& baseShown, int alpha);

// The soft diagonal shadow of a necklace or brooch, drawn into `target` (a copy of the layer's
// picture, same size) in the layer's picture coordinates.
//  - A run starts at every non-white layer pixel (x, y) whose neighbour (x + 1, y + 1) is white
//    (positions outside the picture read as not white).
//  - Along the run, for k = 1 .. count, the white layer pixel (x + k, y + k) gets the shade
//    (k - 1) * step, a 0x00BBGGRR colour value (0x080808 gives 0x000000 .. 0x707070 for 15).
//    Where runs cross, the one started later in x-major order wins.
//  - The shadow (white elsewhere) is blended over the photo as BlendOverBase does at alpha 90,
//    with `rectOnPhoto` the layer's on-screen rectangle mapped onto the photo picture.
//  - Every non-white shadow pixel is copied into `target`. The item's own pixels never change.
void DrawDropShadow(const QImage& layerPic, const QImage& photoPic, const PictureRect& rectOnPhoto,
                    int count, std::uint32_t step, QImage& target);

// DrawDropShadow with the rectangle worked out from the layer's and the photo's geometry.
void DrawDropShadow(const QImage& layerPic, const LayerGeometry& layerShown, const QImage& photoPic,
                    const LayerGeometry& photoShown, int count, std::uint32_t step, QImage& target);

// The shadow alone (white where there is none), before the blend; exposed for tests and reuse.
QImage DropShadowShades(const QImage& layerPic, int count, std::uint32_t step);

// Copies every pixel of `src` whose colour is not `keyColour` (RGB32, alpha ignored) into `dest`
// at (x + sx, y + sy); positions outside `dest` are dropped.
void CopyNonWhitePixels(QImage& dest, const QImage& src, int x, int y,
                        std::uint32_t keyColour = kWhitePixel);

// Converts a 0x00BBGGRR colour value into an RGB32 pixel.
inline std::uint32_t ColorRefToRgb32(std::uint32_t bgr) {
    return 0xff000000u | ((bgr & 0xffu) << 16) | (bgr & 0xff00u) | ((bgr >> 16) & 0xffu);
}

} // namespace tavix
