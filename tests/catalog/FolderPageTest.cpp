/*
 * Loads strip pages from a folder of picture files and tiles a background picture, both from real
 * files in a temporary folder, and checks the pixels that come out. The first fixture writes seven
 * bitmaps that differ in size and colour, so a slot's content tells which file went into it; the
 * tests load over a previous or an empty page. The second fixture saves tiles whose pixels hold
 * their own coordinates, which lets one formula check a whole tiled target.
 */
#include "TestFiles.h"
#include "catalog/PageLoaders.h"
#include "imaging/Jpeg.h"

#include <cstdint>
#include <gtest/gtest.h>

using tavix::kNoImage;
using tavix::LoadFolderPage;
using tavix::SlotPage;
using tavix::test::SavePicture;
using tavix::test::WriteFile;

namespace {

// Each component must stay within 0 .. 255, which holds for i from 0 to 12; i = 6 gives 120, 135,
// 42. The seven bitmaps use 1 .. 7, so no two share a colour and none is white or the red of the
// previous page.
QRgb ColourOf(int i) {
    return qRgb(20 * i, 255 - 20 * i, 7 * i);
}

bool AllOneColour(const QImage& image, QRgb colour) {
    // The loops below would find nothing wrong in a null image and pass it.
    if (image.isNull())
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // The top byte carries no colour in RGB32, so both sides get it set before they are
            // compared.
            if ((row[x] | 0xff000000u) != (colour | 0xff000000u))
                return false;
        }
    }
    return true;
}

// A page as a previous load left it: red 30 x 40 pictures, hints that must be replaced, and item
// hints that a folder page never touches.
SlotPage PreviousPage() {
    SlotPage page;
    for (int i = 0; i < tavix::kSlotCount; ++i) {
        auto& slot = page.slot[static_cast<std::size_t>(i)];
        slot.picture = QImage(30, 40, QImage::Format_RGB32);
        slot.picture.fill(qRgb(255, 0, 0));
        slot.hint = QStringLiteral("old");
        slot.itemHint = QStringLiteral("HS%1_1").arg(i + 1);
    }
    return page;
}

void ExpectSameSlots(const SlotPage& a, const SlotPage& b) {
    for (std::size_t i = 0; i < a.slot.size(); ++i) {
        EXPECT_EQ(a.slot[i].picture, b.slot[i].picture) << "slot " << i;
        EXPECT_EQ(a.slot[i].hint, b.slot[i].hint) << "slot " << i;
        EXPECT_EQ(a.slot[i].itemPicture, b.slot[i].itemPicture) << "slot " << i;
        EXPECT_EQ(a.slot[i].itemHint, b.slot[i].itemHint) << "slot " << i;
    }
}

class FolderPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        // The folder is spelled "\photo\" by the callers and Photo on disk.
        for (int i = 1; i <= 7; ++i) {
            SavePicture(photo(QStringLiteral("p%1.bmp").arg(i)), 10 + i, 20 + i, ColourOf(i));
            seven_.append(QStringLiteral("p%1.bmp").arg(i));
        }
    }
    QString appDir() const { return temp_.path(); }
    QString photo(const QString& name) const { return temp_.path() + "/Photo/" + name; }
    const QStringList& seven() const { return seven_; }

private:
    QTemporaryDir temp_;
    QStringList seven_;
};

TEST_F(FolderPageTest, SlotsPastTheEndOfTheListTurnWhite) {
    SlotPage page = PreviousPage();
    // The start counts from 1 while the list counts from 0: start 6 puts list entries 5 and 6,
    // p6.bmp and p7.bmp, into slots 0 and 1. The load reports false because the other slots have
    // no picture.
    EXPECT_FALSE(LoadFolderPage(page, appDir(), "\\photo\\", seven(), 6));
    for (int i = 0; i < 2; ++i) {
        const auto& slot = page.slot[static_cast<std::size_t>(i)];
        EXPECT_EQ(slot.hint, seven()[5 + i]);
        EXPECT_EQ(slot.picture.size(), QSize(16 + i, 26 + i));
        EXPECT_TRUE(AllOneColour(slot.picture, ColourOf(6 + i)));
    }
    for (int i = 2; i < tavix::kSlotCount; ++i) {
        const auto& slot = page.slot[static_cast<std::size_t>(i)];
        EXPECT_EQ(slot.hint, kNoImage);
        EXPECT_EQ(slot.picture.size(), QSize(30, 40)) << "keeps the previous size";
        EXPECT_TRUE(AllOneColour(slot.picture, qRgb(255, 255, 255)));
    }
    for (int i = 0; i < tavix::kSlotCount; ++i) {
        const auto& slot = page.slot[static_cast<std::size_t>(i)];
        EXPECT_EQ(slot.itemPicture, slot.picture);
        EXPECT_EQ(slot.itemHint, QStringLiteral("HS%1_1").arg(i + 1));
    }
}

