// Items with real transparency in the composition: kept untouched and drawn from angle, mirror
// and opacity; the composite, the stage drawing, the blend, the shadow and the fit over them.

#include "doc/FaceFit.h"
#include "doc/Render.h"
#include "imaging/Alpha.h"
#include "imaging/Jpeg.h"
#include "support/TestFace.h"
#include "support/TestPictures.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::test;

namespace {

const QRect kPhotoPlace(88, 7, 120, 100);
const QRect kLogoPlace(8, 472, 100, 30);

int Index(const Composition& c, const char* prefix) {
    return c.indexOf(CategoryByPrefix(QString::fromLatin1(prefix)));
}

std::uint32_t Premultiply(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// A premultiplied picture of random pixels, every alpha from 0 to 255 among them, each one
// repeated over a block x block square (so a picture reduced by `block` has exact pixels).
QImage Translucent(int w, int h, std::uint64_t seed, int block = 1) {
    Lcg rng(seed);
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int by = 0; by < h; by += block) {
        for (int bx = 0; bx < w; bx += block) {
            const std::uint32_t a = rng.Next() % 4 == 0 ? 255u : rng.Next() % 256;
            const std::uint32_t p =
                Premultiply(a, rng.Next() % 256, rng.Next() % 256, rng.Next() % 256);
            for (int y = by; y < std::min(h, by + block); ++y)
                for (int x = bx; x < std::min(w, bx + block); ++x)
                    reinterpret_cast<std::uint32_t*>(img.scanLine(y))[x] = p;
        }
    }
    return img;
}

// Transparent around, `colour` at `alpha` inside `core`.
QImage Spot(int w, int h, const QRect& core, QRgb colour, int alpha = 255) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    const std::uint32_t p =
        Premultiply(static_cast<std::uint32_t>(alpha), qRed(colour), qGreen(colour), qBlue(colour));
    for (int y = core.top(); y <= core.bottom(); ++y)
        for (int x = core.left(); x <= core.right(); ++x)
            reinterpret_cast<std::uint32_t*>(img.scanLine(y))[x] = p;
    return img;
}

// A photo filling its place one to one, no white pixel in it.
Composition WithPhoto(const QImage& photo = Sprinkled(120, 100, 7, 1)) {
    Composition c = Composition::Standard(kPhotoPlace, kLogoPlace);
    c.choose(c.photoIndex(), photo, {LayerSource::Kind::Folder, "anna.bmp"}, {}, kPhotoPlace);
    return c;
}

void Choose(Composition& c, const char* prefix, const QImage& picture, const QRect& place) {
    c.choose(Index(c, prefix), picture, {LayerSource::Kind::Folder, "item.png"},
             QStringLiteral("item.png"), place);
}

int Channel(QRgb p, int shift) {
    return static_cast<int>((p >> shift) & 0xffu);
}

// Every colour channel of `got` within `tolerance` of `want`'s, the pictures of one size.
::testing::AssertionResult Close(const QImage& got, const QImage& want, int tolerance = 1) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "sizes differ";
    int off = 0;
    int worst = 0;
    QPoint where;
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            const QRgb a = got.pixel(x, y);
            const QRgb b = want.pixel(x, y);
            int d = 0;
            for (int shift : {0, 8, 16})
                d = std::max(d, std::abs(Channel(a, shift) - Channel(b, shift)));
            if (d > tolerance) {
                ++off;
                if (d > worst) {
                    worst = d;
                    where = QPoint(x, y);
                }
            }
        }
    }
    if (off == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << off << " pixels off, by up to " << worst << " at " << where.x() << "," << where.y()
           << ": " << std::hex << (got.pixel(where) & 0xffffffu) << " instead of "
           << (want.pixel(where) & 0xffffffu);
}

::testing::AssertionResult Near(QRgb got, QRgb want) {
    QImage a(1, 1, QImage::Format_RGB32);
    a.setPixel(0, 0, got);
    QImage b(1, 1, QImage::Format_RGB32);
    b.setPixel(0, 0, want);
    return Close(a, b);
}

