/*
 * Builds resource modules in a temporary folder and loads strip pages from them, checking
 * pictures, descriptions, layer bitmaps, logo and banner. PackageBuilder holds the content: a test
 * fills or changes its fields, write() turns them into a file, and LoadPackagePage fills a
 * SlotPage and a PackagePageExtras from it. Item pictures have their own sizes and colours, so a
 * slot shows which item it got. An opened package stays open between loads, which is why some
 * tests replace, cut or forget one on purpose.
 */
#include "TestFiles.h"
#include "catalog/GoodsInfo.h"
#include "catalog/PageLoaders.h"
#include "catalog/ResourceModule.h"
#include "catalog/ResourceWriter.h"
#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "support/TestPictures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

using tavix::kNoImage;
using tavix::LoadPackagePage;
using tavix::PackagePageExtras;
using tavix::ResourceId;
using tavix::SlotPage;
using tavix::test::SolidPicture;

namespace {

// The numbers that Windows resource types have for bitmaps and cursor groups.
constexpr quint16 kRtBitmap = 2;
constexpr quint16 kRtGroupCursor = 12;

// Valid for i from 0 to 20, after which green would fall below 0; i = 3 gives 30, 170, 90. Blue is
// 90 throughout, so no item can pass for a white margin or an old slot.
QRgb ColourOf(int i) {
    return qRgb(10 * i, 200 - 10 * i, 90);
}

// Builds a package file from named bitmaps and the optional pieces the loader looks for.
struct PackageBuilder {
    // Both maps end up as the same resource type, so a name may stand in only one of them: tests
    // erase it here before they add raw data.
    std::map<QString, QImage> bitmaps;
    std::map<QString, QByteArray> rawBitmaps; // stored as they are, decodable or not
    bool cursor = true;
    // An empty array is a resource of no bytes, which is enough for a page; an empty optional
    // leaves the resource out, which is an error.
    std::optional<QByteArray> goodsInfo = QByteArray();

    // Items 1 .. count of a category, each with its layer bitmap.
    void addItems(const QString& prefix, int count) {
        for (int n = 1; n <= count; ++n) {
            // Thumbnail and layer bitmap share a colour but not a size: item 1 is 21 x 41 with a
            // layer of 61 x 30.
            bitmaps[prefix + QString::number(n)] = SolidPicture(20 + n, 40 + n, ColourOf(n));
            bitmaps[prefix + QString::number(n) + "_1"] = SolidPicture(60 + n, 30, ColourOf(n));
        }
    }

    QString write(const QString& path) const {
        tavix::ResourceWriter writer;
        for (const auto& [name, image] : bitmaps) {
            writer.add(ResourceId::fromNumber(kRtBitmap), ResourceId::fromText(name), 0,
                       tavix::EncodeDib24(image));
        }
        for (const auto& [name, data] : rawBitmaps)
            writer.add(ResourceId::fromNumber(kRtBitmap), ResourceId::fromText(name), 0, data);
        if (cursor) {
            // Only the group's presence matters to the loader.
            writer.add(ResourceId::fromNumber(kRtGroupCursor), ResourceId::fromText("CR0"), 0,
                       QByteArray::fromHex("0000020001002000400001000100300100000100"));
        }
        if (goodsInfo) {
            writer.add(ResourceId::fromText("TXT"), ResourceId::fromText("goodsinfo"), 0,
                       *goodsInfo);
        }
        tavix::test::WriteFile(path, writer.buildModule());
        return path;
    }
};

SlotPage PreviousPage() {
    SlotPage page;
    for (int i = 0; i < tavix::kSlotCount; ++i) {
        auto& slot = page.slot[static_cast<std::size_t>(i)];
        slot.picture = SolidPicture(30, 40, qRgb(255, 0, 0));
        slot.hint = QStringLiteral("old");
        // A package load sets all four fields, so each one gets an old value that the load must
        // replace.
        slot.itemPicture = SolidPicture(5, 5, qRgb(0, 0, 255));
        slot.itemHint = QStringLiteral("old_1");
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

bool IsWhite(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((row[x] & 0xffffffu) != 0xffffffu)
                return false;
        }
    }
    // Needed for the null image, for which the loops find no wrong pixel.
    return !rgb.isNull();
}

// The colour of the pixel, without the alpha byte.
QRgb At(const QImage& image, int x, int y) {
    return image.pixel(x, y) | 0xff000000u;
}

class PackagePageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(temp_.isValid()); }
    QString file(const QString& name) const { return temp_.path() + u'/' + name; }

