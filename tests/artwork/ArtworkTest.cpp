/*
 * Checks the built-in pictures that are looked up by name: their sizes, their background colour,
 * sharp drawing at a doubled scale, the answer to unknown names and the cursors' hot spots. One
 * table drives the size test, so a new picture needs a row there to be covered by it. The
 * environment object is registered before main runs, the fixture has it create the Qt application
 * ahead of the first test, and it closes the application after the last one.
 */
#include "forms/Artwork.h"

#include <QGuiApplication>
#include <QSvgRenderer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The alpha byte is FF, so the constant can be compared directly with whole pixels read from an
// opaque 32-bit image.
constexpr QRgb kCream = 0xFFFFFBF0;

// The application lives from the first test to the end of the run and is closed before the
// program's static objects go: closed during static teardown, Qt finds its per-thread font
// caches already gone and leaks them.
class ApplicationEnvironment : public ::testing::Environment {
public:
    // Qt allows one application object in a process, so a further call keeps the one that exists.
    static void Start() {
        if (QGuiApplication::instance() == nullptr)
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    // QGuiApplication takes argc by reference and keeps using argv, so both need static storage
    // that outlives app_. The name is a writable array because argv holds plain char pointers.
    static inline int argc_ = 1;
    static inline char name_[] = "artwork_test";
    static inline char* argv_[] = {name_, nullptr};
    static inline std::unique_ptr<QGuiApplication> app_;
};

// The initializer does the work: it runs before main and so registers the environment ahead of
// RUN_ALL_TESTS. GoogleTest takes ownership of the object and deletes it, so nothing here may do
// so.
[[maybe_unused]] const ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

class ArtworkTest : public ::testing::Test {
protected:
    // Runs once before the fixture's first test; the pixmaps and cursors used below need a living
    // application.
    static void SetUpTestSuite() { ApplicationEnvironment::Start(); }
};

// Width and height are in unscaled pixels.
struct Sized {
    const char* name;
    int width;
    int height;
};

// Every built-in picture at the size of the control that shows it.
const Sized kPictures[] = {
    {"ImgTopHLine", 877, 33},   {"ImgVLineLeft", 4, 678},    {"ImgVLineRight", 4, 679},
    {"Image2", 868, 9},         {"ImgBlwLeftCone", 17, 9},   {"ImgBlwRightCone", 13, 9},
    {"ImgBakGrd", 665, 560},    {"ImgBtHairStyle", 32, 32},  {"ImgBtHeaddress", 32, 32},
    {"ImgBtGlas", 32, 32},      {"ImgBtEardrop", 32, 32},    {"ImgBtNeck", 32, 32},
    {"ImgBtBrooch", 32, 32},    {"ImgBtNecktie", 32, 32},    {"ImgBtSpare", 32, 32},
    {"ImgBtAlmb", 32, 32},      {"ImgBtPagUp", 19, 19},      {"ImgBtMovUp", 19, 19},
    {"ImgBtMovDn", 19, 19},     {"ImgBtPagDn", 19, 19},      {"ImgBtNarrowL", 23, 23},
    {"ImgBtNarrowR", 23, 23},   {"ImgBtNarrowU", 23, 23},    {"ImgBtNarrowD", 23, 23},
    {"ImgBtZoomOutQ", 32, 32},  {"ImgBtZoomOut", 32, 32},    {"ImgBtZoomIn", 32, 32},
    {"ImgBtZoomInQ", 32, 32},   {"ImgBtOver", 32, 32},       {"ImgBtTurn", 52, 32},
    {"ImgAngUp", 7, 14},        {"ImgAngDown", 7, 14},       {"ImgBtEye", 26, 24},
    {"ImgBtSavePhoto", 32, 32}, {"ImgBtPreview", 32, 32},    {"ImgBtOpenPhoto", 32, 32},
    {"ImgRename", 27, 27},      {"ImgAbout", 32, 32},        {"ImgBtF", 32, 32},
    {"ImgBtS", 32, 32},         {"ImgBtB", 32, 32},          {"ImgBtChgBg", 30, 30},
    {"ImgBtClose", 40, 23},     {"ImgSysCls", 21, 21},       {"ImgBtSelLayer2", 64, 33},
    {"ImgBtSelLayer", 20, 33},  {"MItemHeaddress", 32, 32},  {"MItemHair", 32, 32},
    {"MItemGlasses", 32, 32},   {"MItemEardrop", 32, 32},    {"MItemNecklace", 32, 32},
    {"MItemBrooch", 32, 32},    {"MItemNecktie", 32, 32},    {"MItemSpare", 32, 32},
    {"MItemPhoto", 32, 32},     {"PopMini1", 16, 16},        {"PopMini3", 16, 16},
    {"PopMini2", 16, 16},       {"ImgAD", 215, 37},          {"ImgURL", 280, 70},
    {"ImgPageBack", 109, 31},   {"PagingBackdrop", 109, 31}, {"ImgTavixLogo", 27, 27},
    {"AboutPicture", 391, 305}, {"ImgLogo", 120, 36},        {"curHand", 32, 32},
    {"HAND2", 32, 32},          {"ImgBtPrintSheet", 26, 26}, {"ImgBtCamera", 32, 32},
};

TEST_F(ArtworkTest, EveryPictureExistsAtItsControlsSize) {
    for (const Sized& p : kPictures) {
        SCOPED_TRACE(p.name);
        // A missing picture ends the whole test here, while a wrong size or format is reported and
        // the loop goes on.
        ASSERT_TRUE(tavix::HasArtwork(p.name));
        QString file = QStringLiteral(":/assets/%1.svg").arg(p.name);
        // This name has no drawing of its own: it shares the one of ImgPageBack, which is why both
        // rows say 109 by 31.
        if (QString(p.name) == "PagingBackdrop")
            file = ":/assets/ImgPageBack.svg";
        QSvgRenderer renderer(file);
        // The drawing's own size is checked apart from the rendered image, which would have the
        // requested size even if the drawing had been stretched to it.
        EXPECT_EQ(renderer.defaultSize(), QSize(p.width, p.height));
        const QImage image = tavix::ArtworkImage(p.name, QSize(p.width, p.height), kCream);
        EXPECT_EQ(image.size(), QSize(p.width, p.height));
        // Given a fill colour, the picture comes back without an alpha channel.
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
    }
    // These two are checked for presence only, as the table gives no size for them.
    EXPECT_TRUE(tavix::HasArtwork("AppIcon"));
    EXPECT_TRUE(tavix::HasArtwork("ImgIco"));
}

// Controls shown with a transparent key take the colour of their picture's bottom-left pixel as
// the key: it must be the window colour, or parts of the drawing would vanish.
TEST_F(ArtworkTest, TransparentPicturesKeyOnTheWindowColour) {
    const Sized keyed[] = {{"ImgBtSelLayer2", 64, 33}, {"ImgBtSelLayer", 20, 33},
                           {"ImgTavixLogo", 27, 27},   {"ImgBtPreview", 32, 32},
                           {"ImgAbout", 32, 32},       {"ImgURL", 280, 70}};
    for (const Sized& p : keyed) {
        SCOPED_TRACE(p.name);
        const QImage image = tavix::ArtworkImage(p.name, QSize(p.width, p.height), kCream);
        // Scan lines count from the top, so the last one starts with the bottom-left pixel. The
        // cast holds because the format has 32 bits a pixel.
        const auto* bottom = reinterpret_cast<const QRgb*>(image.constScanLine(p.height - 1));
        EXPECT_EQ(bottom[0], kCream);
    }
    // The view button leaves the edit layer's icon (at 10..41, 1..32 of the button) uncovered.
    const QImage view = tavix::ArtworkImage("ImgBtSelLayer2", QSize(64, 33), kCream);
    // Rows 4 to 29 and columns 12 to 39 stay two or three pixels inside the icon's area, so a soft
    // edge around it is tolerated.
    for (int y = 4; y < 30; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(view.constScanLine(y));
        // The assertion stops at the first wrong pixel; otherwise one bad picture could print 26 *
        // 28 = 728 failures.
        for (int x = 12; x < 40; ++x)
            ASSERT_EQ(row[x], kCream) << x << "," << y;
    }
}

TEST_F(ArtworkTest, PixmapsAreDrawnAtTheScreenScale) {
    const QPixmap one = tavix::ArtworkPixmap("ImgBtHairStyle", QSize(32, 32), 1.0);
    const QPixmap two = tavix::ArtworkPixmap("ImgBtHairStyle", QSize(32, 32), 2.0);
    EXPECT_EQ(one.size(), QSize(32, 32));
    // A pixmap's size counts device pixels, 32 * 2 = 64, and the device-independent size divides
    // them by the ratio again, giving 32.
    EXPECT_EQ(two.size(), QSize(64, 64));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(32, 32));
    // Drawn afresh rather than enlarged: the doubled picture has detail the single one lacks.
    const QImage big = two.toImage().convertToFormat(QImage::Format_ARGB32);
    // Both sides get the same format and size, since QImage would otherwise report them as
    // different whatever they show.
    const QImage upscaled = one.toImage().convertToFormat(QImage::Format_ARGB32).scaled(64, 64);
    EXPECT_NE(big, upscaled);
}