// Premultiplied `layer` at `opacity` over the opaque `below`, per channel, unrounded.
QRgb OverReference(std::uint32_t layer, QRgb below, int opacity) {
    const double o = opacity / 255.0;
    const double keep = 1.0 - ((layer >> 24) & 0xffu) * o / 255.0;
    QRgb out = 0xff000000u;
    for (int shift : {0, 8, 16}) {
        const double v = ((layer >> shift) & 0xffu) * o + Channel(below, shift) * keep;
        out |= static_cast<QRgb>(std::lround(v)) << shift;
    }
    return out;
}

} // namespace

// The composite of a transparent item over a photo against the premultiplied "over" of the item
// turned by right angles (which move whole pixels) and reduced by exact blocks.
TEST(Transparency, TheCompositeIsTheItemOverThePhoto) {
    struct Case {
        const char* name;
        int turns; // quarter turns clockwise before the mirror
        bool mirror;
    };
    const Case cases[] = {
        {"as chosen", 0, false},
        {"a quarter turn, then mirrored", 1, true},
        {"half round", 2, false},
        {"mirrored", 0, true},
    };
    const QImage photo = Sprinkled(120, 100, 7, 1);
    // Twice the display size: shown at scale 1 every 2 x 2 block is one pixel, at 2 one to one.
    const QImage item = Translucent(48, 32, 5, 2);
    const QRect unturned(120, 40, 24, 16);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Composition c = WithPhoto(photo);
        const int hair = Index(c, "HS");
        Choose(c, "HS", item, unturned);
        ASSERT_TRUE(c.layer(hair).transparent);
        for (int i = 0; i < test.turns; ++i)
            c.turn(hair, 90);
        if (test.mirror)
            c.mirror(hair);

        // The item as it must look: mirrored last on screen is the mirrored picture turned
        // the other way.
        QImage look = item;
        if (test.mirror)
            look = look.mirrored(true, false);
        look = look.transformed(
            QTransform().rotate(test.mirror ? -90.0 * test.turns : 90.0 * test.turns));
        const int bw = look.width() / 2;
        const int bh = look.height() / 2;
        const QRect box(unturned.x() + (unturned.width() - bw) / 2,
                        unturned.y() + (unturned.height() - bh) / 2, bw, bh);
        EXPECT_EQ(c.layer(hair).place, box);

        for (int scale = 1; scale <= 2; ++scale) {
            SCOPED_TRACE(scale);
            QImage want(kPhotoPlace.width() * scale, kPhotoPlace.height() * scale,
                        QImage::Format_RGB32);
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x)
                    want.setPixel(x, y, photo.pixel(x / scale, y / scale));
            const QPoint at = (box.topLeft() - kPhotoPlace.topLeft()) * scale;
            for (int y = 0; y < box.height() * scale; ++y) {
                for (int x = 0; x < box.width() * scale; ++x) {
                    const auto p = reinterpret_cast<const std::uint32_t*>(
                        look.constScanLine(y * 2 / scale))[x * 2 / scale];
                    want.setPixel(at.x() + x, at.y() + y,
                                  OverReference(p, want.pixel(at.x() + x, at.y() + y), 255));
                }
            }
            EXPECT_TRUE(Close(RenderComposite(c, scale), want));
        }
        // The saved JPEG is made band by band: the same composite.
        EXPECT_EQ(RenderCompositeJpeg(c, 2, 95), BitmapToJpeg(RenderComposite(c, 2), 95));
    }
}

