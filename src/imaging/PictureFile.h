#pragma once

#include <QImage>
#include <QString>

namespace tavix {

// Lower-cased extension of the file name: from the last dot of the last path component, dot
// included; empty when the name has no dot.
QString LowerExtension(const QString& path);

// Loads a picture by its extension: ".bmp" as a bitmap, ".jpg" and ".jpeg" through JpegToBitmap.
// Any other extension, a missing or unreadable file, or a damaged picture throws ImageError.
QImage LoadPictureByExtension(const QString& path);

} // namespace tavix
