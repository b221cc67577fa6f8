// The composition as data: its standard layers from the category table, value copies that share
// their pictures, and each operation with what it tells a listener.

#include "doc/Composition.h"

#include "imaging/Error.h"
#include "imaging/Pixels.h"
#include "imaging/Rotate.h"
#include "support/TestPictures.h"

#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

using namespace tavix;
using namespace tavix::test;

namespace {

const QRect kPhotoPlace(88, 7, 489, 506);
const QRect kLogoPlace(8, 472, 100, 30);

struct Recorder : CompositionListener {
    std::vector<std::pair<int, unsigned>> heard;
    void compositionChanged(int layer, unsigned changes) override {
        heard.emplace_back(layer, changes);
    }
};

// A standard composition with a photo and one item on the hair and glasses layers.
Composition Dressed() {
    Composition c = Composition::Standard(kPhotoPlace, kLogoPlace);
    c.choose(c.photoIndex(), Sprinkled(120, 150, 1, 1), {LayerSource::Kind::Folder, "anna.jpg"}, {},
             kPhotoPlace);
    c.choose(c.indexOf(CategoryByPrefix("HS")), Sprinkled(60, 50, 2),
             {LayerSource::Kind::Package, "HS3"}, QStringLiteral("HS3_1"),
             QRect(100, 40, 300, 250));
    c.choose(c.indexOf(CategoryByPrefix("GL")), Sprinkled(50, 16, 3),
             {LayerSource::Kind::Package, "GL1"}, QStringLiteral("GL1_1"),
             QRect(150, 150, 200, 64));
    return c;
}

} // namespace

TEST(Composition, StandardLayersFollowTheCategoryTable) {
    const Composition c = Composition::Standard(kPhotoPlace, kLogoPlace);
    ASSERT_EQ(c.photoIndex(), 0);
    EXPECT_EQ(c.layer(0).place, kPhotoPlace);
    ASSERT_GE(c.logoIndex(), 0);
    EXPECT_EQ(c.layer(c.logoIndex()).place, kLogoPlace);
    EXPECT_FALSE(c.layer(c.logoIndex()).visible);

    int items = 0;
    int lastStack = -1;
    for (int i = 0; i < c.size(); ++i) {
        const CompositionLayer& l = c.layer(i);
        EXPECT_TRUE(l.shown.isNull() && l.chosen.isNull());
        if (l.kind == LayerKind::Logo) {
            // Between the categories stacked below it and those above.
            EXPECT_LE(lastStack, kLogoStack);
            if (i + 1 < c.size()) {
                EXPECT_GT(c.layer(i + 1).category->stack, kLogoStack);
            }
        }
        if (l.kind == LayerKind::Twin) {
            ASSERT_LT(i + 1, c.size());
            EXPECT_EQ(c.layer(i + 1).kind, LayerKind::Item);
            EXPECT_EQ(c.layer(i + 1).category, l.category);
            EXPECT_EQ(l.place, l.category->twinPlace);
            EXPECT_EQ(c.twinIndexOf(*l.category), i);
        }
        if (l.kind == LayerKind::Item) {
            ++items;
            EXPECT_GT(l.category->stack, lastStack);
            lastStack = l.category->stack;
            EXPECT_EQ(l.place, l.category->layerPlace);
            EXPECT_EQ(c.indexOf(*l.category), i);
        }
    }
    EXPECT_EQ(items, static_cast<int>(Categories().size()));
    EXPECT_EQ(c.twinIndexOf(CategoryByPrefix("HS")), -1);
}

