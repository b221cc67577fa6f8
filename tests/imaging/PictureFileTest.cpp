/*
 * Checks how picture files are chosen and loaded by name, and how PNG files in particular are
 * decoded. Each test writes small files into a temporary directory, good ones and ones that must
 * fail, then loads them by path. Failures of every kind, from a wrong extension to a damaged body,
 * are expected as ImageError.
 */
#include "imaging/PictureFile.h"

#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/Jpeg.h"
#include "imaging/Pixels.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavix;

namespace {

// Only a dot after the last slash or backslash counts, so the one in "/dir.d/noext" is ignored.
// The result is lower case and keeps its dot: "trail." gives just ".", and a name that starts with
// its only dot is all extension.
TEST(PictureFile, LowerExtensionTakesTheLastDotOfTheFileName) {
    struct Case {
        const char* path;
        const char* ext;
    };
    const Case cases[] = {
        {"photo.JPG", ".jpg"},  {"/a/b/Photo.Bmp", ".bmp"}, {"a.tar.gz", ".gz"},
        {"noext", ""},          {"/dir.d/noext", ""},       {"trail.", "."},
        {".hidden", ".hidden"}, {"x\\y.d\\name", ""},       {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LowerExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.ext)) << c.path;
    }
}

// The file is closed when `f` goes out of scope, so its content is complete once this returns. A
// failed ASSERT leaves only this helper; the calling test goes on.
void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The extension alone picks the decoder, whatever its case. Bitmap data named d.jpg is therefore
// handed to the JPEG decoder and fails, and .png is not among the accepted extensions.
TEST(PictureFile, LoadsByExtensionAndRefusesEverythingElse) {
    QTemporaryDir dir;
    const QImage pic = MakeWhite(8, 6);
    Write(dir.filePath("a.BMP"), EncodeBmp24(pic));
    Write(dir.filePath("b.Jpg"), BitmapToJpeg(pic, 90));
    Write(dir.filePath("c.jpeg"), BitmapToJpeg(pic, 90));
    Write(dir.filePath("d.jpg"), EncodeBmp24(pic)); // a bitmap under a JPEG name
    Write(dir.filePath("e.png"), EncodeBmp24(pic));
    // A directory with a picture's name must fail like an unreadable file. The ASSERT matters:
    // without the directory, x.jpg would merely repeat the missing-file case.
    ASSERT_TRUE(QDir(dir.path()).mkdir("x.jpg"));
    EXPECT_EQ(LoadPictureByExtension(dir.filePath("a.BMP")).size(), QSize(8, 6));
    EXPECT_EQ(LoadPictureByExtension(dir.filePath("b.Jpg")).size(), QSize(8, 6));
    EXPECT_EQ(LoadPictureByExtension(dir.filePath("c.jpeg")).size(), QSize(8, 6));
    for (const char* name : {"d.jpg", "e.png", "x.jpg", "missing.bmp", "noext"}) {
        EXPECT_THROW(LoadPictureByExtension(dir.filePath(name)), ImageError) << name;
    }
}

// PNG files keep their transparency, premultiplied; opaque ones are plain RGB32. A PNG that
// claims more pixels than the limit is refused before decoding, a damaged one throws.
TEST(PictureFile, LoadsPngWithItsTransparency) {
    QTemporaryDir dir;
    QImage straight(3, 2, QImage::Format_ARGB32);
    straight.fill(qRgba(200, 100, 50, 255));
    // One half-transparent and one fully transparent pixel among opaque ones, to cover each case
    // of premultiplication.
    straight.setPixel(1, 0, qRgba(200, 100, 50, 128));
    straight.setPixel(2, 1, qRgba(0, 0, 0, 0));
    ASSERT_TRUE(straight.save(dir.filePath("item.PNG"), "PNG"));
    const QImage item = LoadPngFile(dir.filePath("item.PNG"));
    EXPECT_EQ(item.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(item.pixel(0, 0), qRgba(200, 100, 50, 255));
    EXPECT_EQ(qAlpha(item.pixel(1, 0)), 128);
    // Alpha 128 scales each channel by 128 / 255: 200 becomes 100 (0x64), 100 becomes 50 (0x32)
    // and 50 becomes 25 (0x19).
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(item.constScanLine(0))[1], 0x80643219u);
    EXPECT_EQ(item.pixel(2, 1), 0u);

    ASSERT_TRUE(MakeWhite(5, 4).save(dir.filePath("opaque.png"), "PNG"));
    const QImage opaque = LoadPngFile(dir.filePath("opaque.png"));
    EXPECT_EQ(opaque.format(), QImage::Format_RGB32);
    EXPECT_EQ(opaque, MakeWhite(5, 4));

    // A sound header of 20000 x 20000 pixels (400 million), then an empty data chunk.
    const QByteArray huge = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"
                                                "00004e2000004e200806000000e3704639"
                                                "000000004944415435af061e");
    Write(dir.filePath("huge.png"), huge);
    QFile whole(dir.filePath("item.PNG"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so 40 bytes keep a valid size but
    // no pixels.
    Write(dir.filePath("cut.png"), whole.readAll().left(40));
    Write(dir.filePath("bitmap.png"), EncodeBmp24(MakeWhite(4, 4)));
    for (const char* name : {"huge.png", "cut.png", "bitmap.png", "missing.png"}) {
        EXPECT_THROW(LoadPngFile(dir.filePath(name)), ImageError) << name;
    }
    // The loop above has already shown that this file throws; here only the reason is checked, so
    // that it is refused for its size and not for its missing data.
    try {
        LoadPngFile(dir.filePath("huge.png"));
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
    }
}

} // namespace
