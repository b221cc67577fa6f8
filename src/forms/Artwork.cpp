#include "forms/Artwork.h"

// Stand-in until the artwork exists: no picture is known, callers draw plain pictures.
namespace tavix {

bool HasArtwork(const QString&) {
    return false;
}
QPixmap ArtworkPixmap(const QString&, QSize, qreal) {
    return {};
}
QImage ArtworkImage(const QString&, QSize, QRgb) {
    return {};
}
QCursor ArtworkCursor(const QString&) {
    return QCursor(Qt::PointingHandCursor);
}

} // namespace tavix
