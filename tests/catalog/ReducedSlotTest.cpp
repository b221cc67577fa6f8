#include "TestFiles.h"
#include "catalog/PageLoaders.h"
#include "imaging/Jpeg.h"
#include "support/TestPictures.h"

#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

using tavix::FullItemPicture;
using tavix::kNoImage;
using tavix::LoadFolderPage;
using tavix::SlotPage;
using tavix::test::ReadFile;
using tavix::test::SavePicture;
using tavix::test::SolidPicture;
using tavix::test::WriteFile;

namespace {

QRgb ColourOf(int i) {
    return qRgb(40 * i, 200 - 30 * i, 60 + 20 * i);
}

// JPEG colours drift a little; every pixel must stay within a few steps of `colour`.
bool AllNear(const QImage& image, QRgb colour, int tolerance) {
    if (image.isNull())
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(qRed(row[x]) - qRed(colour)) > tolerance ||
                std::abs(qGreen(row[x]) - qGreen(colour)) > tolerance ||
                std::abs(qBlue(row[x]) - qBlue(colour)) > tolerance)
                return false;
        }
    }
    return true;
}

class ReducedSlotTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.isValid()); }
    QString appDir() const { return temp_.path(); }
    QString photo(const QString& name) const { return temp_.path() + "/photo/" + name; }
    void saveJpeg(const QString& name, const QImage& picture) {
        WriteFile(photo(name), tavix::BitmapToJpeg(picture, 90));
    }

private:
    QTemporaryDir temp_;
};

// Large photos are kept reduced in the slot, each in its own slot whatever order the decoding
// finished in, and the click gets the full picture from the file; small ones stay whole.
TEST_F(ReducedSlotTest, LargeJpegsAreKeptReducedAndDecodedInFullOnDemand) {
    QStringList list;
    for (int i = 1; i <= 4; ++i) {
        saveJpeg(QStringLiteral("big%1.jpg").arg(i), SolidPicture(1600, 1200, ColourOf(i)));
        list << QStringLiteral("big%1.jpg").arg(i);
    }
    saveJpeg("small.jpg", SolidPicture(320, 240, ColourOf(5)));
    list << "small.jpg";

    SlotPage page;
    ASSERT_TRUE(LoadFolderPage(page, appDir(), "\\photo\\", list, 1));
    for (int i = 0; i < 4; ++i) {
        const auto& slot = page.slot[static_cast<std::size_t>(i)];
        SCOPED_TRACE(i);
        EXPECT_EQ(slot.hint, list[i]);
        // Large enough for the 90 x 110 slot at a screen scale of 2, proportions kept.
        EXPECT_GE(slot.picture.width(), tavix::kSlotPictureMinWidth);
        EXPECT_GE(slot.picture.height(), tavix::kSlotPictureMinHeight);
        EXPECT_LT(slot.picture.width(), 1600);
        EXPECT_EQ(slot.picture.width() * 3, slot.picture.height() * 4);
        EXPECT_TRUE(AllNear(slot.picture, ColourOf(i + 1), 4));
        EXPECT_EQ(slot.itemPicture, slot.picture);
        EXPECT_EQ(QFileInfo(slot.itemSource).canonicalFilePath(),
                  QFileInfo(photo(list[i])).canonicalFilePath());

        const QImage full = FullItemPicture(slot.itemPicture, slot.itemSource);
        EXPECT_EQ(full.size(), QSize(1600, 1200));
        EXPECT_TRUE(AllNear(full, ColourOf(i + 1), 4));
    }
    const auto& small = page.slot[4];
    EXPECT_EQ(small.picture.size(), QSize(320, 240));
    EXPECT_TRUE(small.itemSource.isEmpty());
    EXPECT_EQ(FullItemPicture(small.itemPicture, small.itemSource), small.picture);

    // The file went away after the page was shown: the click still applies the slot's picture.
    ASSERT_TRUE(QFile::remove(page.slot[0].itemSource));
    EXPECT_EQ(FullItemPicture(page.slot[0].itemPicture, page.slot[0].itemSource),
              page.slot[0].picture);
}

// A reduced decode still reads the whole stream, so damage shows when the page loads.
TEST_F(ReducedSlotTest, ADamagedLargeJpegIsANoImageSlotAtOnce) {
    const QByteArray jpeg = tavix::BitmapToJpeg(SolidPicture(1600, 1200, ColourOf(2)), 90);
    for (const qsizetype keep : {jpeg.size() / 2, jpeg.size() - 200}) {
        SCOPED_TRACE(keep);
        WriteFile(photo("cut.jpg"), jpeg.left(keep));
        saveJpeg("good.jpg", SolidPicture(1600, 1200, ColourOf(1)));
        SlotPage page;
        EXPECT_FALSE(LoadFolderPage(page, appDir(), "\\photo\\",
                                    {"good.jpg", "cut.jpg", "good.jpg", "good.jpg", "good.jpg"},
                                    1));
        const auto& cut = page.slot[1];
        EXPECT_EQ(cut.hint, kNoImage);
        EXPECT_TRUE(AllNear(cut.picture, qRgb(255, 255, 255), 0));
        EXPECT_TRUE(cut.itemSource.isEmpty());
        EXPECT_FALSE(page.slot[2].itemSource.isEmpty());
    }
}

