/*
 * Checks how a layer with white as its see-through colour is mapped to a photo, blended over it
 * and given a diagonal shadow. Slow per-pixel reference versions serve as the yardstick for the
 * blend and for the shadow runs, compared row by row with the tested functions on sprinkled
 * pictures. The drop shadow is then held against a combination of those tested parts, so a failure
 * in the shades or the blend can show up there as well. Hand-worked cases pin the edges, the
 * rounding and the clipping.
 */
#include "imaging/Blend.h"

#include "imaging/Pixels.h"
#include "support/TestPictures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace tavix;
using tavix::test::At;
using tavix::test::SolidPicture;
using tavix::test::ToRows;

namespace {

// Holds no alpha byte, which is why results of pixel() are masked with 0xffffff before they are
// compared with it.
constexpr std::uint32_t kWhite = 0xffffff;

TEST(Blend, LayerRectangleMapsWithRoundingAwayFromZero) {
    struct Case {
        LayerGeometry layer, base;
        int picW, picH;
        PictureRect expected;
    };
    // Both corners are mapped on their own, not as position plus scaled size. In the halves case
    // the right edge is (1 + 1) * 3 / 2 = 3, whereas 2 plus a rounded width of 2 would give 4. The
    // last base has width 0, which must yield an empty rectangle and no division by zero.
    const std::vector<Case> cases = {
        // Photo shown at half its picture size.
        {{100, 20, 73, 22}, {88, 7, 489, 506}, 978, 1012, {24, 26, 170, 70}},
        // Halves: 1 * 3 / 2 = 1.5 -> 2, -1 * 3 / 2 = -1.5 -> -2.
        {{1, -1, 1, 2}, {0, 0, 2, 2}, 3, 3, {2, -2, 3, 2}},
        // Left of and above the photo.
        {{0, 0, 10, 10}, {88, 7, 489, 506}, 489, 506, {-88, -7, -78, 3}},
        {{0, 0, 10, 10}, {0, 0, 0, 5}, 10, 10, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapLayerRectToBase(c.layer, c.base, c.picW, c.picH), c.expected);
    }
}

// The blend in the long form: two work pictures, paste, AlphaBlend-like mix, white put back.
QImage ReferenceBlend(const QImage& layer, const QImage& base, PictureRect r, int alpha) {
    const int pw = layer.width();
    const int ph = layer.height();
    // Starting from white leaves a white value wherever the stretch writes nothing, as with a
    // rectangle partly outside the base.
    QImage source = MakeWhite(pw, ph);
    StretchNearest(source, 0, 0, pw, ph, base, r.x1, r.y1, r.x2, r.y2);
    for (int x = 0; x < pw; ++x) {
        for (int y = 0; y < ph; ++y) {
            if ((layer.pixel(x, y) & 0xffffff) != kWhite) {
                source.setPixel(x, y, layer.pixel(x, y));
            }
        }
    }
    QImage result = MakeWhite(pw, ph);
    StretchNearest(result, 0, 0, pw, ph, base, r.x1, r.y1, r.x2, r.y2);
    for (int y = 0; y < ph; ++y) {
        for (int x = 0; x < pw; ++x) {
            // Where the layer is white, source and result hold the same base pixel, and the mix
            // returns it unchanged: (s * alpha + s * (255 - alpha)) / 255 = s. The division drops
            // the fraction.
            const QRgb s = source.pixel(x, y);
            const QRgb d = result.pixel(x, y);
            result.setPixel(x, y,
                            qRgb((qRed(s) * alpha + qRed(d) * (255 - alpha)) / 255,
                                 (qGreen(s) * alpha + qGreen(d) * (255 - alpha)) / 255,
                                 (qBlue(s) * alpha + qBlue(d) * (255 - alpha)) / 255));
        }
    }
    // White marks pixels the layer does not cover, so they must leave the blend white even though
    // the base was mixed in there; this lets CopyNonWhitePixels skip them.
    for (int x = 0; x < pw; ++x) {
        for (int y = 0; y < ph; ++y) {
            if ((layer.pixel(x, y) & 0xffffff) == kWhite) {
                result.setPixel(x, y, qRgb(255, 255, 255));
            }
        }
    }
    return result;
}

TEST(Blend, BlackOverWhiteAtTwoHundredTwentyGivesThirtyFive) {
    QImage layer = MakeWhite(4, 3);
    layer.setPixel(1, 1, qRgb(0, 0, 0));
    const QImage out = BlendOverBase(layer, SolidPicture(10, 10, kWhite), 0, 0, 4, 3, 220);
    // (0 * 220 + 255 * 35) / 255 = 35, with one step of slack.
    EXPECT_NEAR(qRed(out.pixel(1, 1)), 35, 1);
    EXPECT_EQ(qRed(out.pixel(1, 1)), qGreen(out.pixel(1, 1)));
    EXPECT_EQ(qRed(out.pixel(1, 1)), qBlue(out.pixel(1, 1)));
    EXPECT_EQ(At(out, 0, 0), kWhite);
    EXPECT_EQ(At(out, 3, 2), kWhite);
    EXPECT_EQ(At(layer, 1, 1), 0u) << "the layer picture itself is not changed";
}

TEST(Blend, BlendMatchesTheLongFormEverywhere) {
    const QImage base = tavix::test::Sprinkled(40, 30, 11, 1);
    struct Case {
        int lw, lh;
        PictureRect rect;
        int alpha;
    };
    // Alpha 0 and 255 are the ends of the mix: the base alone and the layer alone at non-white
    // layer pixels.
    const std::vector<Case> cases = {
        {12, 9, {3, 4, 15, 13}, 220},  {12, 9, {-5, -3, 20, 18}, 220}, // partly outside: white
        {7, 11, {30, 20, 45, 35}, 90}, {5, 5, {0, 0, 40, 30}, 0},
        {5, 5, {0, 0, 40, 30}, 255},   {6, 4, {10, 10, 10, 10}, 128}, // empty rectangle
    };
    for (const Case& c : cases) {
        const QImage layer = tavix::test::Sprinkled(c.lw, c.lh, 99, 2);
        EXPECT_EQ(ToRows(BlendOverBase(layer, base, c.rect, c.alpha)),
                  ToRows(ReferenceBlend(layer, base, c.rect, c.alpha)))
            << c.rect.x1 << " alpha " << c.alpha;
    }
}

TEST(Blend, GeometryFormsUseTheMappedRectangle) {
    // Photo picture 40 x 30 shown at 80 x 60: the layer at stage (20, 10) sized 24 x 18 covers
    // picture pixels (10, 5)-(22, 14).
    const QImage base = tavix::test::Sprinkled(40, 30, 4, 1);
    const QImage layer = tavix::test::Sprinkled(12, 9, 8, 2);
    const LayerGeometry photo{0, 0, 80, 60};
    const LayerGeometry shown{20, 10, 24, 18};
    // An assert, because the comparisons below write this rectangle out by hand and mean nothing
    // if the mapping differs.
    ASSERT_EQ(MapLayerRectToBase(shown, photo, 40, 30), (PictureRect{10, 5, 22, 14}));
    EXPECT_EQ(ToRows(BlendLayerOntoBase(layer, shown, base, photo, 220)),
              ToRows(BlendOverBase(layer, base, {10, 5, 22, 14}, 220)));
    QImage a = layer.copy();
    QImage b = layer.copy();
    DrawDropShadow(layer, shown, base, photo, 15, 0x080808, a);
    DrawDropShadow(layer, base, {10, 5, 22, 14}, 15, 0x080808, b);
    EXPECT_EQ(ToRows(a), ToRows(b));
}

// Shadow runs exactly as described: columns outer, rows inner, outside reads as not white.
QImage ReferenceShades(const QImage& layer, int count, std::uint32_t step) {
    const int w = layer.width();
    const int h = layer.height();
    const auto white = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && (layer.pixel(x, y) & 0xffffff) == kWhite;
    };
    QImage shadow = MakeWhite(w, h);
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            // A run starts only at an item pixel whose lower right neighbour is white, so pixels
            // inside a solid shape cast none. In the last row or column that neighbour is outside,
            // hence not white, and no run starts.
            if (white(x, y) || !white(x + 1, y + 1)) {
                continue;
            }
            std::uint32_t shade = 0;
            for (int k = 1; k <= count; ++k) {
                if (white(x + k, y + k)) {
                    shadow.setPixel(x + k, y + k, ColorRefToRgb32(shade & 0xffffff));
                }
                // The shade advances even when the pixel was skipped, so a run that crosses
                // another item pixel goes on with the shade of its distance.
                shade += step;
            }
        }
    }
    return shadow;
}

