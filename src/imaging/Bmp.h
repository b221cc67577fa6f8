#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tavix {

// Windows bitmaps in every depth Windows loads: 1, 4, 8, 16, 24 and 32 bits, RLE4/RLE8, bit
// fields, top-down rows, the OS/2 (BITMAPCOREHEADER) form. Throws ImageError with a specific
// message; headers are validated and size products checked before anything is allocated.
// Results are Format_RGB32.

// A whole .bmp file (BITMAPFILEHEADER + DIB).
QImage DecodeBmp(const QByteArray& fileData);
QImage LoadBmpFile(const QString& path);

// A packed DIB as stored in an RT_BITMAP resource (info header, colour table, pixels; no file
// header).
QImage DecodeDib(const QByteArray& dib);

// A 24-bit bottom-up BMP file / packed DIB of the picture (used by the packer and by tests).
QByteArray EncodeBmp24(const QImage& image);
QByteArray EncodeDib24(const QImage& image);

} // namespace tavix