// Turns change the angle only: the picture is never baked, the history holds it once, and any
// number of turns loses nothing.
TEST(Transparency, TurnsKeepThePictureAndTheFlipNegatesTheAngle) {
    Composition c = WithPhoto();
    const int hair = Index(c, "HS");
    const QImage item = Translucent(30, 20, 3);
    Choose(c, "HS", item, QRect(110, 30, 60, 40));
    const Composition untouched = c;
    const qint64 picture = c.layer(hair).chosen.cacheKey();
    for (int i = 0; i < 36; ++i) {
        c.turn(hair, 10);
        EXPECT_EQ(c.layer(hair).chosen.cacheKey(), picture);
        EXPECT_EQ(c.layer(hair).shown.cacheKey(), picture);
        EXPECT_EQ(c.pictures().size(), 2); // the photo and the item, no turned copy
    }
    EXPECT_EQ(c.layer(hair).angle, 0);
    EXPECT_EQ(c.layer(hair).place, untouched.layer(hair).place);
    for (int scale = 1; scale <= 2; ++scale)
        EXPECT_TRUE(Close(RenderComposite(c, scale), RenderComposite(untouched, scale)));

    // Turned, then flipped: the mirrored picture turned the other way.
    c.turn(hair, 30);
    c.mirror(hair);
    EXPECT_EQ(c.layer(hair).angle, -30);
    EXPECT_TRUE(c.layer(hair).mirrored);
    Composition mirrored = untouched;
    Choose(mirrored, "HS", item.mirrored(true, false), QRect(110, 30, 60, 40));
    mirrored.turn(hair, -30);
    EXPECT_EQ(c.layer(hair).place, mirrored.layer(hair).place);
    // Along the turned edges the two sample the picture from opposite sides, each rounding its
    // own way: one more step of difference there.
    for (int scale = 1; scale <= 2; ++scale)
        EXPECT_TRUE(Close(RenderComposite(c, scale), RenderComposite(mirrored, scale), 2));
    c.mirror(hair);
    EXPECT_EQ(c.layer(hair).angle, 30);
    EXPECT_FALSE(c.layer(hair).mirrored);
}

// The box hit testing and dragging go by holds every drawn pixel and no more; a drag moves the
// rectangle, a zoom scales it about the box's centre.
TEST(Transparency, TheBoxOfATurnHoldsTheDrawingAndFollowsZoomAndDrag) {
    Composition c = WithPhoto();
    const int hair = Index(c, "HS");
    Choose(c, "HS", Spot(40, 20, QRect(0, 0, 40, 20), qRgb(200, 30, 30), 200),
           QRect(300, 200, 80, 40));
    c.turn(hair, 30);
    const QRect box = c.layer(hair).place;
    // 80 x 40 turned by 30 degrees: 80 cos + 40 sin by 80 sin + 40 cos, rounded out.
    EXPECT_NEAR(box.width(), 80 * std::cos(M_PI / 6) + 40 * 0.5, 2.0);
    EXPECT_NEAR(box.height(), 80 * 0.5 + 40 * std::cos(M_PI / 6), 2.0);

    QImage stage(700, 600, QImage::Format_ARGB32_Premultiplied);
    stage.fill(0);
    DrawStageLayer(stage, c, hair);
    QRect drawn;
    for (int y = 0; y < stage.height(); ++y)
        for (int x = 0; x < stage.width(); ++x)
            if (qAlpha(stage.pixel(x, y)) != 0)
                drawn |= QRect(x, y, 1, 1);
    // Corners that only graze a pixel may round to nothing there.
    EXPECT_TRUE(box.contains(drawn));
    EXPECT_GE(drawn.width(), box.width() - 2);
    EXPECT_GE(drawn.height(), box.height() - 2);

    c.moveBy(hair, {7, -5});
    EXPECT_EQ(c.layer(hair).place, box.translated(7, -5));
    EXPECT_EQ(c.layer(hair).unturned, QRect(307, 195, 80, 40));

    // Zoomed in by half as the zoom tool does it: the box grows, the rectangle with it.
    const QRect before = c.layer(hair).place;
    const QRect zoomed(before.x() - before.width() / 4, before.y() - before.height() / 4,
                       before.width() * 3 / 2, before.height() * 3 / 2);
    c.setPlace(hair, zoomed);
    const CompositionLayer& l = c.layer(hair);
    EXPECT_EQ(l.angle, 30);
    EXPECT_NEAR(l.unturned.width(), 120, 2);
    EXPECT_NEAR(l.unturned.height(), 60, 2);
    EXPECT_NEAR(l.place.center().x(), zoomed.center().x(), 1);
    EXPECT_NEAR(l.place.center().y(), zoomed.center().y(), 1);
    EXPECT_NEAR(l.place.width(), zoomed.width(), 2);
    EXPECT_NEAR(l.place.height(), zoomed.height(), 2);
}