TEST(Blend, ShadowRunsDarkestNextToTheItem) {
    QImage layer = MakeWhite(40, 40);
    layer.setPixel(10, 10, qRgb(200, 0, 0));
    layer.setPixel(30, 30, qRgb(0, 0, 200)); // a run from here is cut at the edge
    layer.setPixel(39, 5, qRgb(0, 0, 200));  // last column: starts no run
    const QImage shades = DropShadowShades(layer, 15, 0x080808);
    // The shade is 8 * (k - 1): 0 at k = 1, up to 112 at k = 15. k = 16 would fall on (26, 26),
    // which stays white.
    for (int k = 1; k <= 15; ++k) {
        const std::uint32_t grey = static_cast<std::uint32_t>(8 * (k - 1));
        EXPECT_EQ(At(shades, 10 + k, 10 + k), (grey << 16) | (grey << 8) | grey) << k;
    }
    EXPECT_EQ(At(shades, 26, 26), kWhite);
    EXPECT_EQ(At(shades, 10, 10), kWhite) << "the item's own pixel is not shaded";
    EXPECT_EQ(At(shades, 39, 39), 0x404040u); // k = 9, the last inside the picture
    EXPECT_EQ(At(shades, 39, 6), kWhite);
    EXPECT_EQ(At(shades, 0, 0), kWhite);
}