TEST_F(FolderPageTest, ASlotWithoutPictureGetsAWhiteSlotSizedOne) {
    // With no previous picture there is no size to keep, so the white one falls back to the slot's
    // own measures.
    SlotPage page;
    EXPECT_FALSE(LoadFolderPage(page, appDir(), "\\photo\\", seven(), 7));
    EXPECT_EQ(page.slot[0].hint, QStringLiteral("p7.bmp"));
    for (int i = 1; i < tavix::kSlotCount; ++i) {
        const auto& slot = page.slot[static_cast<std::size_t>(i)];
        EXPECT_EQ(slot.picture.size(), QSize(tavix::kSlotWidth, tavix::kSlotHeight));
        EXPECT_TRUE(AllOneColour(slot.picture, qRgb(255, 255, 255)));
        EXPECT_EQ(slot.itemPicture, slot.picture);
        EXPECT_EQ(slot.hint, kNoImage);
    }
}

TEST_F(FolderPageTest, AStartPastTheListChangesNothing) {
    const QStringList five = seven().mid(0, 5);
    SlotPage page = PreviousPage();
    // QImage shares pixels until one side is written, so this copy keeps the old content even if
    // the loader paints in place.
    const SlotPage before = page;
    // Start 6 is one past the five entries; if the list ran out only later in the page, the slots
    // would turn white instead.
    EXPECT_FALSE(LoadFolderPage(page, appDir(), "\\photo\\", five, 6));
    ExpectSameSlots(page, before);
    EXPECT_FALSE(LoadFolderPage(page, appDir(), "\\photo\\", {}, 1));
    ExpectSameSlots(page, before);
}

TEST_F(FolderPageTest, AFullPageOfBitmapsAndJpegs) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(qRgb(0, 0, 200));
    // File and folder differ in case from what the load is given below, and the hint must keep the
    // list's spelling, photo.jpg.
    WriteFile(photo("Photo.JPG"), tavix::BitmapToJpeg(picture, 90));
    WriteFile(photo("z.jpg"), tavix::BitmapToJpeg(picture.copy(0, 0, 33, 21), 90));
    const QStringList list{"p1.bmp", "photo.jpg", "p2.bmp", "z.jpg", "p3.bmp"};
    SlotPage page = PreviousPage();
    EXPECT_TRUE(LoadFolderPage(page, appDir(), "\\PHOTO\\", list, 1));
    const QSize sizes[] = {{11, 21}, {64, 48}, {12, 22}, {33, 21}, {13, 23}};
    for (int i = 0; i < tavix::kSlotCount; ++i) {
        const auto& slot = page.slot[static_cast<std::size_t>(i)];
        EXPECT_EQ(slot.hint, list[i]);
        EXPECT_EQ(slot.picture.size(), sizes[i]) << list[i].toStdString();
        EXPECT_EQ(slot.itemPicture, slot.picture);
    }
}

TEST_F(FolderPageTest, EveryUnloadableEntryBecomesANoImageSlot) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(qRgb(0, 120, 0));
    const QByteArray jpeg = tavix::BitmapToJpeg(picture, 90);
    // Half of the data still begins as a proper JPEG, so the failure has to come from decoding it.
    WriteFile(photo("damaged.jpg"), jpeg.left(jpeg.size() / 2));
    // A folder with a picture's name: it exists, so an existence check alone would let it through.
    ASSERT_TRUE(QDir().mkpath(photo("x.jpg")));
    SavePicture(photo("real.png"), 12, 12, qRgb(1, 2, 3), "PNG");
    WriteFile(photo("text.bmp"), "not a bitmap at all");
    WriteFile(photo("empty.jpg"), {});

    const QStringList bad{"damaged.jpg", "x.jpg",     "missing.bmp", "real.png",
                          "text.bmp",    "empty.jpg", "noextension"};
    for (const QString& entry : bad) {
        // The bad entry sits second, between good ones, so it lands in slot 1 and shows whether
        // the load goes on after it.
        const QStringList list{"p1.bmp", entry, "p2.bmp", "p3.bmp", "p4.bmp"};
        SlotPage page = PreviousPage();
        EXPECT_FALSE(LoadFolderPage(page, appDir(), "\\photo\\", list, 1)) << entry.toStdString();
        const auto& failed = page.slot[1];
        EXPECT_EQ(failed.hint, kNoImage) << entry.toStdString();
        EXPECT_EQ(failed.picture.size(), QSize(30, 40)) << entry.toStdString();
        EXPECT_TRUE(AllOneColour(failed.picture, qRgb(255, 255, 255))) << entry.toStdString();
        EXPECT_EQ(failed.itemPicture, failed.picture);
        EXPECT_EQ(failed.itemHint, QStringLiteral("HS2_1"));
        // The rest of the page still loads.
        EXPECT_EQ(page.slot[4].hint, QStringLiteral("p4.bmp"));
        EXPECT_TRUE(AllOneColour(page.slot[4].picture, ColourOf(4)));
    }
}