// The glasses blend of a transparent layer lowers its opacity: whatever lies below shows through,
// live, and its soft edges stay dark over dark (a picture flattened onto white would light them).
TEST(Transparency, BlendedGlassesAreSeeThroughWithoutALightRim) {
    const QRgb glass = qRgb(60, 40, 30);
    const QRgb photoColour = qRgb(20, 20, 30);
    const QRgb spareColour = qRgb(150, 20, 20);
    // Soft edges: the alpha falls off over four pixels around the solid middle.
    QImage glasses(40, 20, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int edge = std::min({x, y, 39 - x, 19 - y});
            const int a = std::min(255, edge * 64);
            reinterpret_cast<std::uint32_t*>(glasses.scanLine(y))[x] = Premultiply(
                static_cast<std::uint32_t>(a), qRed(glass), qGreen(glass), qBlue(glass));
        }
    }
    Composition c = WithPhoto(SolidPicture(120, 100, photoColour));
    const int gl = Index(c, "GL");
    const int spare = Index(c, "SP");
    // The glasses' left half over the photo, the right half over a spare item below them.
    Choose(c, "GL", glasses, QRect(100, 30, 40, 20));
    c.choose(spare, SolidPicture(20, 30, spareColour), {}, {}, QRect(120, 25, 20, 30));
    c.turn(gl, 10);
    c.blend(gl, kGlassesBlendOpacity);
    EXPECT_TRUE(c.layer(gl).blended);
    EXPECT_EQ(c.layer(gl).opacity, kGlassesBlendOpacity);
    EXPECT_FALSE(c.layer(gl).unblended);
    EXPECT_EQ(c.pictures().size(), 3);

    const QImage composite = RenderComposite(c, 1);
    const auto at = [&](int x, int y) { return composite.pixel(x - 88, y - 7); };
    const std::uint32_t middle =
        reinterpret_cast<const std::uint32_t*>(glasses.constScanLine(10))[20];
    for (const auto& [x, below] : {std::pair{110, photoColour}, std::pair{130, spareColour}}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(Near(at(x, 40), OverReference(middle, below, kGlassesBlendOpacity)));
    }
    // Nowhere lighter than the lighter of the glass and what lies under it.
    for (int y = 20; y < 60; ++y) {
        for (int x = 95; x < 145; ++x) {
            const QRgb p = at(x, y);
            const bool overSpare = x >= 120 && x < 140 && y >= 25 && y < 55;
            const QRgb below = overSpare ? spareColour : photoColour;
            for (int shift : {0, 8, 16})
                ASSERT_LE(Channel(p, shift),
                          std::max(Channel(glass, shift), Channel(below, shift)) + 1)
                    << x << "," << y;
        }
    }
    // Live: what is below changes, the glasses show the change.
    c.setVisible(spare, false);
    EXPECT_TRUE(Near(RenderComposite(c, 1).pixel(130 - 88, 40 - 7),
                     OverReference(middle, photoColour, kGlassesBlendOpacity)));

    c.unblend(gl);
    EXPECT_FALSE(c.layer(gl).blended);
    EXPECT_EQ(c.layer(gl).opacity, 255);
    EXPECT_TRUE(Near(RenderComposite(c, 1).pixel(130 - 88, 40 - 7), glass));
}

