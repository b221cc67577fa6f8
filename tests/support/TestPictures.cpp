/*
 * Makes fixtures from arithmetic alone, so the same arguments give the same pixels or bytes on
 * each run. The pictures are filled in memory as RGB32, and the cursor file is put together field
 * by field, with its image built first because the directory entry must state the image's length.
 */
#include "support/TestPictures.h"

namespace tavix::test {

QImage SolidPicture(int width, int height, const QColor& colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QByteArray MonochromeCursorFile(quint16 hotX, quint16 hotY) {
    auto u16 = [](QByteArray& b, quint16 v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    auto u32 = [&](QByteArray& b, quint32 v) {
        u16(b, quint16(v & 0xffff));
        u16(b, quint16(v >> 16));
    };
    // The image: a 40-byte header (height counts both masks), two colours, the XOR mask all
    // black, the AND mask all set.
    QByteArray image;
    for (quint32 v : {40u, 32u, 64u})
        u32(image, v);
    u16(image, 1);
    u16(image, 1);
    // The remaining header fields; the fifth is the number of colours used.
    for (int i = 0; i < 6; ++i)
        u32(image, i == 4 ? 2 : 0);
    u32(image, 0);
    u32(image, 0x00ffffff);
    // A row of 32 one-bit pixels takes 4 bytes, so 32 rows make 128 bytes for each mask.
    image.append(QByteArray(128, '\0'));
    image.append(QByteArray(128, '\xff'));
    QByteArray file;
    for (quint16 v : {0, 2, 1})
        u16(file, v);
    // Width, height, colour count and a reserved byte. The length is given because the text holds
    // zero bytes.
    file.append("\x20\x20\0\0", 4);
    u16(file, hotX);
    u16(file, hotY);
    u32(file, quint32(image.size()));
    // The image follows the 6-byte file header and one 16-byte directory entry.
    u32(file, 22);
    return file + image;
}

QImage DistinctPicture(QSize size, int keyEvery) {
    QImage picture(size, QImage::Format_RGB32);
    const QRgb key = qRgb(250, 0, 250);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The products wrap in unsigned arithmetic, which scatters neighbouring positions over
            // distant values; the upper 24 bits become the colour.
            const unsigned h =
                static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
            // Key pixels lie on diagonals: with keyEvery = 3 they include (0, 0), (3, 0) and (2,
            // 1).
            line[x] = keyEvery > 0 && (x + y) % keyEvery == 0 ? key : 0xff000000u | (h >> 8);
        }
    }
    if (keyEvery > 0)
        picture.setPixel(0, size.height() - 1, key);
    return picture;
}

} // namespace tavix::test