// A copy is a value: it shares the pictures, goes its own way after an edit, and leaves the
// original's listener behind.
TEST(Composition, CopiesShareThePicturesAndNotTheListener) {
    Composition live = Dressed();
    Recorder recorder;
    live.setListener(&recorder);
    Composition copy = live;
    const int hair = live.indexOf(CategoryByPrefix("HS"));
    EXPECT_TRUE(copy.sameAs(live));
    EXPECT_EQ(copy.layer(hair).shown.cacheKey(), live.layer(hair).shown.cacheKey());

    copy.mirror(hair);
    copy.moveBy(hair, QPoint(5, 0));
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_FALSE(copy.sameAs(live));
    EXPECT_EQ(live.layer(hair).place, QRect(100, 40, 300, 250));
    EXPECT_FALSE(live.layer(hair).mirrored);

    live.assign(copy);
    EXPECT_TRUE(live.sameAs(copy));
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0], std::make_pair(-1, static_cast<unsigned>(kEverythingChanged)));

    // The same pixels in another picture are another picture: a step that replaced a picture
    // is a change even when it looks the same.
    Composition redrawn = live;
    redrawn.setShown(hair, live.layer(hair).shown.copy(), live.layer(hair).place);
    EXPECT_FALSE(redrawn.sameAs(live));
}

// Each operation changes what it says and tells the listener which layer and what; an operation
// that changes nothing, or names no layer, says nothing.
TEST(Composition, OperationsAnnounceWhatTheyChange) {
    using Op = std::function<void(Composition&, int)>;
    struct Case {
        const char* name;
        Op op;
        unsigned changes; // 0: nothing changes
    };
    const std::vector<Case> cases{
        {"choose",
         [](Composition& c, int i) {
             c.choose(i, Sprinkled(9, 9, 7), {LayerSource::Kind::Camera, "c.jpg"}, {},
                      QRect(1, 2, 9, 9));
         },
         kPictureChanged | kPlaceChanged | kSourceChanged},
        {"place", [](Composition& c, int i) { c.setPlace(i, QRect(1, 2, 3, 4)); }, kPlaceChanged},
        {"same place", [](Composition& c, int i) { c.setPlace(i, QRect(150, 150, 200, 64)); }, 0},
        {"move", [](Composition& c, int i) { c.moveBy(i, QPoint(-2, 3)); }, kPlaceChanged},
        {"hide", [](Composition& c, int i) { c.setVisible(i, false); }, kVisibilityChanged},
        {"show shown", [](Composition& c, int i) { c.setVisible(i, true); }, 0},
        {"mirror", [](Composition& c, int i) { c.mirror(i); }, kPictureChanged},
        {"turn", [](Composition& c, int i) { c.turn(i, 12); }, kPictureChanged | kPlaceChanged},
        {"turn by 0", [](Composition& c, int i) { c.turn(i, 0); }, 0},
        {"blend", [](Composition& c, int i) { c.blend(i, 220); }, kPictureChanged},
        {"unblend unblended", [](Composition& c, int i) { c.unblend(i); }, 0},
        {"keep unblended", [](Composition& c, int i) { c.keepUnblended(i); }, kPictureChanged},
    };
    // The same for glasses with transparency, which keep their picture and draw it turned,
    // mirrored or see-through.
    const auto dressed = [](bool transparent) {
        Composition c = Dressed();
        if (transparent) {
            QImage glass(50, 16, QImage::Format_ARGB32_Premultiplied);
            glass.fill(qRgba(20, 30, 40, 128));
            c.choose(c.indexOf(CategoryByPrefix("GL")), glass, {LayerSource::Kind::Folder, "g.png"},
                     QStringLiteral("g.png"), QRect(150, 150, 200, 64));
        }
        return c;
    };
    for (const Case& k : cases) {
        for (const bool transparent : {false, true}) {
            SCOPED_TRACE(k.name);
            SCOPED_TRACE(transparent ? "transparent" : "keyed");
            for (const int index : {-1, 1000}) {
                Composition c = dressed(transparent);
                const Composition before = c;
                Recorder recorder;
                c.setListener(&recorder);
                k.op(c, index);
                EXPECT_TRUE(c.sameAs(before));
                EXPECT_TRUE(recorder.heard.empty());
            }
            Composition c = dressed(transparent);
            const int glasses = c.indexOf(CategoryByPrefix("GL"));
            ASSERT_EQ(c.layer(glasses).transparent, transparent);
            const Composition before = c;
            Recorder recorder;
            c.setListener(&recorder);
            k.op(c, glasses);
            EXPECT_EQ(c.sameAs(before), k.changes == 0);
            if (k.changes == 0) {
                EXPECT_TRUE(recorder.heard.empty());
            } else {
                ASSERT_EQ(recorder.heard.size(), 1u);
                EXPECT_EQ(recorder.heard[0].first, glasses);
                EXPECT_EQ(recorder.heard[0].second, k.changes);
            }
            for (int i = 0; i < c.size(); ++i) {
                if (i != glasses) {
                    EXPECT_EQ(before.layer(i).shown.cacheKey(), c.layer(i).shown.cacheKey());
                }
            }
        }
    }
}