private:
    QTemporaryDir temp_;
};

TEST_F(PackagePageTest, ACompletePageAndItsDescriptions) {
    PackageBuilder builder;
    builder.addItems("HS", 7);
    // Has near misses for HS1, a key that is no item of this page, and a double key whose first
    // line must win.
    builder.goodsInfo =
        "hs1=lower case\r\nHS10=ten\r\nHS1=" + tavix::EncodeGbk(QString::fromUtf8("短发|第二行")) +
        "\r\nHS3=three\r\n" + "HS3=second three\n";
    const QString package = builder.write(file("pic.dat"));

    SlotPage page = PreviousPage();
    PackagePageExtras extras;
    EXPECT_TRUE(LoadPackagePage(page, extras, "HS", package, 1));
    const QString hints[] = {QString::fromUtf8("短发\r\n第二行"), "", "three", "", ""};
    for (int i = 0; i < tavix::kSlotCount; ++i) {
        const auto& slot = page.slot[static_cast<std::size_t>(i)];
        const int n = i + 1;
        EXPECT_EQ(slot.hint, hints[i]) << n;
        // A narrow item (w x h with h * 90 > w * 110) is centred across h * 9 / 11.
        const int w = 20 + n;
        const int h = 40 + n;
        // Integer division: item 1 is 21 x 41, so the picture is 369 / 11 = 33 wide and left is 6.
        // The item fills columns 6 .. 26, and 5 and 27 must be white.
        const int width = h * 9 / 11;
        ASSERT_EQ(slot.picture.size(), QSize(width, h)) << n;
        const int left = (width - w) / 2;
        EXPECT_EQ(At(slot.picture, left, 0), ColourOf(n)) << n;
        EXPECT_EQ(At(slot.picture, left + w - 1, h - 1), ColourOf(n)) << n;
        EXPECT_EQ(At(slot.picture, left - 1, 0), qRgb(255, 255, 255)) << n;
        EXPECT_EQ(At(slot.picture, left + w, h - 1), qRgb(255, 255, 255)) << n;
        EXPECT_EQ(slot.itemHint, QStringLiteral("HS%1_1").arg(n));
        EXPECT_EQ(slot.itemPicture.size(), QSize(60 + n, 30)) << n;
        EXPECT_EQ(At(slot.itemPicture, 0, 0), ColourOf(n)) << n;
    }
    EXPECT_FALSE(extras.logo.has_value());
    EXPECT_FALSE(extras.showAd);
}

