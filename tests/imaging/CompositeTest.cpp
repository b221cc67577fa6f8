/*
 * Tests how a photo, its layers and a logo are combined into one picture. Small scenes with worked
 * pixel positions pin down order, clipping, shadows and the logo's place. Larger scenes are
 * compared with ReferenceComposite, which pastes whole stretched pictures one after another, and
 * the JPEG route is then held to the encoded result of BuildComposite. Layer positions share the
 * photo's coordinates, so a layer lands at its own corner minus the photo's, times the scale.
 */
#include "imaging/Composite.h"

#include "imaging/Error.h"
#include "imaging/Jpeg.h"
#include "imaging/Pixels.h"
#include "support/TestPictures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace tavix;
using tavix::test::SolidPicture;

namespace {

// A picture whose pixels all differ, with a few white ones, so a wrong sample shows.
QImage Pattern(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    // White falls on every fifth diagonal, where the copying functions must leave the target
    // alone. Blue stays at 40 elsewhere, so no coloured pixel can turn white by chance.
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = (x + y) % 5 == 0 ? qRgb(255, 255, 255) : qRgb(x * 7 % 256, y * 11 % 256, 40);
    }
    return img;
}

// The top byte of an RGB32 pixel carries no meaning, so it is set to opaque here to compare equal
// with qRgb values. The position must lie inside a 32-bit picture; nothing checks it.
QRgb At(const QImage& img, int x, int y) {
    return reinterpret_cast<const QRgb*>(img.constScanLine(y))[x] | 0xff000000u;
}

TEST(Composite, StretchedCopyMatchesStretchThenCopy) {
    struct Case {
        int srcW, srcH, x, y, w, h;
    };
    // Enlarged, reduced, odd ratios, clipped on every side, entirely outside.
    const std::vector<Case> cases = {
        {7, 5, 3, 2, 21, 15},    {7, 5, 0, 0, 3, 2},    {13, 9, -6, -4, 31, 17},
        {13, 9, 30, 20, 25, 25}, {5, 5, -50, 0, 40, 8}, {9, 4, 2, -3, 5, 70},
        {3, 3, 50, 50, 9, 9},    {1, 1, 1, 1, 6, 6},
    };
    // Both targets start as the same dark ground, so a pixel written where the source is white or
    // the copy is clipped shows up. For the 31 by 17 copy at -6, -4, only columns 0 to 24 and rows
    // 0 to 12 of the target can change.
    for (const Case& c : cases) {
        const QImage src = Pattern(c.srcW, c.srcH);
        QImage expected = SolidPicture(40, 30, qRgb(1, 2, 3));
        CopyNonWhitePixels(expected, StretchToSize(src, c.w, c.h), c.x, c.y);
        QImage actual = SolidPicture(40, 30, qRgb(1, 2, 3));
        CopyStretchedNonWhite(actual, src, c.x, c.y, c.w, c.h);
        EXPECT_EQ(actual, expected) << c.srcW << "x" << c.srcH << " at " << c.x << "," << c.y
                                    << " size " << c.w << "x" << c.h;
    }
}

TEST(Composite, SizeIsPhotoDisplayTimesScaleAndPhotoIsStretched) {
    const QImage photo = Pattern(40, 30);
    // With no layers the corner at 88, 7 must not matter; only the size counts, giving 978 by 1012
    // at scale 2.
    const LayerGeometry shown{88, 7, 489, 506};
    for (int scale = 1; scale <= 4; ++scale) {
        const QImage c = BuildComposite(photo, shown, {}, QImage(), 0, 0, scale);
        EXPECT_EQ(c.size(), QSize(489 * scale, 506 * scale));
        EXPECT_EQ(c, StretchToSize(photo, 489 * scale, 506 * scale)) << scale;
    }
}

TEST(Composite, LaterLayersCoverEarlierOnesAndWhiteNeverReachesIt) {
    const QRgb green = qRgb(0, 160, 0);
    const LayerGeometry photo{10, 20, 50, 40};
    // Hair: red with a white hole; headdress: blue square overlapping the hair's right half.
    QImage hair = SolidPicture(20, 20, qRgb(200, 0, 0));
    for (int y = 5; y < 10; ++y)
        for (int x = 5; x < 10; ++x)
            hair.setPixel(x, y, qRgb(255, 255, 255));
    const QImage headdress = SolidPicture(10, 20, qRgb(0, 0, 200));
    // The hair shares the photo's corner, so at scale 2 it covers 0 to 39 both ways and its hole
    // covers 10 to 19. The headdress starts 10 further right and covers columns 20 to 39, which is
    // why column 25 is blue and column 45 is bare photo.
    const std::vector<CompositeLayer> layers = {
        {hair, {10, 20, 20, 20}, false},
        {headdress, {20, 20, 10, 20}, false},
    };
    const QImage c = BuildComposite(SolidPicture(5, 4, green), photo, layers, QImage(), 0, 0, 2);
    ASSERT_EQ(c.size(), QSize(100, 80));
    EXPECT_EQ(At(c, 2, 2), qRgb(200, 0, 0));
    EXPECT_EQ(At(c, 12, 12), green) << "white hair pixels let the photo through";
    EXPECT_EQ(At(c, 25, 5), qRgb(0, 0, 200)) << "the later layer covers the earlier";
    EXPECT_EQ(At(c, 45, 5), green) << "beyond both layers";
}

