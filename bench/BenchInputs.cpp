/*
 * Builds the pictures, text and folder trees that the benchmarks read. One seeded generator paints
 * every synthetic picture, and the ring pictures are cut out of its output, so equal sizes and
 * seeds give equal pixels from run to run. The input builder writes its source files first and
 * then gives them many names through hard links, so its steps depend on their order: the small
 * photos before the album trees, and the five-item album before the big-catalog tree that links to
 * it. A failing step prints one message to stderr and hands false up to the caller, leaving behind
 * whatever was already written.
 */
#include "BenchInputs.h"

#include "catalog/ResourceModule.h"
#include "imaging/Bmp.h"
#include "imaging/Jpeg.h"
#include "imaging/Pixels.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace tavix::bench {

namespace {

// A small fast generator; the pictures only need to look noisy, not be random.
struct Lcg {
    std::uint32_t state;
    std::uint32_t next() {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so only the top byte is
        // handed out, a value from 0 to 255.
        return state >> 24;
    }
};

// Keeps a channel within 8 bits so that shifting it into a pixel cannot spill into its neighbour:
// 284 becomes 255 and -3 becomes 0.
std::uint32_t Clamp8(int v) {
    return static_cast<std::uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// An existing file is truncated and rewritten in place, so other hard links to it show the new
// bytes too. A short write counts as failure.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The result is false in every case, so that callers can report and leave with a single return
// statement.
bool Fail(const QString& what) {
    std::fprintf(stderr, "tavix_bench: %s\n", qPrintable(what));
    return false;
}

// `to` as another name of `from` (a copy where links are not possible).
bool LinkOrCopy(const QString& from, const QString& to) {
    std::error_code ec;
    // A hard link cannot be created over an existing name, so one left by an earlier run has to go
    // first. An error here is not checked, because the link call sets ec anew.
    std::filesystem::remove(to.toStdString(), ec);
    std::filesystem::create_hard_link(from.toStdString(), to.toStdString(), ec);
    // The copy replaces the link's error with its own result, so the return value reflects the
    // last method tried.
    if (ec)
        std::filesystem::copy_file(from.toStdString(), to.toStdString(), ec);
    return !ec;
}

// The folder of a catalog of 5,000 items for tavix-pack: the sample's first page of hair styles
// as they are (so a page of it can be compared with the sample's), and generated items of about
// 160 KB a picture, each picture a link to one of a few distinct files.
bool MakeBigCatalogFolder(const QString& dir, const QString& sample) {
    QDir root(dir);
    // The path "." creates the folder itself with any missing parents, and succeeds when it
    // already exists.
    if (!root.mkpath(QStringLiteral(".")))
        return Fail(QStringLiteral("cannot create %1").arg(dir));
    const auto package = OpenPackage(QDir(sample).filePath(QStringLiteral("dat/pic.dat")));
    if (!package)
        return Fail(QStringLiteral("cannot open the sample package in %1").arg(sample));
    constexpr int kDistinct = 8;
    for (int i = 0; i < kDistinct; ++i) {
        // The extra .src ending keeps these shared sources apart from the items' own .bmp names in
        // the same folder.
        const QString thumb = root.filePath(QStringLiteral("thumb%1.bmp.src").arg(i));
        const QString layer = root.filePath(QStringLiteral("layer%1.bmp.src").arg(i));
        // At 24 bits a pixel, 216 x 264 takes 171,072 bytes and 232 x 232 takes 161,472, plus
        // headers. The seed ranges 500 and 600 keep thumbnails and layers different.
        if (!WriteBytes(thumb, EncodeBmp24(PhotoLikePicture(216, 264, 500u + unsigned(i)))) ||
            !WriteBytes(layer, EncodeBmp24(RingPicture(232, 232, 600u + unsigned(i)))))
            return Fail(QStringLiteral("cannot write the big catalog's pictures"));
    }
    QByteArray goodsInfo;
    const char* const prefixes[] = {"HS", "HD", "GL", "ED", "NL", "BC", "NT", "SP"};
    constexpr int kPerCategory = 625; // 8 x 625 = 5,000 items
    for (const char* prefix : prefixes) {
        for (int n = 1; n <= kPerCategory; ++n) {
            const QString item = QString::fromLatin1(prefix) + QString::number(n);
            goodsInfo += item.toLatin1() + "=Item " + item.toLatin1() + "|a second line\r\n";
            // Each item has two pictures: HS7 is the thumbnail and HS7_1 the layer.
            for (const QString& name : {item, item + QStringLiteral("_1")}) {
                const QString out = root.filePath(name + QStringLiteral(".bmp"));
                // HS1 to HS5 get real files with the sample's pixels, ten in all. A picture the
                // sample lacks ends the run.
                if (item.startsWith(QStringLiteral("HS")) && n <= 5) {
                    const auto picture = package->bitmap(name);
                    if (!picture || !WriteBytes(out, EncodeBmp24(*picture)))
                        return Fail(QStringLiteral("cannot copy %1 from the sample").arg(name));
                    continue;
                }
                // The remainder picks the source: n = 6 uses number 6, n = 8 uses 0 and n = 9 uses
                // 1. It must stay below kDistinct, since only those files were written above.
                const QString from = root.filePath(
                    QStringLiteral("%1%2.bmp.src")
                        .arg(name == item ? QStringLiteral("thumb") : QStringLiteral("layer"))
                        .arg(n % kDistinct));
                if (!LinkOrCopy(from, out))
                    return Fail(QStringLiteral("cannot lay out %1").arg(out));
            }
        }
    }
    if (!WriteBytes(root.filePath(QStringLiteral("goodsinfo.txt")), goodsInfo) ||
        !WriteBytes(root.filePath(QStringLiteral("CR0.cur")), test::MonochromeCursorFile(16, 16)))
        return Fail(QStringLiteral("cannot write the big catalog's text and cursor"));
    return true;
}

} // namespace

QImage PhotoLikePicture(int width, int height, unsigned seed) {
    QImage out = AllocateRgb32(width, height);
    // Multiplying by an odd constant modulo 2^32 maps different seeds to different start states,
    // far apart even for neighbouring seeds.
    Lcg rng{seed * 2654435761u + 1};
    const int phase = static_cast<int>(seed % 97);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        // The gradient runs from 0 in the first row to 255 in the last. The lower bound of 1
        // avoids dividing by zero for a picture one pixel high; the width is treated alike below.
        const int gy = y * 255 / std::max(1, height - 1);
        for (int x = 0; x < width; ++x) {
            const int gx = x * 255 / std::max(1, width - 1);
            // Noise from -8 to 8, drawn once per pixel and shared by the three channels, so it
            // changes brightness rather than hue.
            const int n = static_cast<int>(rng.next() % 17) - 8;
            // Blocks of 37 x 53 pixels step through 0, 3, up to 45. With phase 0, the pixel at x =
            // 74, y = 53 gets (2 + 1) * 3 = 9.
            const int wave = ((x / 37 + y / 53 + phase) % 16) * 3;
            // Red can reach 40 + 191 + 8 + 45 = 284 and needs the clamp. Green stays within 22 to
            // 208 and blue within 7 to 238, so no generated pixel is pure white.
            const std::uint32_t r = Clamp8(40 + gx * 3 / 4 + n + wave);
            const std::uint32_t g = Clamp8(30 + gy * 2 / 3 + n);
            const std::uint32_t b = Clamp8(60 + (gx + gy) / 3 + n - wave);
            row[x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
    return out;
}

QImage RingPicture(int width, int height, unsigned seed) {
    QImage out = PhotoLikePicture(width, height, seed);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    // The smaller half-side sets the radius, so the ring stays a circle inside oblong pictures:
    // 880 x 600 gives an outer radius of 270 and an inner one of 202.5.
    const double outer = std::min(cx, cy) * 0.9;
    const double inner = outer * 0.75;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Squared distances are compared with squared radii, which spares a square root per
            // pixel.
            const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            if (d2 > outer * outer || d2 < inner * inner)
                row[x] = kWhitePixel;
        }
    }
    return out;
}

bool WritePpm(const QString& path, const QImage& picture) {
    const QImage rgb = AsRgb32(picture);
    QByteArray bytes =
        QStringLiteral("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1();
    const qsizetype header = bytes.size();
    // The cast comes first so that the whole product is computed in qsizetype rather than int.
    bytes.resize(header + static_cast<qsizetype>(rgb.width()) * rgb.height() * 3);
    // Taken only after the resize, which may move the buffer; the header's length skips the text
    // already in it.
    auto* d = reinterpret_cast<unsigned char*>(bytes.data()) + header;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            *d++ = static_cast<unsigned char>(s[x] >> 16);
            *d++ = static_cast<unsigned char>(s[x] >> 8);
            *d++ = static_cast<unsigned char>(s[x]);
        }
    }
    return WriteBytes(path, bytes);
}