TEST_F(PackagePageTest, ThumbnailsTakeTheSlotProportions) {
    struct Case {
        int width, height;
        QSize slot;
        QPoint itemAt;
    };
    // A picture is padded, not scaled: 180 x 220 stays that size. For 100 x 50 the height is 1100
    // / 9 = 122, and (122 - 50) / 2 = 36 rows of white stand above it.
    const Case cases[] = {
        {100, 200, {163, 200}, {31, 0}}, // narrow: 200 * 9 / 11 = 163.6
        {100, 50, {100, 122}, {0, 36}},  // wide: 100 * 11 / 9 = 122.2
        {90, 110, {90, 110}, {0, 0}},    // exactly the slot: no margin
        {180, 220, {180, 220}, {0, 0}},
    };
    int n = 1;
    PackageBuilder builder;
    for (const Case& c : cases) {
        // Names count from GL1 in the order of the cases, so cases[i] is expected in slot i.
        builder.bitmaps["GL" + QString::number(n)] = SolidPicture(c.width, c.height, ColourOf(n));
        builder.bitmaps["GL" + QString::number(n) + "_1"] = SolidPicture(4, 4, ColourOf(n));
        ++n;
    }
    const QString package = builder.write(file("pic.dat"));
    SlotPage page;
    PackagePageExtras extras;
    EXPECT_FALSE(LoadPackagePage(page, extras, "GL", package, 1));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const QImage& picture = page.slot[i].picture;
        ASSERT_EQ(picture.size(), c.slot) << c.width << "x" << c.height;
        EXPECT_EQ(At(picture, c.itemAt.x(), c.itemAt.y()), ColourOf(int(i) + 1));
        EXPECT_EQ(At(picture, c.itemAt.x() + c.width - 1, c.itemAt.y() + c.height - 1),
                  ColourOf(int(i) + 1));
        if (c.itemAt.x() > 0) {
            EXPECT_EQ(At(picture, c.itemAt.x() - 1, 0), qRgb(255, 255, 255));
        }
        if (c.itemAt.y() > 0) {
            EXPECT_EQ(At(picture, 0, c.itemAt.y() - 1), qRgb(255, 255, 255));
        }
    }
    // The fifth item is missing: a new white slot-sized picture.
    EXPECT_EQ(page.slot[4].hint, kNoImage);
    EXPECT_EQ(page.slot[4].picture.size(), QSize(90, 110));
    EXPECT_TRUE(IsWhite(page.slot[4].picture));
}

TEST_F(PackagePageTest, ThePageRunsPastTheLastItem) {
    PackageBuilder builder;
    builder.addItems("HS", 7);
    // A description alone makes no item: slot 4 must show kNoImage instead of this text.
    builder.goodsInfo = "HS8=there is no eighth bitmap\r\n";
    const QString package = builder.write(file("pic.dat"));

    SlotPage page = PreviousPage();
    PackagePageExtras extras;
    // Slots 0 .. 3 take items 4 .. 7; item 8 is missing and leaves slot 4 white.
    EXPECT_FALSE(LoadPackagePage(page, extras, "HS", package, 4));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(page.slot[static_cast<std::size_t>(i)].itemHint,
                  QStringLiteral("HS%1_1").arg(4 + i));
    }
    const auto& last = page.slot[4];
    EXPECT_EQ(last.hint, kNoImage);
    EXPECT_EQ(last.picture.size(), QSize(30, 40)) << "a white slot keeps its size";
    EXPECT_TRUE(IsWhite(last.picture));
    EXPECT_EQ(last.itemPicture, last.picture);
    // Unlike a folder page, which keeps the item hint, a package page marks a slot without a layer
    // bitmap with "0".
    EXPECT_EQ(last.itemHint, QStringLiteral("0"));
}

TEST_F(PackagePageTest, GatesLeaveThePageAsItWas) {
    PackageBuilder full;
    full.addItems("HS", 7);
    const QString package = full.write(file("pic.dat"));

    PackageBuilder noCursor;
    noCursor.addItems("HS", 7);
    noCursor.cursor = false;
    const QString cursorless = noCursor.write(file("nocursor.dat"));

    // Begins with the two letters of a Windows executable, so the reader has to look further to
    // reject it.
    tavix::test::WriteFile(file("garbage.dat"), "MZ this is not a module");

    struct Case {
        const char* what;
        QString path;
        const char* prefix;
        int start;
    };
    // Start 8 differs from a page that runs out midway: when its first item is missing, the page
    // is left alone instead of turning white.
    const Case cases[] = {
        {"start past the last item", package, "HS", 8},
        {"no such category", package, "GL", 1},
        {"start zero", package, "HS", 0},
        {"no CR0 cursor", cursorless, "HS", 1},
        {"missing file", file("missing.dat"), "HS", 1},
        {"not a module", file("garbage.dat"), "HS", 1},
    };
    for (const Case& c : cases) {
        SlotPage page = PreviousPage();
        const SlotPage before = page;
        PackagePageExtras extras;
        EXPECT_FALSE(LoadPackagePage(page, extras, c.prefix, c.path, c.start)) << c.what;
        ExpectSameSlots(page, before);
        EXPECT_FALSE(extras.logo.has_value()) << c.what;
        EXPECT_FALSE(extras.showAd) << c.what;
    }
}

