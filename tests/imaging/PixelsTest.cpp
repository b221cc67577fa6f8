/*
 * Checks the basic pixel operations: rounding, white pictures, letterboxing, tiling, stretching,
 * mirroring and the allocation of large pictures. Most tests use source pictures whose pixel
 * values encode their own coordinates, so a pixel that lands in the wrong place is seen at once.
 * Expected results come from simple formulas or a slow reference version, worked out for each
 * pixel. The last test follows buffer addresses instead, to prove that living pictures never share
 * memory.
 */
#include "imaging/Pixels.h"

#include "imaging/Error.h"
#include "imaging/Limits.h"
#include "imaging/Rounding.h"
#include "support/TestPictures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace tavix;
using tavix::test::At;
using tavix::test::FromRows;
using tavix::test::ToRows;

namespace {

// A picture whose every pixel tells where it came from.
QImage Coded(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // x fills the low 12 bits and y the 12 above them, so values are unique while both
            // sides are at most 4096. The pixel at (3, 2) becomes 0x002003 under an opaque alpha
            // byte.
            img.setPixel(x, y, 0xff000000u | static_cast<std::uint32_t>((y << 12) | x));
        }
    }
    return img;
}

// Negative halves tell this rounding from floor(v + 0.5), which would turn -2.5 into -2 instead of
// -3. Values beyond the range of int must stop at its limits, since a plain cast of them is
// undefined.
TEST(Rounding, HalvesGoAwayFromZeroAndTruncationTowardZero) {
    struct Case {
        double v;
        int rounded, truncated;
    };
    const std::vector<Case> cases = {{5.5, 6, 5},
                                     {4.5, 5, 4},
                                     {-2.5, -3, -2},
                                     {-0.4, 0, 0},
                                     {0.49, 0, 0},
                                     {163.6, 164, 163},
                                     {-25.5, -26, -25},
                                     {1e12, INT_MAX, INT_MAX},
                                     {-1e12, INT_MIN, INT_MIN}};
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfAwayFromZero(c.v), c.rounded) << c.v;
        EXPECT_EQ(TruncateTowardZero(c.v), c.truncated) << c.v;
    }
    // NaN has no integer value and casting it is undefined, so it is pinned to 0.
    EXPECT_EQ(RoundHalfAwayFromZero(std::nan("")), 0);
}

TEST(Pixels, WhitePicturesAndLimits) {
    const QImage w = MakeWhite(3, 2);
    EXPECT_EQ(w.format(), QImage::Format_RGB32);
    EXPECT_EQ(ToRows(w),
              (std::vector<std::vector<std::uint32_t>>(2, {0xffffff, 0xffffff, 0xffffff})));
    // A zero or negative side gives a null picture without an exception; only a size over the
    // limit, such as 400 million pixels, throws.
    EXPECT_TRUE(MakeWhite(0, 5).isNull());
    EXPECT_TRUE(MakeWhite(5, -1).isNull());
    EXPECT_THROW(MakeWhite(20000, 20000), ImageError);
    QImage c = Coded(4, 4);
    FillWhite(c);
    EXPECT_EQ(At(c, 3, 3), 0xffffffu);
}