SaveScene MakeSaveScene(const QImage& photo) {
    SaveScene scene;
    scene.photo = photo;
    // Left, top, width and height; 489 x 367 keeps the 4:3 shape of a 4000 x 3000 photo.
    scene.photoShown = {100, 20, 489, 367};
    // Nine overlays as a full look has them, each a picture larger than it is shown.
    struct Overlay {
        // The first four place the layer on the stage; picW and picH are the size of the picture
        // generated for it.
        int left, top, width, height, picW, picH;
        bool shadow;
    };
    // The order carries meaning: layers are appended as listed, and TransparentLook in
    // TavixBench.cpp pairs them by index with the window's item layers, bottom to top.
    const Overlay overlays[] = {
        {150, 10, 380, 200, 760, 400, false}, // headdress
        {120, 20, 440, 300, 880, 600, false}, // hair style
        {230, 150, 200, 70, 400, 140, false}, // glasses
        {180, 220, 40, 60, 120, 180, false},  // ear drop
        {420, 220, 40, 60, 120, 180, false},  // its mirrored twin
        {240, 280, 200, 100, 800, 400, true}, // necklace
        {400, 330, 60, 60, 240, 240, true},   // brooch
        {320, 320, 50, 47, 150, 140, false},  // necktie
        {110, 300, 120, 80, 360, 240, false}, // spare
    };
    unsigned seed = 11;
    for (const Overlay& o : overlays) {
        CompositeLayer layer;
        layer.picture = RingPicture(o.picW, o.picH, seed++);
        layer.geometry = {o.left, o.top, o.width, o.height};
        layer.dropShadow = o.shadow;
        scene.layers.push_back(layer);
    }
    // The size matches the 120 and 36 that SceneComposite and SceneJpeg pass on; change all three
    // together.
    scene.logo = PhotoLikePicture(120, 36, 99);
    return scene;
}