TEST(Composite, LayersAreClippedAtTheEdgesAndNothingPassedInChanges) {
    const LayerGeometry photo{88, 7, 30, 20};
    const QImage necklace = SolidPicture(10, 10, qRgb(0, 0, 0));
    // QImage shares pixels between plain copies, so a deep copy is taken to keep the comparison
    // independent of the picture that goes into the layer.
    const QImage before = necklace.copy();
    // Partly left of and above the photo.
    const std::vector<CompositeLayer> layers = {{necklace, {83, 2, 10, 10}, true}};
    const QImage c =
        BuildComposite(SolidPicture(30, 20, qRgb(100, 100, 100)), photo, layers, QImage(), 0, 0, 1);
    // The layer starts 5 left of and 5 above the photo, so its 10 pixels cover -5 to 4. Pixel 4, 4
    // is its last corner, and 6, 6 lies beyond it.
    EXPECT_EQ(At(c, 0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(At(c, 4, 4), qRgb(0, 0, 0));
    EXPECT_NE(At(c, 6, 6), qRgb(0, 0, 0));
    EXPECT_EQ(necklace, before);
}

TEST(Composite, ShadowShadesNextToAJewelOverAKnownPhoto) {
    // Photo shown at its own size so the shadow's blend crop is the photo one to one.
    const QRgb photoColour = qRgb(200, 120, 40);
    const QImage photo = SolidPicture(60, 60, photoColour);
    const LayerGeometry shown{0, 0, 60, 60};
    QImage jewel = MakeWhite(30, 30);
    // Jewel pixel 5, 5 in a layer placed at 10, 10 shows at 15, 15, and the shadow runs down and
    // right from there.
    jewel.setPixel(5, 5, qRgb(10, 20, 30));
    const std::vector<CompositeLayer> withShadow = {{jewel, {10, 10, 30, 30}, true}};
    const QImage c = BuildComposite(photo, shown, withShadow, QImage(), 0, 0, 1);
    EXPECT_EQ(At(c, 15, 15), qRgb(10, 20, 30)) << "the jewel itself is untouched";
    // The weights 90 and 165 add up to 255, and the integer division rounds down. At k = 1 the red
    // channel is (0 * 90 + 200 * 165) / 255 = 129; at k = 15 it is (112 * 90 + 200 * 165) / 255 =
    // 168.
    const auto mix = [](int shade, int base) { return (shade * 90 + base * 165) / 255; };
    for (int k = 1; k <= 15; ++k) {
        const int shade = 8 * (k - 1); // black at k = 1 .. 0x70 at k = 15
        EXPECT_EQ(At(c, 15 + k, 15 + k), qRgb(mix(shade, 200), mix(shade, 120), mix(shade, 40)))
            << "k = " << k;
    }
    EXPECT_EQ(At(c, 31, 31), photoColour) << "the run ends after 15 pixels";
    EXPECT_EQ(At(c, 16, 15), photoColour) << "the shadow is diagonal only";

    // Without the flag (any layer but necklace and brooch) there is no shadow.
    const std::vector<CompositeLayer> plain = {{jewel, {10, 10, 30, 30}, false}};
    EXPECT_EQ(At(BuildComposite(photo, shown, plain, QImage(), 0, 0, 1), 16, 16), photoColour);
}

TEST(Composite, ShadowIsDrawnInPictureCoordinatesThenScaled) {
    const QImage photo = SolidPicture(20, 20, qRgb(255, 255, 255));
    QImage jewel = MakeWhite(10, 10);
    jewel.setPixel(0, 0, qRgb(0, 0, 255));
    const std::vector<CompositeLayer> layers = {{jewel, {0, 0, 10, 10}, true}};
    // One shadow step is one pixel of the layer picture, so at scale 2 it fills a 2 by 2 block: k
    // = 1 takes 2 to 3 and k = 2 takes 4 to 5. A shadow drawn after the stretch would change shade
    // between 2, 2 and 3, 3.
    const QImage c = BuildComposite(photo, {0, 0, 20, 20}, layers, QImage(), 0, 0, 2);
    // k = 1 is black at alpha 90 over white: 165 per channel, two by two composite pixels.
    EXPECT_EQ(At(c, 2, 2), qRgb(165, 165, 165));
    EXPECT_EQ(At(c, 3, 3), qRgb(165, 165, 165));
    const int k2 = (8 * 90 + 255 * 165) / 255; // k = 2: shade 8
    EXPECT_EQ(At(c, 4, 4), qRgb(k2, k2, k2));
}

TEST(Composite, LogoKeepsItsSizeFiveTimesScaleFromLeftAndBottom) {
    const QImage logo = SolidPicture(100, 30, qRgb(0, 0, 128));
    const LayerGeometry shown{88, 7, 489, 506};
    const QImage c =
        BuildComposite(SolidPicture(10, 10, qRgb(250, 250, 0)), shown, {}, logo, 100, 30, 3);
    ASSERT_EQ(c.size(), QSize(1467, 1518));
    // Only the margin grows with the scale: 5 * 3 = 15. The logo stays 100 by 30, so it covers
    // columns 15 to 114 and rows 1473 to 1502, and the checks probe both sides of those borders.
    const int bottom = 1518 - 15; // exclusive
    EXPECT_EQ(At(c, 15, bottom - 30), qRgb(0, 0, 128));
    EXPECT_EQ(At(c, 114, bottom - 1), qRgb(0, 0, 128));
    EXPECT_EQ(At(c, 14, bottom - 1), qRgb(250, 250, 0));
    EXPECT_EQ(At(c, 115, bottom - 1), qRgb(250, 250, 0));
    EXPECT_EQ(At(c, 15, bottom), qRgb(250, 250, 0));
    EXPECT_EQ(At(c, 15, bottom - 31), qRgb(250, 250, 0));
}

TEST(Composite, EmptyLayersAndSizesAreLeftOut) {
    const QImage photo = SolidPicture(4, 4, qRgb(9, 9, 9));
    const std::vector<CompositeLayer> layers = {
        {QImage(), {0, 0, 4, 4}, true},
        {SolidPicture(4, 4, qRgb(1, 1, 1)), {0, 0, 0, 4}, false},
    };
    // A null layer picture, a layer of zero width and a null logo with a nonzero size must each
    // leave the photo unchanged.
    EXPECT_EQ(BuildComposite(photo, {0, 0, 4, 4}, layers, QImage(), 5, 5, 1), photo);
    EXPECT_TRUE(BuildComposite(photo, {0, 0, 0, 4}, {}, QImage(), 0, 0, 2).isNull());
}

// The limit applies to the result, not the inputs: a 2 by 2 photo shown at 30000 and scaled by 4
// would be 120000 pixels on a side.
TEST(Composite, OversizedCompositeIsRefused) {
    EXPECT_THROW(
        BuildComposite(SolidPicture(2, 2, Qt::black), {0, 0, 30000, 30000}, {}, QImage(), 0, 0, 4),
        ImageError);
}

TEST(Composite, HugeZoomedLayerCostsOnlyItsVisiblePart) {
    // A layer zoomed far beyond any picture limit still composites its visible corner.
    const std::vector<CompositeLayer> layers = {
        {SolidPicture(2, 2, qRgb(5, 6, 7)), {0, 0, 200000, 200000}, false}};
    const QImage c =
        BuildComposite(SolidPicture(2, 2, Qt::black), {0, 0, 50, 50}, layers, QImage(), 0, 0, 4);
    // The stretched layer would be 800000 pixels on a side, far too large to build whole, while
    // the composite is 200 by 200. This is its last pixel.
    EXPECT_EQ(At(c, 199, 199), qRgb(5, 6, 7));
}

// The composite built the long way: a white picture, the photo stretched and pasted, then each
// layer (shadowed on a copy first) and the logo stretched to full size and pasted.
QImage ReferenceComposite(const QImage& photoPicture, const LayerGeometry& photo,
                          const std::vector<CompositeLayer>& layers, const QImage& logo,
                          int logoWidth, int logoHeight, int scale) {
    const int w = photo.width * scale;
    const int h = photo.height * scale;
    // CopyNonWhitePixels skips white, so the ground must already be white for white photo pixels,
    // or a missing photo, to come out white.
    QImage c = MakeWhite(w, h);
    if (!photoPicture.isNull())
        CopyNonWhitePixels(c, StretchToSize(photoPicture, w, h), 0, 0);
    for (const CompositeLayer& l : layers) {
        // The shadow is drawn into this copy, so the scene's own layer stays unchanged for the
        // next scale and for BuildComposite.
        QImage picture = l.picture.copy();
        if (l.dropShadow)
            DrawDropShadow(l.picture, l.geometry, photoPicture, photo, 15, 0x080808, picture);
        CopyNonWhitePixels(
            c, StretchToSize(picture, l.geometry.width * scale, l.geometry.height * scale),
            (l.geometry.left - photo.left) * scale, (l.geometry.top - photo.top) * scale);
    }
    // The logo's top is the composite's height less the scaled margin and the unscaled logo
    // height. For a height of 37 at scale 2 with a logo 5 high, that is 74 - 10 - 5 = 59.
    if (!logo.isNull())
        CopyNonWhitePixels(c, StretchToSize(logo, logoWidth, logoHeight), 5 * scale,
                           (photo.height - 5) * scale - logoHeight);
    return c;
}

// Scenes whose composites run over several bands of rows, with enlarged, reduced and clipped
// layers, shadows and a logo.
struct Scene {
    const char* name;
    QImage photo;
    LayerGeometry shown;
    std::vector<CompositeLayer> layers;
    QImage logo;
};

// An item on a white margin, with white rows above and below it.
QImage Framed(int w, int h, std::uint64_t seed) {
    // For 30 by 24 the item fills columns 10 to 24 and rows 8 to 15, leaving eight wholly white
    // rows above and below.
    QImage item = MakeWhite(w, h);
    CopyNonWhitePixels(item, tavix::test::Sprinkled(w / 2, h / 3, seed, 1), w / 3, h / 3);
    return item;
}

std::vector<Scene> Scenes() {
    using tavix::test::Sprinkled;
    // The photo spans 20 to 63 across and 10 to 47 down; the layers below are placed against these
    // edges to be clipped or missed.
    const LayerGeometry shown{20, 10, 43, 37};
    return {
        {"photo only", Pattern(61, 50), shown, {}, QImage()},
        {"no photo picture",
         QImage(),
         shown,
         {{Sprinkled(30, 20, 5, 2), {25, 12, 20, 15}, false}},
         Pattern(12, 4)},
        {"full look",
         Sprinkled(90, 70, 1, 1),
         shown,
         {
             {Sprinkled(40, 30, 2, 2), {30, 15, 20, 15}, false}, // enlarged
             {Sprinkled(60, 60, 3, 2), {10, 5, 30, 30}, true},   // clipped top left, shadowed
             {Sprinkled(17, 13, 4, 3), {50, 35, 20, 19}, true},  // clipped bottom right
             {Sprinkled(80, 10, 6, 2), {22, 30, 41, 3}, false},  // reduced
             {Sprinkled(9, 9, 7, 1), {200, 200, 9, 9}, false},   // outside
             {Framed(30, 24, 8), {24, 14, 45, 36}, true},        // white margins and rows
             {MakeWhite(10, 10), {30, 20, 10, 10}, false},       // white only
         },
         Pattern(14, 6)},
    };
}

TEST(Composite, MatchesTheLayerByLayerPasting) {
    for (const Scene& s : Scenes()) {
        for (int scale = 1; scale <= 4; ++scale) {
            const QImage expected =
                ReferenceComposite(s.photo, s.shown, s.layers, s.logo, 13, 5, scale);
            const QImage actual = BuildComposite(s.photo, s.shown, s.layers, s.logo, 13, 5, scale);
            EXPECT_EQ(tavix::test::ToRows(actual), tavix::test::ToRows(expected))
                << s.name << " at scale " << scale;
        }
    }
}

TEST(Composite, ItsJpegIsTheEncodedCompositeByteForByte) {
    for (const Scene& s : Scenes()) {
        for (int scale = 1; scale <= 4; ++scale) {
            const QByteArray expected =
                BitmapToJpeg(BuildComposite(s.photo, s.shown, s.layers, s.logo, 13, 5, scale), 100);
            EXPECT_EQ(CompositeToJpeg(s.photo, s.shown, s.layers, s.logo, 13, 5, scale, 100),
                      expected)
                << s.name << " at scale " << scale;
        }
    }
    // A composite without area is an error here, whereas BuildComposite returns a null picture for
    // it.
    EXPECT_THROW(CompositeToJpeg(SolidPicture(2, 2, Qt::black), {0, 0, 30000, 30000}, {}, QImage(),
                                 0, 0, 4, 100),
                 ImageError);
    EXPECT_THROW(
        CompositeToJpeg(SolidPicture(2, 2, Qt::black), {0, 0, 0, 4}, {}, QImage(), 0, 0, 2, 100),
        ImageError);
}

} // namespace