TEST_F(ArtworkTest, UnknownNamesGiveNothing) {
    // The third name would lead back to a real drawing if it were simply pasted into the resource
    // path, and the last differs from ImgBtEye only in case. Neither may be found.
    for (const char* name : {"", "NoSuchPicture", "../assets/ImgBtEye", "imgbteye"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(tavix::HasArtwork(name));
        EXPECT_TRUE(tavix::ArtworkPixmap(name, QSize(10, 10)).isNull());
        EXPECT_TRUE(tavix::ArtworkImage(name, QSize(10, 10), kCream).isNull());
    }
    // A known name still gives a null image when one side of the size is zero.
    EXPECT_TRUE(tavix::ArtworkImage("ImgBtEye", QSize(0, 5), kCream).isNull());
    // A cursor, unlike a picture, has a fallback: the system's pointing hand.
    EXPECT_EQ(tavix::ArtworkCursor("NoSuchCursor").shape(), Qt::PointingHandCursor);
}

TEST_F(ArtworkTest, HandCursorsPointWithTheFingerTip) {
    for (const char* name : {"curHand", "HAND2"}) {
        SCOPED_TRACE(name);
        const QCursor cursor = tavix::ArtworkCursor(name);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_EQ(cursor.hotSpot(), QPoint(11, 2));
        EXPECT_EQ(cursor.pixmap().deviceIndependentSize(), QSizeF(32, 32));
        // The hot spot lies on the drawn finger, not on empty space.
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        const qreal ratio = cursor.pixmap().devicePixelRatio();
        // The sample is taken one row below the hot spot, at column 11 and row 3, scaled to device
        // pixels: with a ratio of 2 it is column 22 of row 6.
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(int(3 * ratio)));
        // More than half opaque is enough, which leaves room for a smoothed edge.
        EXPECT_GT(qAlpha(row[int(11 * ratio)]), 128);
    }
}

} // namespace
