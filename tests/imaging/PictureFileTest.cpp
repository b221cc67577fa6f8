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

void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(PictureFile, LoadsByExtensionAndRefusesEverythingElse) {
    QTemporaryDir dir;
    const QImage pic = MakeWhite(8, 6);
    Write(dir.filePath("a.BMP"), EncodeBmp24(pic));
    Write(dir.filePath("b.Jpg"), BitmapToJpeg(pic, 90));
    Write(dir.filePath("c.jpeg"), BitmapToJpeg(pic, 90));
    Write(dir.filePath("d.jpg"), EncodeBmp24(pic)); // a bitmap under a JPEG name
    Write(dir.filePath("e.png"), EncodeBmp24(pic));
    ASSERT_TRUE(QDir(dir.path()).mkdir("x.jpg"));
    EXPECT_EQ(LoadPictureByExtension(dir.filePath("a.BMP")).size(), QSize(8, 6));
    EXPECT_EQ(LoadPictureByExtension(dir.filePath("b.Jpg")).size(), QSize(8, 6));
    EXPECT_EQ(LoadPictureByExtension(dir.filePath("c.jpeg")).size(), QSize(8, 6));
    for (const char* name : {"d.jpg", "e.png", "x.jpg", "missing.bmp", "noext"}) {
        EXPECT_THROW(LoadPictureByExtension(dir.filePath(name)), ImageError) << name;
    }
}

} // namespace
