#include "support/TestPictures.h"

namespace tavix::test {

QImage SolidPicture(int width, int height, const QColor& colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace tavix::test