TEST_F(PackagePageTest, AMissingGoodsInfoIsAnErrorBeforeAnythingChanges) {
    PackageBuilder builder;
    builder.addItems("HS", 5);
    // Logo and banner are there on purpose: a loader that stored them before it looked for
    // goodsinfo would leave traces in extras.
    builder.bitmaps["logo"] = SolidPicture(8, 8, qRgb(1, 2, 3));
    builder.bitmaps["AD"] = SolidPicture(8, 8, qRgb(1, 2, 3));
    builder.goodsInfo.reset();
    const QString package = builder.write(file("pic.dat"));

    SlotPage page = PreviousPage();
    const SlotPage before = page;
    PackagePageExtras extras;
    // A try block and not EXPECT_THROW, because the message has to name the missing resource.
    try {
        LoadPackagePage(page, extras, "HS", package, 1);
        ADD_FAILURE() << "no error";
    } catch (const tavix::Error& error) {
        EXPECT_NE(std::string(error.what()).find("goodsinfo"), std::string::npos) << error.what();
    }
    ExpectSameSlots(page, before);
    EXPECT_FALSE(extras.logo.has_value());
    EXPECT_FALSE(extras.showAd);
}

// The descriptions are read once for each opened package: each page shows its own package's,
// a package opened afresh shows what its file now says, and one without them is still an error.
TEST_F(PackagePageTest, EachOpenedPackageShowsItsOwnDescriptions) {
    PackageBuilder builder;
    builder.addItems("HS", 5);
    builder.goodsInfo = "HS1=first one\r\n";
    const QString first = builder.write(file("first.dat"));
    builder.goodsInfo = "HS1=second one\r\n";
    const QString second = builder.write(file("second.dat"));
    builder.goodsInfo.reset();
    const QString none = builder.write(file("none.dat"));

    SlotPage page;
    PackagePageExtras extras;
    // The return to the first package catches descriptions kept for the last one only or shared by
    // all.
    const struct {
        QString package;
        QString hint;
    } pages[] = {{first, "first one"}, {second, "second one"}, {first, "first one"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.package.toStdString());
        EXPECT_TRUE(LoadPackagePage(page, extras, "HS", p.package, 1));
        EXPECT_EQ(page.slot[0].hint, p.hint);
    }
    EXPECT_THROW(LoadPackagePage(page, extras, "HS", none, 1), tavix::Error);

    builder.goodsInfo = "HS1=rewritten\r\n";
    builder.write(first);
    // Without this the load could go on using the package it opened under this path before.
    tavix::ForgetOpenedPackagesForTests();
    EXPECT_TRUE(LoadPackagePage(page, extras, "HS", first, 1));
    EXPECT_EQ(page.slot[0].hint, QStringLiteral("rewritten"));
}

TEST_F(PackagePageTest, LogoAndBannerComeWithThePage) {
    PackageBuilder builder;
    builder.addItems("NL", 5);
    // Logo and ad are spelled differently here than in the other tests; both spellings must be
    // found.
    builder.bitmaps["Logo"] = SolidPicture(33, 17, qRgb(4, 5, 6));
    builder.bitmaps["ad"] = SolidPicture(2, 2, qRgb(4, 5, 6));
    const QString withBoth = builder.write(file("both.dat"));
    builder.bitmaps.erase("Logo");
    builder.bitmaps.erase("ad");
    const QString without = builder.write(file("plain.dat"));

    SlotPage page;
    PackagePageExtras extras;
    EXPECT_TRUE(LoadPackagePage(page, extras, "NL", withBoth, 1));
    ASSERT_TRUE(extras.logo.has_value());
    EXPECT_EQ(extras.logo->size(), QSize(33, 17));
    EXPECT_TRUE(extras.showAd);

    // A package without them leaves what the window shows: the banner is never hidden again.
    EXPECT_TRUE(LoadPackagePage(page, extras, "NL", without, 1));
    // extras is the same object as before: the load adds to it and does not reset it.
    EXPECT_TRUE(extras.showAd);
    EXPECT_EQ(extras.logo->size(), QSize(33, 17));
}

