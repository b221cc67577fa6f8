#include "imaging/Pixels.h"

// Placeholder bodies until the pixel routines land.
namespace tavix {
QImage MakeWhite(int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(0xffffffffu);
    return img;
}
void StretchNearest(QImage&, int, int, int, int, const QImage&, int, int, int, int) {}
} // namespace tavix
