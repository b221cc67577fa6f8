// Writes small look-file seeds for fuzz_look into the folder given, through the program's own
// writer: every kind of layer state with tiny pictures, a JPEG photo kept as its bytes, and a
// file of a later minor version with a chunk this version does not know.

#include "doc/LookFile.h"
#include "doc/Render.h"
#include "imaging/Jpeg.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

namespace {

using namespace tavix;

// Each pixel is written as one quint32, so the format must be a 32-bit one. The colours depend
// only on position and seed, so each run draws the same picture: at (0, 0) with seed 1, v is 53
// (0x35) and the pixel is 0xff35006f.
QImage Pattern(int width, int height, int seed, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const quint32 v = quint32((x * 37 + y * 91 + seed * 53) & 0xff);
            row[x] = (x + y + seed) % 3 == 0 ? 0xffffffffu : 0xff000000u | (v << 16) | (v ^ 0x5a);
            if (format == QImage::Format_ARGB32_Premultiplied) {
                const quint32 a = (x * 64 + y * 16) & 0xff;
                // Premultiplied colours may not exceed alpha; v * a / 255 and a * 3 / 4 both stay
                // at or below a. With a = 240 and v = 137, green is 128 and blue 180.
                row[x] = (a << 24) | (((v * a) / 255) << 8) | ((a * 3) / 4);
            }
        }
    }
    return image;
}

LookFile Small() {
    LookFile look;
    Composition& c = look.composition;
    c = Composition::Standard(QRect(0, 0, 12, 16), QRect(1, 12, 4, 2));
    c.choose(c.photoIndex(), Pattern(12, 16, 1), {LayerSource::Kind::Folder, "a.bmp"}, {},
             QRect(0, 0, 12, 16));
    c.choose(c.indexOf(CategoryByPrefix("HS")), Pattern(6, 5, 2),
             {LayerSource::Kind::Package, "HS1"}, QStringLiteral("HS1"), QRect(2, 1, 8, 6));
    c.choose(c.logoIndex(), Pattern(4, 2, 3), {}, {}, QRect(1, 12, 4, 2));
    look.memberName = QStringLiteral("Anna");
    // A fixed moment and offset rather than the clock, so the date is the same on each run.
    look.date = QDateTime::fromMSecsSinceEpoch(1797500000000, Qt::OffsetFromUTC, 3600);
    look.saveScale = 2;
    look.itemDescriptions = {{QStringLiteral("HS1"), QStringLiteral("短发|第二行")}};
    // Rendered after the last choose, because the thumbnail is drawn from the composition as it
    // stands at this point.
    look.thumbnail = MakeLookThumbnail(RenderComposite(c, 1));
    return look;
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A short write counts as a failure too. The process ends here with status 1, without passing
    // through the catch in main.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Low byte first whatever the machine's byte order: 25 becomes 19 00 00 00 in hex.
void AppendU32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>(v >> (8 * i)));
}

// A file of minor version 9 with an unknown chunk before the end chunk.
QByteArray LaterMinor(QByteArray file) {
    file[10] = 9;
    const QByteArray tag("XTRA");
    const QByteArray payload("what a later version adds");
    QByteArray chunk = tag;
    AppendU32(chunk, static_cast<quint32>(payload.size()));
    chunk.append(payload);
    // The checksum covers tag and payload but not the length between them, so the two are joined
    // apart from the chunk.
    const QByteArray covered = tag + payload;
    AppendU32(chunk, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(covered.data()),
                                                static_cast<uInt>(covered.size()))));
    // The last 12 bytes are the end chunk: tag, length and checksum of four bytes each, with no
    // payload. The new chunk goes in front of it, so the end chunk stays last.
    file.insert(file.size() - 12, chunk);
    return file;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    try {
        const LookFile small = Small();
        Write(folder + "small.look", EncodeLook(small));
        Write(folder + "later-minor.look", LaterMinor(EncodeLook(small)));

        LookFile edited = small;
        Composition& c = edited.composition;
        const int hair = c.indexOf(CategoryByPrefix("HS"));
        c.turn(hair, 30);
        c.mirror(hair);
        const int glasses = c.indexOf(CategoryByPrefix("GL"));
        c.choose(glasses, Pattern(5, 2, 4), {LayerSource::Kind::Folder, "g.png"},
                 QStringLiteral("g.png"), QRect(3, 4, 5, 2));
        c.blend(glasses, 128);
        const int brooch = c.indexOf(CategoryByPrefix("BC"));
        c.choose(brooch, Pattern(4, 4, 5, QImage::Format_ARGB32_Premultiplied),
                 {LayerSource::Kind::Camera, "c.jpg"}, QStringLiteral("c.jpg"), QRect(6, 9, 4, 4));
        // With transparency: kept with its angle and opacity.
        c.turn(brooch, -25);
        c.blend(brooch, 200);
        c.setVisible(c.indexOf(CategoryByPrefix("NL")), false);
        Write(folder + "edited.look", EncodeLook(edited));

        LookFile jpeg = small;
        jpeg.photoJpeg = BitmapToJpeg(Pattern(16, 16, 6), 75);
        // The layer gets the picture decoded from the stored bytes, not the pattern itself, so it
        // agrees with photoJpeg after the JPEG loss.
        jpeg.composition.choose(jpeg.composition.photoIndex(), JpegToBitmap(jpeg.photoJpeg), {}, {},
                                QRect(0, 0, 12, 16));
        // A null thumbnail and an invalid date give the encoder a look without either.
        jpeg.thumbnail = QImage();
        jpeg.date = QDateTime();
        Write(folder + "jpeg-photo.look", EncodeLook(jpeg));
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