TEST(Blend, CrossingRunsAndUnequalStepsMatchTheColumnOrder) {
    QImage layer = MakeWhite(30, 30);
    layer.setPixel(5, 5, qRgb(1, 2, 3));
    layer.setPixel(8, 8, qRgb(1, 2, 3)); // on the same diagonal: its run restarts the shades
    // The run from (5, 5) gives (7, 7) its second shade. It also gives (9, 9) 0x181818 at k = 4,
    // but the run from (8, 8) starts in a later column and overwrites that with its first shade,
    // 0.
    EXPECT_EQ(At(DropShadowShades(layer, 15, 0x080808), 7, 7), 0x080808u);
    EXPECT_EQ(At(DropShadowShades(layer, 15, 0x080808), 9, 9), 0x000000u);
    for (std::uint64_t seed : {1, 2, 3}) {
        const QImage random = tavix::test::Sprinkled(37, 23, seed, 9);
        // Steps are COLORREF values with red in the low byte; 0x010203 differs per channel, so
        // swapped red and blue would show.
        for (std::uint32_t step : {0x080808u, 0x010203u, 0x100000u}) {
            EXPECT_EQ(ToRows(DropShadowShades(random, 15, step)),
                      ToRows(ReferenceShades(random, 15, step)))
                << seed << " " << step;
        }
        EXPECT_EQ(ToRows(DropShadowShades(random, 4, 0x202020)),
                  ToRows(ReferenceShades(random, 4, 0x202020)));
    }
}