QImage SceneComposite(const SaveScene& scene, int scale) {
    return BuildComposite(scene.photo, scene.photoShown, scene.layers, scene.logo, 120, 36, scale);
}

QByteArray SceneJpeg(const SaveScene& scene, int scale, int quality) {
    return CompositeToJpeg(scene.photo, scene.photoShown, scene.layers, scene.logo, 120, 36, scale,
                           quality);
}

bool MakeInputs(const QString& dir, const QString& sample) {
    namespace fs = std::filesystem;
    QDir root(dir);
    for (const char* sub :
         {"big", "app12/photo", "app5/photo", "app2000/photo", "appbig/photo", "appbig/dat"}) {
        if (!root.mkpath(QString::fromLatin1(sub)))
            return Fail(QStringLiteral("cannot create %1/%2").arg(dir, QLatin1String(sub)));
    }
    // Five 12-megapixel album photos, as a phone would give them.
    for (int i = 1; i <= 5; ++i) {
        // Encoded once and written to both folders, so the reference tools and the program decode
        // identical bytes.
        const QByteArray jpeg =
            BitmapToJpeg(PhotoLikePicture(4000, 3000, static_cast<unsigned>(i)), 90);
        const QString name = QStringLiteral("photo%1.jpg").arg(i);
        if (!WriteBytes(root.filePath(QStringLiteral("big/") + name), jpeg) ||
            !WriteBytes(root.filePath(QStringLiteral("app12/photo/") + name), jpeg))
            return Fail(QStringLiteral("cannot write %1").arg(name));
    }
    // The composite saved at scale 4, as a PPM for cjpeg.
    const QImage photo = LoadJpegFile(root.filePath(QStringLiteral("big/photo1.jpg")));
    // The photo was read back from its JPEG, so the composite starts from the same decoded pixels
    // as the benchmark's own scene.
    if (!WritePpm(root.filePath(QStringLiteral("composite.ppm")),
                  SceneComposite(MakeSaveScene(photo), 4)))
        return Fail(QStringLiteral("cannot write composite.ppm"));
    // Tiny files: what launching the tools costs by itself.
    const QImage tiny = PhotoLikePicture(16, 16, 7);
    if (!WriteBytes(root.filePath(QStringLiteral("tiny.jpg")), BitmapToJpeg(tiny, 90)) ||
        !WritePpm(root.filePath(QStringLiteral("tiny.ppm")), tiny))
        return Fail(QStringLiteral("cannot write the tiny files"));

    // Trees with the sample catalog: app12 with the five big photos, and two start-up trees
    // with an album of 5 and one of 2,000 (hard links of one 640 x 480 photo; only the first
    // page is decoded).
    const QByteArray small = BitmapToJpeg(PhotoLikePicture(640, 480, 42), 90);
    const QString smallPath = root.filePath(QStringLiteral("small.jpg"));
    if (!WriteBytes(smallPath, small))
        return Fail(QStringLiteral("cannot write small.jpg"));
    // The start-up albums' first photo, the one shown and analysed at start-up, holds a face as
    // a customer's photo does: the sample portrait filling the height of a photo the size of
    // the others.
    const QImage portrait =
        LoadJpegFile(QDir(sample).filePath(QStringLiteral("photo/astronaut.jpg")));
    if (portrait.isNull())
        return Fail(QStringLiteral("cannot read the sample portrait in %1").arg(sample));
    QImage facePhoto(640, 480, QImage::Format_RGB32);
    facePhoto.fill(QColor(190, 186, 178));
    {
        // The width follows the portrait's proportions, and the picture is then centred. The
        // unnamed painter ends with its statement, before the photo is encoded.
        const QImage face = portrait.scaledToHeight(480, Qt::SmoothTransformation);
        QPainter(&facePhoto).drawImage((facePhoto.width() - face.width()) / 2, 0, face);
    }
    const QString facePath = root.filePath(QStringLiteral("face.jpg"));
    if (!WriteBytes(facePath, BitmapToJpeg(facePhoto, 90)))
        return Fail(QStringLiteral("cannot write face.jpg"));
    // app12 has a count of 0 because its photos were written above; it only needs the sample's
    // catalog folders.
    for (const auto& [tree, count] :
         {std::pair{QStringLiteral("app12"), 0}, std::pair{QStringLiteral("app5"), 5},
          std::pair{QStringLiteral("app2000"), 2000}}) {
        const fs::path to = fs::path(root.filePath(tree).toStdString());
        std::error_code ec;
        for (const char* sub : {"dat", "pic"}) {
            fs::copy(fs::path(sample.toStdString()) / sub, to / sub,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
            if (ec)
                return Fail(QStringLiteral("cannot copy the sample %1: %2")
                                .arg(QLatin1String(sub), QString::fromStdString(ec.message())));
        }
        // Names run from m10000.jpg to at most m11999.jpg. Equal digit counts make name order
        // match number order, which puts the face photo, i = 0, first.
        for (int i = 0; i < count; ++i) {
            const fs::path photoPath =
                to / "photo" / QStringLiteral("m%1.jpg").arg(10000 + i).toStdString();
            if (!LinkOrCopy(i == 0 ? facePath : smallPath,
                            QString::fromStdString(photoPath.string())))
                return Fail(QStringLiteral("cannot lay out %1").arg(tree));
        }
    }
    // The tree with the catalog of 5,000 items: app5 with its package, which the script makes
    // from bigcatalog/ with tavix-pack, as a catalog maker would.
    {
        const fs::path from = fs::path(root.filePath(QStringLiteral("app5")).toStdString());
        const fs::path to = fs::path(root.filePath(QStringLiteral("appbig")).toStdString());
        std::error_code ec;
        fs::copy(from / "pic", to / "pic",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        // Linking to app5's names gives appbig the same five photos, the face included, so app5
        // must be filled by now.
        for (const auto& photo : fs::directory_iterator(from / "photo", ec)) {
            if (!LinkOrCopy(
                    QString::fromStdString(photo.path().string()),
                    QString::fromStdString((to / "photo" / photo.path().filename()).string())))
                return Fail(QStringLiteral("cannot lay out appbig"));
        }
        if (ec)
            return Fail(QStringLiteral("cannot lay out appbig: %1")
                            .arg(QString::fromStdString(ec.message())));
    }
    return MakeBigCatalogFolder(root.filePath(QStringLiteral("bigcatalog")), sample);
}

} // namespace tavix::bench