// The tile carries its coordinates in its colours, so every target pixel tells which tile pixel
// landed there.
QImage CoordinateTile(int width, int height) {
    QImage tile(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(tile.scanLine(y));
        // qRgb keeps the low 8 bits of each value, so coordinates from 256 on repeat: row 260
        // looks like row 4.
        for (int x = 0; x < width; ++x)
            row[x] = qRgb(x, y, 77);
    }
    return tile;
}

// Where the target holds the tile repeated from its top left corner.
bool IsTiled(const QImage& target, int tileWidth, int tileHeight) {
    // A null target would pass, as no loop runs; callers check the size first.
    for (int y = 0; y < target.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(target.constScanLine(y));
        for (int x = 0; x < target.width(); ++x) {
            // With a 50 x 40 tile, target pixel 120, 45 must show tile pixel 20, 5.
            if ((row[x] | 0xff000000u) != qRgb(x % tileWidth, y % tileHeight, 77))
                return false;
        }
    }
    return true;
}

class TileBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        QDir().mkpath(folder());
        ASSERT_TRUE(CoordinateTile(50, 40).save(folder() + "/tile.bmp", "BMP"));
        ASSERT_TRUE(CoordinateTile(7, 300).save(folder() + "/Tall.BMP", "BMP"));
        WriteFile(folder() + "/broken.jpg", "\xff\xd8\xff");
        // A good bitmap two levels above the folder, so only its place can be the reason to refuse
        // it.
        ASSERT_TRUE(CoordinateTile(8, 8).save(appDir() + "/secret.bmp", "BMP"));
        ASSERT_TRUE(CoordinateTile(5, 5).save(folder() + "/other.png", "PNG"));
    }
    QString appDir() const { return temp_.path(); }
    QString folder() const { return temp_.path() + "/pic/BackGround"; }

private:
    QTemporaryDir temp_;
};

TEST_F(TileBackgroundTest, TilesRowsAndColumnsClippedAtTheEdges) {
    // 50 x 40 on 145 x 561: columns at 0, 50, 100 (the last 45 wide), rows at 0 .. 560.
    QImage target;
    // A file name is given, so the list and its index are not needed. The null target takes the
    // size argument; 561 is 14 * 40 + 1, so the last row of tiles is one pixel high.
    EXPECT_TRUE(tavix::TileBackground(target, QSize(145, 561), appDir(), "\\pic\\BackGround\\",
                                      "tile.bmp", {}, -1));
    ASSERT_EQ(target.size(), QSize(145, 561));
    EXPECT_TRUE(IsTiled(target, 50, 40));

    // An existing picture keeps its size and is painted over.
    QImage existing(60, 90, QImage::Format_RGB32);
    existing.fill(qRgb(9, 9, 9));
    // An empty name makes the list decide. This index counts from 0, unlike the start of a folder
    // page, so 1 means tall.bmp, found on disk as Tall.BMP.
    EXPECT_TRUE(tavix::TileBackground(existing, QSize(145, 561), appDir(), "\\PIC\\background\\",
                                      {}, {"x.bmp", "tall.bmp"}, 1));
    ASSERT_EQ(existing.size(), QSize(60, 90));
    EXPECT_TRUE(IsTiled(existing, 7, 300));
}

TEST_F(TileBackgroundTest, DrawsNothingWhenThereIsNothingToDraw) {
    struct Case {
        const char* what;
        QString fileName;
        QStringList list;
        int index;
    };
    // Where the name is empty, the list entry at the index is used; "." there stands for the
    // background folder itself.
    const Case cases[] = {
        {"index below the list", {}, {"tile.bmp"}, -1},
        {"index past the list", {}, {"tile.bmp"}, 1},
        {"empty list", {}, {}, 0},
        {"missing file", "gone.bmp", {}, -1},
        {"damaged JPEG", "broken.jpg", {}, -1},
        {"other extension", "other.png", {}, -1},
        {"a folder", "", {"."}, 0},
        {"outside the folder", "..\\..\\secret.bmp", {}, -1},
    };
    for (const Case& c : cases) {
        // Failure must neither create a target nor touch one that has a picture, so each case runs
        // on both.
        QImage none;
        EXPECT_FALSE(tavix::TileBackground(none, QSize(145, 561), appDir(), "\\pic\\BackGround\\",
                                           c.fileName, c.list, c.index))
            << c.what;
        EXPECT_TRUE(none.isNull()) << c.what;

        QImage kept(10, 10, QImage::Format_RGB32);
        kept.fill(qRgb(1, 2, 3));
        const QImage before = kept.copy();
        EXPECT_FALSE(tavix::TileBackground(kept, QSize(145, 561), appDir(), "\\pic\\BackGround\\",
                                           c.fileName, c.list, c.index))
            << c.what;
        EXPECT_EQ(kept, before) << c.what;
    }
}

} // namespace
