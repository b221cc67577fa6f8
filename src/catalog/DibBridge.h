/*
 * Rebuilds a complete BMP in memory from a bitmap without its file header and hands it to Qt. The
 * header fields are read only to find where the pixels start, since that offset belongs in the
 * 14-byte file header put in front. The picture's size is checked before its pixels are read, so
 * an oversized one is refused without being decoded.
 */
#pragma once

#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/Limits.h"

#include <QBuffer>
#include <QImageReader>

namespace tavix::detail {

// Decodes a packed DIB. Stand-in until the imaging library's own DecodeDib is available: puts
// the file header back and lets Qt's BMP reader decode it. Throws ImageError.
inline QImage DecodePackedDib(const QByteArray& dib) {
    if (dib.size() < 12)
        throw ImageError("bitmap header is truncated");
    const auto* p = reinterpret_cast<const unsigned char*>(dib.constData());
    const quint32 headerSize =
        quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        throw ImageError("bitmap header is truncated");
    quint32 palette = 0;
    if (headerSize >= 40 && dib.size() >= 36) {
        const quint16 bits = quint16(p[14] | (p[15] << 8));
        const quint32 compression = quint32(p[16]) | (quint32(p[17]) << 8);
        quint32 used = quint32(p[32]) | (quint32(p[33]) << 8) | (quint32(p[34]) << 16);
        if (bits <= 8 && used == 0)
            used = 1u << bits;
        // A 40-byte header with compression 3 is followed by three 4-byte colour masks, which
        // larger headers hold inside themselves. For 8 bits and used = 0 the palette is 256 * 4 =
        // 1024 bytes, so the pixels start at 14 + 40 + 1024 = 1078.
        palette = used * 4 + ((headerSize == 40 && compression == 3) ? 12 : 0);
    } else if (headerSize == 12 && dib.size() >= 12) {
        const quint16 bits = quint16(p[10] | (p[11] << 8));
        palette = bits <= 8 ? (1u << bits) * 3 : 0;
    }
    const quint32 offBits = 14 + headerSize + palette;
    QByteArray file("BM", 2);
    const quint32 fileSize = quint32(14 + dib.size());
    for (quint32 v : {fileSize, 0u, offBits})
        for (int i = 0; i < 4; ++i)
            file.append(char((v >> (8 * i)) & 0xff));
    file.append(dib);
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    const QSize size = reader.size();
    // Multiplied as qint64, because the product of two int sides could overflow.
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxPicturePixels)
        throw ImageError("bitmap is damaged or too large");
    QImage image = reader.read();
    if (image.isNull())
        throw ImageError("bitmap is damaged");
    return image.convertToFormat(QImage::Format_RGB32);
}

} // namespace tavix::detail
