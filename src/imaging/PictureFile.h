#pragma once

#include <QImage>
#include <QString>

namespace tavix {

// Lower-cased extension of the file name: from the last dot of the last path component, dot
// included; empty when the name has no dot.
QString LowerExtension(const QString& path);

// A PNG file: Format_ARGB32_Premultiplied when it has an alpha channel, else Format_RGB32. Its
// size is checked against the picture limit before any pixel is decoded. A missing or unreadable
// file, a file that is not a PNG picture, or a damaged one throws ImageError.
QImage LoadPngFile(const QString& path);

// Loads a picture by its extension: ".bmp" as a bitmap, ".jpg" and ".jpeg" through JpegToBitmap.
// Any other extension, a missing or unreadable file, or a damaged picture throws ImageError.
QImage LoadPictureByExtension(const QString& path);

} // namespace tavix