// A layer grows while its width is at most its picture's (the photo: twice its picture's, at
// least kPhotoGrowthFloor) and never past kLargestLayerSide on either side; a layer narrower than
// kSmallestShrinkable does not shrink; a hidden layer does not zoom at all.
TEST(Composition, ZoomKeepsItsLimits) {
    Composition c = Composition::Standard(kPhotoPlace, kLogoPlace);
    const int hair = c.indexOf(CategoryByPrefix("HS"));
    c.choose(hair, Sprinkled(200, 2, 2), {}, {}, QRect(0, 0, 100, 50));
    c.zoom(hair, +1, 10);
    EXPECT_EQ(c.layer(hair).place, QRect(-6, -3, 110, 55));
    c.zoom(hair, -1, 100);
    EXPECT_EQ(c.layer(hair).place, QRect(-5, -3, 109, 54));

    const auto refused = [&c](int index, const QRect& place, int direction) {
        c.setPlace(index, place);
        c.zoom(index, direction, 10);
        return c.layer(index).place == place;
    };
    EXPECT_FALSE(refused(hair, QRect(0, 0, 200, 50), +1));
    EXPECT_TRUE(refused(hair, QRect(0, 0, 201, 50), +1));
    EXPECT_TRUE(refused(hair, QRect(0, 0, 100, kLargestLayerSide - 10), +1));
    EXPECT_FALSE(refused(hair, QRect(0, 0, 10, 10), -1));
    EXPECT_TRUE(refused(hair, QRect(0, 0, 9, 9), -1));

    const int photo = c.photoIndex();
    c.setPhoto(Sprinkled(100, 80, 1));
    EXPECT_FALSE(refused(photo, QRect(0, 0, kPhotoGrowthFloor, 100), +1));
    EXPECT_TRUE(refused(photo, QRect(0, 0, kPhotoGrowthFloor + 1, 100), +1));

    c.setVisible(hair, false);
    EXPECT_TRUE(refused(hair, QRect(0, 0, 100, 50), +1));
    EXPECT_TRUE(refused(hair, QRect(0, 0, 100, 50), -1));
}

// A new photo keeps the layer's place and records; the photo then takes a width and its
// picture's proportions (halves rounded up), unless it has no picture. The logo takes its
// picture's size.
TEST(Composition, PhotoAndLogoOperations) {
    Composition c = Dressed();
    const int photo = c.photoIndex();
    const LayerSource source = c.layer(photo).source;
    Recorder recorder;
    c.setListener(&recorder);
    c.setPhoto(Sprinkled(100, 75, 4));
    EXPECT_EQ(c.layer(photo).shown.size(), QSize(100, 75));
    EXPECT_EQ(c.layer(photo).place, kPhotoPlace);
    EXPECT_EQ(c.layer(photo).source, source);
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_EQ(recorder.heard[0], std::make_pair(photo, static_cast<unsigned>(kPictureChanged)));

    c.fitPhoto(489); // 366.75
    EXPECT_EQ(c.layer(photo).place, QRect(88, 7, 489, 367));
    c.setPhoto(Sprinkled(4, 3, 4));
    c.fitPhoto(2); // 1.5
    EXPECT_EQ(c.layer(photo).place, QRect(88, 7, 2, 2));
    c.setPhoto(QImage());
    c.fitPhoto(300);
    EXPECT_EQ(c.layer(photo).place, QRect(88, 7, 2, 2));

    c.setSource(photo, {LayerSource::Kind::Folder, "cam.jpg"});
    EXPECT_EQ(c.layer(photo).source, (LayerSource{LayerSource::Kind::Folder, "cam.jpg"}));

    const int logo = c.logoIndex();
    c.setLogo(Sprinkled(60, 20, 5));
    EXPECT_EQ(c.layer(logo).place, QRect(kLogoPlace.topLeft(), QSize(60, 20)));
    EXPECT_FALSE(c.layer(logo).visible);
    c.setLogo(QImage());
    EXPECT_TRUE(c.layer(logo).shown.isNull());
    EXPECT_EQ(c.layer(logo).place, QRect(kLogoPlace.topLeft(), QSize(60, 20)));
}