// Bitmaps load in full; a large one is kept reduced by a whole factor, a smaller one whole.
TEST_F(ReducedSlotTest, LargeBitmapsAreKeptReduced) {
    SavePicture(photo("big.bmp"), 800, 900, ColourOf(3));
    SavePicture(photo("mid.bmp"), 300, 300, ColourOf(4));
    SlotPage page;
    EXPECT_FALSE(LoadFolderPage(page, appDir(), "\\photo\\", {"big.bmp", "mid.bmp"}, 1));
    EXPECT_EQ(page.slot[0].picture.size(), QSize(200, 225));
    EXPECT_TRUE(AllNear(page.slot[0].picture, ColourOf(3), 0));
    EXPECT_EQ(FullItemPicture(page.slot[0].itemPicture, page.slot[0].itemSource).size(),
              QSize(800, 900));
    EXPECT_EQ(page.slot[1].picture.size(), QSize(300, 300));
    EXPECT_TRUE(page.slot[1].itemSource.isEmpty());
}

// A slot that goes white forgets the file its previous picture stood for.
TEST_F(ReducedSlotTest, AWhiteSlotHasNoSource) {
    saveJpeg("big.jpg", SolidPicture(1600, 1200, ColourOf(1)));
    SlotPage page;
    LoadFolderPage(page, appDir(), "\\photo\\", {"big.jpg", "big.jpg"}, 1);
    ASSERT_FALSE(page.slot[1].itemSource.isEmpty());
    LoadFolderPage(page, appDir(), "\\photo\\", {"big.jpg", "missing.jpg"}, 1);
    EXPECT_EQ(page.slot[1].hint, kNoImage);
    EXPECT_TRUE(page.slot[1].itemSource.isEmpty());
    EXPECT_EQ(FullItemPicture(page.slot[1].itemPicture, page.slot[1].itemSource),
              page.slot[1].picture);
}

// PNG items load like bitmaps and keep their transparency for the layer, also in a reduced
// slot's copy and the full picture behind it, while the slot shows them on white: a
// half-transparent red pixel is pink there, clear pixels white. A damaged PNG is a white slot,
// and so is any PNG on an album page.
TEST_F(ReducedSlotTest, PngItemsKeepTheirTransparencyAndShowOnWhite) {
    const auto transparentPng = [this](const QString& name, int width, int height) {
        QImage picture(width, height, QImage::Format_ARGB32);
        picture.fill(qRgba(0, 0, 0, 0));
        for (int y = 0; y < height / 2; ++y)
            for (int x = 0; x < width; ++x)
                picture.setPixel(x, y, qRgba(255, 0, 0, 128));
        QDir().mkpath(photo(QString()));
        ASSERT_TRUE(picture.save(photo(name), "PNG"));
    };
    transparentPng("small.png", 40, 30);
    transparentPng("big.png", 800, 600);
    const QByteArray bytes = ReadFile(photo("small.png"));
    WriteFile(photo("cut.png"), bytes.left(bytes.size() - 30));
    SlotPage page;
    EXPECT_FALSE(LoadFolderPage(page, appDir(), "\\photo\\", {"small.png", "big.png", "cut.png"}, 1,
                                tavix::FolderKind::Items));
    const QRgb pink = qRgb(255, 127, 127);
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(i);
        const QImage& shown = page.slot[i].picture;
        EXPECT_EQ(shown.format(), QImage::Format_RGB32);
        EXPECT_TRUE(AllNear(shown.copy(0, 0, shown.width(), shown.height() / 2), pink, 1));
        EXPECT_TRUE(AllNear(shown.copy(0, shown.height() / 2, shown.width(), shown.height() / 2),
                            qRgb(255, 255, 255), 0));
        const QRgb halfRed = qPremultiply(qRgba(255, 0, 0, 128));
        const QImage& item = page.slot[i].itemPicture;
        EXPECT_EQ(item.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(item.pixel(0, 0), halfRed);
        EXPECT_EQ(item.pixel(0, item.height() - 1), 0u);
        const QImage full = FullItemPicture(page.slot[i].itemPicture, page.slot[i].itemSource);
        EXPECT_EQ(full.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(full.pixel(0, 0), halfRed);
        EXPECT_EQ(full.pixel(0, full.height() - 1), 0u);
    }
    EXPECT_EQ(page.slot[0].picture.size(), QSize(40, 30));
    EXPECT_EQ(page.slot[1].picture.size(), QSize(400, 300));
    EXPECT_EQ(FullItemPicture(page.slot[1].itemPicture, page.slot[1].itemSource).size(),
              QSize(800, 600));
    EXPECT_EQ(page.slot[2].hint, kNoImage);

    // The album reads no PNG.
    SlotPage album;
    EXPECT_FALSE(LoadFolderPage(album, appDir(), "\\photo\\", {"small.png"}, 1));
    EXPECT_EQ(album.slot[0].hint, kNoImage);
}

} // namespace