TEST(Blend, DropShadowBlendsOverThePhotoAndSparesTheItem) {
    QImage layer = MakeWhite(20, 20);
    layer.setPixel(2, 2, qRgb(10, 20, 30));
    QImage target = layer.copy();
    const QImage photo = SolidPicture(100, 100, kWhite);
    DrawDropShadow(layer, photo, {0, 0, 20, 20}, 15, 0x080808, target);
    EXPECT_EQ(At(target, 2, 2), 0x0a141eu);
    for (int k = 1; k <= 15; ++k) {
        const int shade = 8 * (k - 1);
        // The shade has weight 90 and the white photo 165: k = 1 gives 165 and k = 15 gives (112 *
        // 90 + 42075) / 255 = 204.
        const int expected = (shade * 90 + 255 * 165) / 255;
        EXPECT_NEAR(qRed(target.pixel(2 + k, 2 + k)), expected, 1) << k;
    }
    EXPECT_EQ(At(target, 18, 18), kWhite);
    EXPECT_EQ(At(target, 5, 2), kWhite);
    // Over a black photo the shadow keeps only its own share.
    QImage dark = layer.copy();
    // The target is white but the photo is black, so a dark result proves that the mix takes the
    // photo and not the target.
    DrawDropShadow(layer, SolidPicture(100, 100, Qt::black), {0, 0, 20, 20}, 15, 0x080808, dark);
    EXPECT_EQ(At(dark, 3, 3), 0u);
    EXPECT_NEAR(qRed(dark.pixel(17, 17)), 0x70 * 90 / 255, 1);
}

TEST(Blend, DropShadowIsTheBlendedShadesPastedOverTheTarget) {
    // The shadow is worked out only where a shade falls; it must equal its long form: the shades
    // blended over the photo crop and every non-white pixel pasted.
    const QImage photo = tavix::test::Sprinkled(50, 40, 21, 1);
    struct Case {
        PictureRect rect;
        QImage photo;
    };
    const std::vector<Case> cases = {
        {{3, 4, 40, 33}, photo},    {{-20, -10, 30, 25}, photo}, // partly outside: over white
        {{45, 35, 60, 50}, photo},  {{10, 10, 10, 20}, photo},   // empty rectangle
        {{0, 0, 50, 40}, QImage()},                              // no photo picture
    };
    for (std::uint64_t seed : {3, 4}) {
        const QImage layer = tavix::test::Sprinkled(37, 23, seed, 9);
        for (const Case& c : cases) {
            // The shades picture is white where no shade falls, and the blend keeps that white, so
            // the paste touches shaded pixels only and the item survives.
            QImage expected = layer.copy();
            CopyNonWhitePixels(
                expected, BlendOverBase(DropShadowShades(layer, 15, 0x080808), c.photo, c.rect, 90),
                0, 0);
            QImage actual = layer.copy();
            DrawDropShadow(layer, c.photo, c.rect, 15, 0x080808, actual);
            EXPECT_EQ(ToRows(actual), ToRows(expected)) << seed << " " << c.rect.x1;
        }
    }
}

TEST(Blend, NonWhiteCopyNeverCopiesWhiteAndClipsAtTheEdges) {
    const QImage src = tavix::test::Sprinkled(9, 7, 5, 2);
    struct Case {
        int x, y;
    };
    // (10, 8) leaves a 2 x 2 overlap and (-4, -3) starts inside the source; the last two miss the
    // picture entirely.
    for (const Case c : std::vector<Case>{{0, 0}, {3, 2}, {-4, -3}, {10, 8}, {-20, 0}, {25, 25}}) {
        QImage dest = SolidPicture(12, 10, 0x336699u);
        CopyNonWhitePixels(dest, src, c.x, c.y);
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int sx = x - c.x;
                const int sy = y - c.y;
                std::uint32_t expected = 0x336699;
                if (sx >= 0 && sy >= 0 && sx < 9 && sy < 7 && At(src, sx, sy) != kWhite) {
                    expected = At(src, sx, sy);
                }
                ASSERT_EQ(At(dest, x, y), expected) << c.x << "," << c.y << " at " << x << "," << y;
            }
        }
    }
    // Another key colour: white is copied then, the key is not.
    QImage dest = SolidPicture(2, 1, 0x000001u);
    CopyNonWhitePixels(dest, tavix::test::FromRows({{0xffffff, 0x123456}}), 0, 0, 0xff123456u);
    EXPECT_EQ(ToRows(dest), (std::vector<std::vector<std::uint32_t>>{{0xffffff, 0x000001}}));
}

} // namespace