// A flip bakes into the shown picture and flags the layer; the chosen picture stays the one
// chosen, and a second flip shows its pixels again.
TEST(Composition, MirrorKeepsTheChosenPicture) {
    Composition c = Dressed();
    const int hair = c.indexOf(CategoryByPrefix("HS"));
    const QImage chosen = c.layer(hair).chosen;
    c.mirror(hair);
    EXPECT_TRUE(c.layer(hair).mirrored);
    EXPECT_EQ(c.layer(hair).shown, MirrorHorizontal(chosen));
    EXPECT_EQ(c.layer(hair).chosen.cacheKey(), chosen.cacheKey());
    c.mirror(hair);
    EXPECT_FALSE(c.layer(hair).mirrored);
    EXPECT_EQ(c.layer(hair).shown, chosen);
}

// Each turn rotates the picture as it is shown, already turned: two turns of 20 are not one of
// 40, and the chosen picture is never turned.
TEST(Composition, TurnsBuildOnTheTurnedPicture) {
    Composition c = Dressed();
    const int hair = c.indexOf(CategoryByPrefix("HS"));
    const CompositionLayer start = c.layer(hair);
    c.turn(hair, 20);
    c.turn(hair, 20);
    const LayerGeometry place{start.place.x(), start.place.y(), start.place.width(),
                              start.place.height()};
    const RotatedLayer once = RotateLayerPicture(start.shown, 20, place);
    const RotatedLayer twice = RotateLayerPicture(once.picture, 20, once.geometry);
    EXPECT_EQ(c.layer(hair).shown, twice.picture);
    EXPECT_EQ(c.layer(hair).place, QRect(twice.geometry.left, twice.geometry.top,
                                         twice.geometry.width, twice.geometry.height));
    EXPECT_NE(c.layer(hair).shown, RotateLayerPicture(start.shown, 40, place).picture);
    EXPECT_EQ(c.layer(hair).chosen.cacheKey(), start.chosen.cacheKey());

    // An empty layer has nothing to turn.
    const int drop = c.indexOf(CategoryByPrefix("ED"));
    const Composition before = c;
    c.turn(drop, 30);
    EXPECT_TRUE(c.sameAs(before));
}