// The slot is 9 wide by 11 high. A picture too narrow for it gets a wider canvas, one too wide a
// higher canvas, and the computed side is truncated. The offsets are half the added space,
// truncated too: (163 - 100) / 2 = 31 and (122 - 50) / 2 = 36.
TEST(Pixels, LetterboxKeepsTheSlotProportionsWithExactTruncation) {
    struct Case {
        int w, h;
        int outW, outH, xoff, yoff;
    };
    const std::vector<Case> cases = {
        {100, 200, 163, 200, 31, 0}, // narrow: 200 * 9 / 11 = 163.6
        {100, 50, 100, 122, 0, 36},  // wide: 100 * 11 / 9 = 122.2
        {90, 110, 90, 110, 0, 0},    // exactly the slot
        {180, 220, 180, 220, 0, 0},  {1, 1, 1, 1, 0, 0}, {1, 3, 2, 3, 0, 0}, // 3 * 9 / 11 = 2.45
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const QImage item = Coded(c.w, c.h);
        const QImage box = LetterboxThumbnail(item);
        ASSERT_EQ(box.size(), QSize(c.outW, c.outH));
        EXPECT_EQ(box.format(), QImage::Format_RGB32);
        for (int y = 0; y < c.outH; ++y) {
            for (int x = 0; x < c.outW; ++x) {
                // The item is placed at its own size, never scaled, so inside this rectangle each
                // pixel must match exactly and all the rest must be white.
                const bool inside =
                    x >= c.xoff && x < c.xoff + c.w && y >= c.yoff && y < c.yoff + c.h;
                const std::uint32_t expected =
                    inside ? At(item, x - c.xoff, y - c.yoff) : 0xffffffu;
                ASSERT_EQ(At(box, x, y), expected) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(LetterboxThumbnail(QImage()).isNull());
}

TEST(Pixels, TilingCoversTheTargetInClippedRowsAndColumns) {
    const QImage tile = Coded(50, 40);
    QImage target = MakeWhite(145, 561);
    TileOnto(target, tile);
    // Columns start at 0, 50, 100 (the last 45 wide), rows at 0, 40, ... 560 (the last 1 high).
    for (int y = 0; y < 561; ++y) {
        for (int x = 0; x < 145; ++x) {
            // The tile repeats from the top left corner: the target pixel (120, 85) comes from the
            // tile pixel (20, 5).
            ASSERT_EQ(At(target, x, y), At(tile, x % 50, y % 40)) << x << "," << y;
        }
    }
    QImage untouched = Coded(7, 5);
    // copy() makes a deep copy, so the comparison below cannot pass just because both pictures
    // share the same pixels.
    const QImage before = untouched.copy();
    // A null tile or one without width has nothing to draw and must leave every pixel as it was.
    TileOnto(untouched, QImage());
    TileOnto(untouched, QImage(0, 10, QImage::Format_RGB32));
    EXPECT_EQ(untouched, before);
    // A tile larger than the target is simply clipped.
    QImage small = MakeWhite(3, 2);
    TileOnto(small, tile);
    EXPECT_EQ(ToRows(small), ToRows(tile.copy(0, 0, 3, 2)));
}

// Nearest-pixel stretch in its simplest form, for comparison.
QImage ReferenceStretch(QImage dst, int dx1, int dy1, int dx2, int dy2, const QImage& src, int sx1,
                        int sy1, int sx2, int sy2) {
    // Source pixels per target pixel: below 1 when enlarging, above 1 when shrinking.
    const double fx = double(sx2 - sx1) / (dx2 - dx1);
    const double fy = double(sy2 - sy1) / (dy2 - dy1);
    for (int y = dy1; y < dy2; ++y) {
        for (int x = dx1; x < dx2; ++x) {
            // The half samples at the centre of the target pixel. For 7 pixels stretched to 14, fx
            // is 0.5 and x = 3 reads 3.5 * 0.5 = 1.75, so source column 1.
            const int sx = sx1 + static_cast<int>(std::floor((x - dx1 + 0.5) * fx));
            const int sy = sy1 + static_cast<int>(std::floor((y - dy1 + 0.5) * fy));
            // Where either side falls outside its picture nothing is written and the target keeps
            // its old colour. The scale still comes from the full rectangles, so clipping does not
            // shift the rest.
            if (dst.rect().contains(x, y) && src.rect().contains(sx, sy)) {
                dst.setPixel(x, y, src.pixel(sx, sy));
            }
        }
    }
    return dst;
}

TEST(Pixels, StretchSamplesNearestPixelsAndLeavesOutsideUntouched) {
    const QImage src = Coded(7, 5);
    struct Case {
        int dx1, dy1, dx2, dy2, sx1, sy1, sx2, sy2;
    };
    const std::vector<Case> cases = {
        {0, 0, 7, 5, 0, 0, 7, 5},     // identity
        {0, 0, 14, 10, 0, 0, 7, 5},   // double
        {0, 0, 3, 2, 0, 0, 7, 5},     // shrink
        {2, 1, 9, 8, 1, 1, 6, 4},     // placed and partial
        {0, 0, 10, 10, -3, -2, 5, 6}, // source rectangle reaching outside
        {-4, -4, 6, 6, 0, 0, 7, 5},   // destination reaching outside
    };
    for (const Case& c : cases) {
        // A fresh white target for each case, so that pixels wrongly written or wrongly skipped
        // stand out. At 10 x 10 it also clips the 14 wide case on the right.
        QImage dst = MakeWhite(10, 10);
        StretchNearest(dst, c.dx1, c.dy1, c.dx2, c.dy2, src, c.sx1, c.sy1, c.sx2, c.sy2);
        const QImage ref = ReferenceStretch(MakeWhite(10, 10), c.dx1, c.dy1, c.dx2, c.dy2, src,
                                            c.sx1, c.sy1, c.sx2, c.sy2);
        EXPECT_EQ(ToRows(dst), ToRows(ref)) << c.dx1 << " " << c.sx1;
    }
    const QImage same = StretchToSize(src, 7, 5);
    EXPECT_EQ(ToRows(same), ToRows(src));
    const QImage big = StretchToSize(src, 21, 15);
    // At three times the size the last pixel reads 20.5 / 3 = 6.8 and 14.5 / 3 = 4.8, so source
    // pixel (6, 4); x = 3 reads 3.5 / 3 = 1.2, so column 1.
    EXPECT_EQ(At(big, 20, 14), At(src, 6, 4));
    EXPECT_EQ(At(big, 3, 0), At(src, 1, 0));
    EXPECT_TRUE(StretchToSize(src, 0, 4).isNull());
}

TEST(Pixels, MirrorMovesXToWidthMinusOneMinusX) {
    const QImage src = Coded(5, 3);
    const QImage m = MirrorHorizontal(src);
    ASSERT_EQ(m.size(), src.size());
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(At(m, 4 - x, y), At(src, x, y));
        }
    }
    // Mirroring twice must restore the source; with an odd width the middle column stays where it
    // is.
    EXPECT_EQ(ToRows(MirrorHorizontal(m)), ToRows(src));
    EXPECT_TRUE(MirrorHorizontal(QImage()).isNull());
}

} // namespace

