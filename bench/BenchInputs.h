#pragma once

#include "imaging/Blend.h"
#include "imaging/Composite.h"

#include <QImage>
#include <QString>
#include <vector>

namespace tavix::bench {

// A photo-like picture: smooth colour gradients with a little noise, so JPEG sizes and decode
// times resemble a camera picture rather than a flat test card. `seed` varies the picture.
QImage PhotoLikePicture(int width, int height, unsigned seed);

// An item layer: white with a thick ring of photo-like pixels, the shape of a necklace.
QImage RingPicture(int width, int height, unsigned seed);

// Writes a binary PPM (P6) of the picture; false on failure.
bool WritePpm(const QString& path, const QImage& picture);

// The save scene: a 12-megapixel photo shown 489 x 367, nine overlay layers and a logo.
struct SaveScene {
    QImage photo;
    LayerGeometry photoShown;
    std::vector<CompositeLayer> layers;
    QImage logo;
};
SaveScene MakeSaveScene(const QImage& photo);

// The composite of the scene at `scale`.
QImage SceneComposite(const SaveScene& scene, int scale);

// The scene saved at `scale` as the program saves it: composed and encoded in one pass.
QByteArray SceneJpeg(const SaveScene& scene, int scale, int quality);

// Lays out everything the benchmarks read under `dir` (see the script for the layout). `sample`
// is the ready tree with the sample catalog. Returns false with a message on stderr on failure.
bool MakeInputs(const QString& dir, const QString& sample);

} // namespace tavix::bench
