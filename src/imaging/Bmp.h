#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tavix {

// Windows bitmaps in every depth Windows loads: 1, 4, 8, 16, 24 and 32 bits, RLE4/RLE8, bit
// fields, top-down rows, the OS/2 (BITMAPCOREHEADER) form. Throws ImageError with a specific
// message; headers are validated and size products checked before anything is allocated.
// Results are Format_RGB32.
//
// Choices where files differ from the ideal:
//  - a palette index beyond the colour table (short tables with biClrUsed) gives black;
//  - pixels that RLE4/RLE8 data never writes (skipped by a move code, an early end of line or an
//    early end of bitmap) get colour 0 of the table, as in a zero-filled index buffer; runs past
//    the right edge are dropped, a move past the top row ends the picture;
//  - bit-field channels narrower than 8 bits are scaled to 0..255 with rounding (5-bit 16 -> 132),
//    wider ones keep their top 8 bits; in a bitmap file the alpha mask and the fourth byte are
//    ignored;
//  - the last pixel row may lack its padding bytes; anything shorter is truncated data;
//  - in a packed DIB the pixels follow the header, the three (BI_ALPHABITFIELDS: four) masks after
//    a 40-byte header, and biClrUsed table entries (2^depth when zero, for 1..8 bits).

// A whole .bmp file (BITMAPFILEHEADER + DIB).
QImage DecodeBmp(const QByteArray& fileData);
QImage LoadBmpFile(const QString& path);

// A packed DIB as stored in an RT_BITMAP resource (info header, colour table, pixels; no file
// header). A 16- or 32-bit one with an alpha mask (at offset 52 of a V3-or-later header, or the
// fourth mask of BI_ALPHABITFIELDS after a 40-byte header) carries straight alpha and decodes to
// Format_ARGB32_Premultiplied, rounded to the nearest value; a zero mask leaves it opaque
// (Format_RGB32). Bitmap files keep ignoring the alpha mask.
QImage DecodeDib(const QByteArray& dib);

// A 24-bit bottom-up BMP file / packed DIB of the picture (used by the packer and by tests).
QByteArray EncodeBmp24(const QImage& image);
QByteArray EncodeDib24(const QImage& image);

// A 32-bit bottom-up packed DIB with a BITMAPV5 header and straight alpha (masks 0x00ff0000,
// 0x0000ff00, 0x000000ff, 0xff000000), for pictures with transparency.
QByteArray EncodeDibV5Alpha(const QImage& image);

} // namespace tavix