// Large pictures get their memory back from the last one given up: never while any copy of
// that picture is still alive, and never shared by two living pictures.
TEST(Pixels, LargePictureMemoryIsReusedOnlyWhenFree) {
    constexpr int kSide = 2000; // 16 MB, well past the size that takes the large-picture path
    QImage first = NewRgb32(kSide, kSide);
    ASSERT_FALSE(first.isNull());
    first.fill(0xff102030u);
    QImage stillShown = first; // another holder of the same pixels
    // constBits() leaves the shared pixels alone, whereas bits() would detach this copy and return
    // a new address.
    const uchar* firstBits = stillShown.constBits();
    // Gives up one of two holders only, so the memory is still in use and must not go to the next
    // picture.
    first = QImage();
    QImage second = NewRgb32(kSide, kSide);
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second.constBits(), firstBits);
    second.fill(0xff405060u);
    // Checks the last pixel, which would show the new colour if the fill of `second` had run over
    // this picture's memory.
    EXPECT_EQ(stillShown.pixel(kSide - 1, kSide - 1), 0xff102030u);

    // Now both blocks lose their last holder and may be handed out again.
    stillShown = QImage();
    second = QImage();
    // Memory that comes back is handed out again with the right size and is fully usable.
    const QImage white = MakeWhite(kSide - 10, kSide);
    ASSERT_EQ(white.size(), QSize(kSide - 10, kSide));
    EXPECT_EQ(white.pixel(0, 0), 0xffffffffu);
    // The picture is 1990 wide, so its last column is 1989; this corner shows that white reaches
    // the end even at a size other than the one released.
    EXPECT_EQ(white.pixel(kSide - 11, kSide - 1), 0xffffffffu);
    QImage third = NewRgb32(kSide, kSide);
    ASSERT_FALSE(third.isNull());
    // `white` is still alive here, so its memory must not be given to `third`.
    EXPECT_NE(third.constBits(), white.constBits());
}
