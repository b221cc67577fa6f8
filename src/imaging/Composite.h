#pragma once

#include "imaging/Blend.h"

#include <QByteArray>
#include <QImage>
#include <vector>

namespace tavix {

// One overlay of the saved composite: its picture and where the stage shows it.
struct CompositeLayer {
    QImage picture;
    LayerGeometry geometry;  // stage coordinates and display size
    bool dropShadow = false; // necklace and brooch get the soft shadow first

    // An item with transparency is drawn smoothly from its untouched picture instead (see
    // TransparentLayer.h): `geometry` is then its unturned display rectangle, turned by `angle`
    // (clockwise degrees) about its centre, mirrored first when `mirrored`, at `opacity`.
    bool transparent = false;
    double angle = 0;
    bool mirrored = false;
    int opacity = 255;
};

// The parameters of the shadow drawn under jewels in the composite.
inline constexpr int kShadowCount = 15;
inline constexpr std::uint32_t kShadowStep = 0x080808;

// Copies `src` stretched to width x height (nearest pixel, as StretchToSize samples it) into
// `dest` at (x, y), skipping white pixels and dropping what falls outside `dest`. Only the part
// that lands inside `dest` is sampled, so a layer zoomed far beyond the composite costs nothing
// extra.
void CopyStretchedNonWhite(QImage& dest, const QImage& src, int x, int y, int width, int height);

// The composite saved at `scale` (1..4) times the photo's on-screen size:
//  - the photo's picture stretched to (photo.width * scale) x (photo.height * scale) (white where
//    the photo has no picture);
//  - then each layer in the given order, stretched to its display size times scale and placed at
//    its offset from the photo times scale; a layer with `dropShadow` first gets the shadow of
//    DrawDropShadow (blended over the photo's picture) on a copy of its picture; white pixels are
//    skipped; a transparent layer is drawn by DrawTransparentLayer at that scale instead, over
//    everything below it;
//  - then the logo (when it has pixels) at its own display size logoWidth x logoHeight, its left
//    edge 5 * scale from the left and its bottom edge 5 * scale above the bottom.
// Layers with no pixels or no display size are left out. Nothing passed in is modified.
// Throws ImageError when the composite would exceed the picture limit.
QImage BuildComposite(const QImage& photoPicture, const LayerGeometry& photo,
                      const std::vector<CompositeLayer>& layers, const QImage& logoPicture,
                      int logoWidth, int logoHeight, int scale);

// The JPEG BitmapToJpeg(BuildComposite(...), quality) gives, byte for byte, made without the
// whole composite in memory: bands of rows are composed on a second thread while this one
// encodes the band before. Throws ImageError as both of those do.
QByteArray CompositeToJpeg(const QImage& photoPicture, const LayerGeometry& photo,
                           const std::vector<CompositeLayer>& layers, const QImage& logoPicture,
                           int logoWidth, int logoHeight, int scale, int quality);

} // namespace tavix