// The shadow under a transparent necklace comes from its alpha: each step one picture pixel
// further to the lower right and kShadowFade lighter, over kShadowCount steps.
TEST(Transparency, TheNecklaceShadowFollowsTheAlphaToTheLowerRight) {
    struct Case {
        int alpha;
        int scale;
    };
    const Case cases[] = {{255, 1}, {128, 1}, {255, 2}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << test.alpha << " scale " << test.scale);
        Composition c = WithPhoto(SolidPicture(120, 100, Qt::white));
        const int necklace = Index(c, "NL");
        ASSERT_TRUE(CategoryByPrefix("NL").shadow);
        // A 10 x 30 bar in a 40 x 60 picture, shown one to one at (10, 10) of the photo: the
        // bar covers photo columns 15 to 24 and rows 15 to 44.
        Choose(c, "NL", Spot(40, 60, QRect(5, 5, 10, 30), qRgb(0, 0, 200), test.alpha),
               QRect(98, 17, 40, 60));
        ASSERT_TRUE(c.layer(necklace).transparent);
        const QImage composite = RenderComposite(c, test.scale);
        // Along a row every step's shifted bar crosses, right of the bar: d target pixels out.
        const int row = 35 * test.scale;
        const int right = 25 * test.scale; // the first pixel right of the bar
        for (int d = 1; d <= kShadowCount * test.scale + (test.scale == 1 ? 1 : 0); ++d) {
            // Enlarged, the bar's edge is a blend of two pixels: only whole steps are exact.
            if (test.scale > 1 && (d % test.scale == 0 || d == 1))
                continue;
            const int k = (d + test.scale - 1) / test.scale; // the nearest step reaching it
            const int weight = k > kShadowCount
                                   ? 0
                                   : static_cast<int>(std::lround((255.0 - kShadowFade * (k - 1)) *
                                                                  kShadowStrength / 255.0));
            const int shade = weight * test.alpha / 255;
            EXPECT_NEAR(qRed(composite.pixel(right + d - 1, row)), 255 - shade, 1) << d;
        }
        EXPECT_EQ(composite.pixel(right + (kShadowCount + 1) * test.scale, row) & 0xffffffu,
                  0xffffffu);
        // Nothing to the upper left.
        const int before = 15 * test.scale - test.scale; // clear of the bar's own soft edge
        EXPECT_EQ(composite.pixel(before, row) & 0xffffffu, 0xffffffu);
        EXPECT_EQ(composite.pixel(20 * test.scale, before) & 0xffffffu, 0xffffffu);
    }
}

// The stage draws a layer as the save at scale 1 does: the same drawing, whatever the turn,
// mirror, opacity and shadow.
TEST(Transparency, TheStageDrawsWhatTheSaveWrites) {
    const QImage photo = Sprinkled(120, 100, 11, 1);
    Composition c = WithPhoto(photo);
    const int necklace = Index(c, "NL");
    const int glasses = Index(c, "GL");
    Choose(c, "NL", Translucent(70, 50, 12), QRect(100, 40, 45, 33));
    c.turn(necklace, 25);
    c.mirror(necklace);
    Choose(c, "GL", Translucent(30, 12, 13), QRect(150, 20, 60, 24));
    c.turn(glasses, -7.5);
    c.blend(glasses, kGlassesBlendOpacity);
    c.choose(Index(c, "HS"), Sprinkled(40, 30, 14), {}, {}, QRect(90, 60, 80, 60)); // keyed

    QImage stage(700, 600, QImage::Format_RGB32);
    stage.fill(Qt::white);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            stage.setPixel(kPhotoPlace.x() + x, kPhotoPlace.y() + y, photo.pixel(x, y));
    for (const Category* category : CategoriesBySaveOrder())
        DrawStageLayer(stage, c, c.indexOf(*category));
    EXPECT_TRUE(Close(stage.copy(kPhotoPlace), RenderComposite(c, 1)));
}