// The blend keeps the photo's pixels of its moment: a later photo turn leaves the blended
// glasses as they were; un-blending puts back the picture from before where the glasses are now.
// A mirror or a turn works on the unblended picture and shows it.
TEST(Composition, BlendKeepsThePhotoOfItsMoment) {
    Composition c = Dressed();
    const int glasses = c.indexOf(CategoryByPrefix("GL"));
    const CompositionLayer plain = c.layer(glasses);
    c.blend(glasses, 220);
    const QImage blended = c.layer(glasses).shown;
    const CompositionLayer& photo = c.layer(c.photoIndex());
    EXPECT_EQ(blended, BlendLayerOntoBase(plain.shown, {150, 150, 200, 64}, photo.shown,
                                          {88, 7, 489, 506}, 220));
    EXPECT_NE(blended, plain.shown);

    c.turn(c.photoIndex(), -9);
    EXPECT_EQ(c.layer(glasses).shown.cacheKey(), blended.cacheKey());

    // A second blend mixes once more but keeps the first unblended picture to go back to.
    c.blend(glasses, 220);
    c.moveBy(glasses, QPoint(4, -2));
    c.unblend(glasses);
    EXPECT_FALSE(c.layer(glasses).blended);
    EXPECT_EQ(c.layer(glasses).shown.cacheKey(), plain.shown.cacheKey());
    EXPECT_EQ(c.layer(glasses).place, plain.place.translated(4, -2));

    c.blend(glasses, 220);
    c.mirror(glasses);
    EXPECT_FALSE(c.layer(glasses).blended);
    EXPECT_EQ(c.layer(glasses).shown, MirrorHorizontal(plain.shown));
    EXPECT_EQ(c.layer(glasses).unblended->picture.cacheKey(), c.layer(glasses).shown.cacheKey());

    c.blend(glasses, 220);
    const QRect before = c.layer(glasses).place;
    c.turn(glasses, 10);
    EXPECT_FALSE(c.layer(glasses).blended);
    EXPECT_EQ(c.layer(glasses).shown,
              RotateLayerPicture(MirrorHorizontal(plain.shown), 10,
                                 {before.x(), before.y(), before.width(), before.height()})
                  .picture);

    // Un-blending also replaces a picture put on the layer by hand without a blend.
    const QImage kept = c.layer(glasses).unblended->picture;
    c.setShown(glasses, Sprinkled(30, 10, 5), c.layer(glasses).place);
    c.unblend(glasses);
    EXPECT_EQ(c.layer(glasses).shown.cacheKey(), kept.cacheKey());
    EXPECT_FALSE(c.layer(glasses).blended);

    // A photo layer without a picture is white to mix with: each non-white pixel goes a share
    // towards white, a white one stays, and un-blending puts the picture back.
    Composition bare = Composition::Standard(kPhotoPlace, kLogoPlace);
    QImage lens(20, 8, QImage::Format_RGB32);
    lens.fill(qRgb(10, 100, 200));
    lens.setPixel(3, 2, qRgb(255, 255, 255));
    bare.choose(glasses, lens, {}, {}, QRect(150, 150, 40, 16));
    bare.blend(glasses, 220);
    const CompositionLayer& mixed = bare.layer(glasses);
    EXPECT_TRUE(mixed.blended);
    ASSERT_EQ(mixed.shown.size(), lens.size());
    const auto share = [](int c) { return (c * 220 + 255 * 35) / 255; };
    EXPECT_EQ(mixed.shown.pixel(0, 0), qRgb(share(10), share(100), share(200)));
    EXPECT_EQ(mixed.shown.pixel(3, 2), qRgb(255, 255, 255));
    bare.unblend(glasses);
    EXPECT_EQ(bare.layer(glasses).shown.cacheKey(), lens.cacheKey());
}

// The photo is shown, never kept as chosen: a turned photo does not keep the one before alive,
// and a flip has no chosen picture to face away from.
TEST(Composition, ThePhotoKeepsNoChosenPicture) {
    Composition c = Dressed();
    const int photo = c.photoIndex();
    EXPECT_TRUE(c.layer(photo).chosen.isNull());
    const QImage before = c.layer(photo).shown;
    c.turn(photo, 5);
    c.mirror(photo);
    EXPECT_FALSE(c.layer(photo).mirrored);
    for (const QImage& p : c.pictures())
        EXPECT_NE(p.cacheKey(), before.cacheKey());
}

// Every picture held, each once: the history counts its bytes from this list.
TEST(Composition, PicturesListsEachPictureOnce) {
    Composition c = Dressed();
    EXPECT_EQ(c.pictures().size(), 3); // chosen and shown are the same picture on each layer
    const int glasses = c.indexOf(CategoryByPrefix("GL"));
    c.blend(glasses, 200);
    c.turn(c.indexOf(CategoryByPrefix("HS")), 5);
    // + the blend (the unblended is the chosen one) + the turned hair
    EXPECT_EQ(c.pictures().size(), 5);
}