// Every page asks for the banner: it is looked up, never read, so a large one costs a page
// nothing, and one that cannot be decoded still counts as there.
TEST_F(PackagePageTest, TheBannerIsLookedUpNotRead) {
    constexpr int kBannerBytes = 1 << 20;
    PackageBuilder builder;
    builder.addItems("NL", 5);
    builder.rawBitmaps["AD"] = QByteArray(kBannerBytes, '\x5a');
    const QString package = builder.write(file("pic.dat"));

    SlotPage page;
    PackagePageExtras extras;
    // The counter may already hold earlier reads, so only its growth over this load says anything.
    const quint64 before = tavix::ResourceBytesReadForTests();
    EXPECT_TRUE(LoadPackagePage(page, extras, "NL", package, 1));
    EXPECT_TRUE(extras.showAd);
    const quint64 read = tavix::ResourceBytesReadForTests() - before;
    // Five items and their layers take some tens of kilobytes, far below the 1 MiB banner; the
    // lower bound shows that the counter counts.
    EXPECT_GT(read, 0u) << "the items are read";
    EXPECT_LT(read, quint64(kBannerBytes)) << "the banner was read";
}

TEST_F(PackagePageTest, AnItemWithoutItsLayerBitmapUsesTheThumbnail) {
    PackageBuilder builder;
    builder.addItems("BC", 5);
    builder.bitmaps.erase("BC2_1");
    // A layer bitmap that cannot be decoded counts as missing.
    builder.bitmaps.erase("BC4_1");
    builder.rawBitmaps["BC4_1"] = QByteArray(40, '\x7f');
    builder.goodsInfo = "BC2=brooch two\r\n";
    const QString package = builder.write(file("pic.dat"));

    SlotPage page = PreviousPage();
    PackagePageExtras extras;
    // False although each slot has its item: a missing layer bitmap is enough to make the page
    // incomplete.
    EXPECT_FALSE(LoadPackagePage(page, extras, "BC", package, 1));
    // Slots 1 and 3 hold items 2 and 4. BC4 has no description, so its hint is empty, which is not
    // the same as kNoImage.
    for (std::size_t i : {1u, 3u}) {
        const auto& slot = page.slot[i];
        EXPECT_NE(slot.hint, kNoImage);
        EXPECT_EQ(slot.itemHint, QStringLiteral("0"));
        EXPECT_EQ(slot.itemPicture, slot.picture);
        EXPECT_FALSE(IsWhite(slot.picture));
    }
    EXPECT_EQ(page.slot[1].hint, QStringLiteral("brooch two"));
    EXPECT_EQ(page.slot[2].itemHint, QStringLiteral("BC3_1"));
}

// The package stays open for the run; a shop that cuts it short or copies a new one over it
// meanwhile must not bring the program down: what the opened file no longer holds is missing.
TEST_F(PackagePageTest, APackageCutShortWhileOpenGivesMissingItems) {
    PackageBuilder builder;
    builder.addItems("HS", 7);
    const QString package = builder.write(file("pic.dat"));
    SlotPage page = PreviousPage();
    PackagePageExtras extras;
    // This load opens the package; the steps below count on it staying open.
    ASSERT_TRUE(LoadPackagePage(page, extras, "HS", package, 1));

    // A new package renamed over it: the opened one is still read.
    PackageBuilder other;
    other.addItems("GL", 5);
    other.write(file("new.dat"));
    // A second name for the same file: once the package path is taken over, it is the way left to
    // reach the opened one.
    ASSERT_EQ(::link(QFile::encodeName(package).constData(),
                     QFile::encodeName(file("opened.dat")).constData()),
              0);
    // QFile::rename does not replace an existing file, so the old name has to go first.
    ASSERT_TRUE(QFile::remove(package) && QFile::rename(file("new.dat"), package));
    EXPECT_TRUE(LoadPackagePage(page, extras, "HS", package, 1));
    // The new file does hold GL1 .. GL5, so false here shows that the opened file was asked.
    EXPECT_FALSE(LoadPackagePage(page, extras, "GL", package, 1));

    // The opened file cut to half: the cursor (its last resource) is gone, so no page loads and
    // the strip keeps what it shows.
    QFile opened(file("opened.dat"));
    ASSERT_TRUE(opened.open(QIODevice::ReadWrite) && opened.resize(opened.size() / 2));
    const SlotPage before = page;
    EXPECT_FALSE(LoadPackagePage(page, extras, "HS", package, 1));
    ExpectSameSlots(page, before);
}

} // namespace