// Only an item whose picture has an alpha below 255 somewhere is transparent; everything else
// is keyed as before, the photo too.
TEST(Transparency, OnlyItemsWithAlphaBelowOpaqueAreTransparent) {
    QImage opaqueArgb = Translucent(20, 10, 4);
    opaqueArgb.fill(qRgba(10, 20, 30, 255));
    QImage oneBelow = opaqueArgb;
    reinterpret_cast<std::uint32_t*>(oneBelow.scanLine(9))[19] = Premultiply(254, 10, 20, 30);
    struct Case {
        const char* name;
        QImage picture;
        bool photo;
        bool transparent;
    };
    const Case cases[] = {
        {"keyed RGB32", Sprinkled(20, 10, 4), false, false},
        {"alpha channel, all opaque", opaqueArgb, false, false},
        {"one pixel below opaque", oneBelow, false, true},
        {"not premultiplied", oneBelow.convertToFormat(QImage::Format_ARGB32), false, true},
        {"a photo with transparency", oneBelow, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Composition c = WithPhoto();
        const int index = test.photo ? c.photoIndex() : Index(c, "HS");
        c.choose(index, test.picture, {}, {}, QRect(100, 20, 40, 20));
        const CompositionLayer& l = c.layer(index);
        EXPECT_EQ(l.transparent, test.transparent);
        if (test.transparent) {
            EXPECT_EQ(l.chosen.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(l.shown.cacheKey(), l.chosen.cacheKey());
        } else {
            EXPECT_EQ(l.shown.cacheKey(), test.picture.cacheKey());
            // The photo keeps no chosen picture beside the one shown.
            EXPECT_EQ(l.chosen.cacheKey(),
                      test.photo ? QImage().cacheKey() : test.picture.cacheKey());
        }
        // A turn bakes a keyed picture and leaves a transparent one as it is.
        c.turn(index, 15);
        EXPECT_EQ(c.layer(index).shown.cacheKey() == l.chosen.cacheKey(), test.transparent);
    }
}

// The fit puts a transparent item where it puts the same item keyed (flattened onto white), as
// its unturned rectangle and angle, its picture kept.
TEST(Transparency, TheFitPlacesATransparentItemAsItsKeyedLook) {
    QImage glasses = Spot(60, 24, QRect(6, 6, 48, 10), qRgb(30, 30, 60));
    for (int x = 6; x < 54; x += 4) // a ragged edge: the extent is measured, not the picture
        reinterpret_cast<std::uint32_t*>(glasses.scanLine(5))[x] = Premultiply(90, 30, 30, 60);
    QTransform t;
    t.translate(130, 150).rotate(-12).translate(-130, -150);
    FaceLandmarks face = FrontalTestFace();
    for (QPointF& p : face.points)
        p = t.map(p);

    Composition transparent = WithPhoto();
    const int gl = Index(transparent, "GL");
    Choose(transparent, "GL", glasses, transparent.layer(gl).place);
    transparent.mirror(gl);
    transparent.blend(gl, kGlassesBlendOpacity);
    Composition keyed = WithPhoto();
    Choose(keyed, "GL", FlattenOntoWhite(glasses.mirrored(true, false)), keyed.layer(gl).place);

    const FaceFit fit = FitToFace(transparent, face, {});
    const FaceFit want = FitToFace(keyed, face, {});
    ASSERT_EQ(fit.layers.size(), 1u);
    ASSERT_EQ(want.layers.size(), 1u);
    EXPECT_EQ(fit.layers[0].placement, want.layers[0].placement);
    ASSERT_NE(fit.layers[0].placement.angle, 0);

    const qint64 picture = transparent.layer(gl).chosen.cacheKey();
    ApplyFaceFit(transparent, fit);
    const CompositionLayer& l = transparent.layer(gl);
    const LayerGeometry& g = fit.layers[0].placement.geometry;
    EXPECT_EQ(l.unturned, QRect(g.left, g.top, g.width, g.height));
    EXPECT_EQ(l.angle, fit.layers[0].placement.angle);
    EXPECT_EQ(l.chosen.cacheKey(), picture);
    EXPECT_TRUE(l.mirrored);
    EXPECT_FALSE(l.blended); // as a fit shows keyed glasses unblended
    EXPECT_EQ(l.opacity, 255);
    EXPECT_EQ(l.place, TransparentItemBox(TransparentItemOf(l, false)));
}