// An item with transparency keeps it for its layer (premultiplied); its thumbnail shows it on
// white, in the format of every other slot picture, and so does a logo with transparency.
TEST_F(PackagePageTest, AnItemWithTransparencyKeepsItForItsLayer) {
    PackageBuilder builder;
    builder.addItems("GL", 1);
    QImage straight(4, 2, QImage::Format_ARGB32);
    // Set in straight alpha, where the colours are plain to read, then premultiplied for the
    // encoder.
    straight.fill(qRgba(0, 0, 0, 0));
    straight.setPixel(1, 0, qRgba(0, 0, 0, 128)); // half-transparent black
    straight.setPixel(2, 0, qRgba(10, 20, 30, 255));
    builder.bitmaps.erase("GL1");
    builder.bitmaps.erase("GL1_1");
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The same small picture serves as thumbnail source, layer and logo, so each treatment of its
    // alpha can be compared.
    builder.rawBitmaps["GL1"] = tavix::EncodeDibV5Alpha(premultiplied);
    builder.rawBitmaps["GL1_1"] = tavix::EncodeDibV5Alpha(premultiplied);
    builder.rawBitmaps["logo"] = tavix::EncodeDibV5Alpha(premultiplied);
    const QString package = builder.write(file("pic.dat"));

    SlotPage page = PreviousPage();
    PackagePageExtras extras;
    // One item cannot fill a page, so the result is left aside and slot 0 alone is examined.
    LoadPackagePage(page, extras, "GL", package, 1);
    const auto& slot = page.slot[0];
    EXPECT_EQ(slot.itemHint, QStringLiteral("GL1_1"));
    ASSERT_EQ(slot.itemPicture.format(), QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(slot.picture.format(), QImage::Format_RGB32);
    // Premultiplied, a fully transparent pixel is 0 in every byte; a lost alpha would give
    // 0xff000000.
    EXPECT_EQ(slot.itemPicture.pixel(0, 0), 0u);
    EXPECT_EQ(slot.itemPicture.pixel(1, 0), qPremultiply(qRgba(0, 0, 0, 128)));
    EXPECT_EQ(slot.itemPicture.pixel(2, 0), qRgb(10, 20, 30));
    EXPECT_EQ(slot.itemPicture.pixel(3, 1), 0u);
    // The thumbnail: the same item letterboxed on white (4 x 2 is wide: centred down 4 * 11 / 9).
    ASSERT_EQ(slot.picture.size(), QSize(4, 4));
    // The height is 44 / 9 = 4, so one white row stands above the item, and thumbnail row 1 is
    // item row 0. Its pixel 0 is transparent and shows white; pixel 2 is opaque and keeps its
    // colour.
    EXPECT_EQ(slot.picture.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(slot.picture.pixel(2, 1), qRgb(10, 20, 30));
    // The logo is shown as it is, on white too.
    ASSERT_TRUE(extras.logo.has_value());
    EXPECT_EQ(extras.logo->format(), QImage::Format_RGB32);
    // Black at alpha 128 lets 255 - 128 = 127 of the white through.
    EXPECT_EQ(extras.logo->pixel(1, 0), qRgb(127, 127, 127));
}
