// The saved composite drawn from a composition: which layers it takes, in which order, and the
// logo stamp.

#include "doc/Render.h"

#include "imaging/Jpeg.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::test;

namespace {

LayerGeometry G(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

TEST(Render, TheSaveOrderTheVisibleLayersAndTheLogo) {
    Composition c = Composition::Standard(QRect(88, 7, 489, 506), QRect(8, 472, 100, 30));
    // The photo's place differs from the standard one above, so the composite must follow the
    // layer's current place.
    c.choose(c.photoIndex(), Sprinkled(120, 150, 1, 1), {}, {}, QRect(60, 0, 480, 600));
    const Category& necklace = CategoryByPrefix("NL");
    const Category& drops = CategoryByPrefix("ED");
    const Category& hair = CategoryByPrefix("HS");
    // Guards the dropShadow comparison below: with no shadowed category chosen, it could pass with
    // every flag false.
    ASSERT_TRUE(necklace.shadow);
    c.choose(c.indexOf(hair), Sprinkled(60, 50, 2), {}, {}, QRect(100, 40, 300, 250));
    c.choose(c.indexOf(necklace), Sprinkled(40, 20, 3), {}, {}, QRect(200, 400, 160, 80));
    c.choose(c.indexOf(drops), Sprinkled(10, 30, 4), {}, {}, QRect(300, 200, 20, 60));
    // The second drop goes into the category's twin layer, which has its own picture and place.
    c.choose(c.twinIndexOf(drops), Sprinkled(10, 30, 5), {}, {}, QRect(200, 200, 20, 60));
    c.choose(c.indexOf(CategoryByPrefix("GL")), Sprinkled(50, 16, 6), {}, {},
             QRect(150, 150, 200, 64));
    c.setVisible(c.indexOf(CategoryByPrefix("GL")), false); // hidden: left out
    c.choose(c.logoIndex(), SolidPicture(60, 20, Qt::blue), {}, {}, QRect(8, 472, 100, 30));

    const CompositeParts parts = CompositePartsOf(c);
    std::vector<CompositeLayer> want;
    // The expected list follows the save order, not the order of the choices above, with a
    // category's main layer before its twin. A negative index means there is no such layer.
    for (const Category* category : CategoriesBySaveOrder()) {
        for (const int i : {c.indexOf(*category), c.twinIndexOf(*category)}) {
            if (i < 0 || c.layer(i).shown.isNull() || !c.layer(i).visible)
                continue;
            want.push_back({c.layer(i).shown, G(c.layer(i).place), category->shadow});
        }
    }
    // Hair, necklace and the two drops; the hidden glasses are not counted.
    ASSERT_EQ(want.size(), 4u);
    ASSERT_EQ(parts.layers.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // Equal cache keys mean the very same image data is passed on, not a redrawn copy with
        // equal pixels.
        EXPECT_EQ(parts.layers[i].picture.cacheKey(), want[i].picture.cacheKey());
        EXPECT_EQ(parts.layers[i].geometry, want[i].geometry);
        EXPECT_EQ(parts.layers[i].dropShadow, want[i].dropShadow);
    }
    EXPECT_EQ(parts.logo.cacheKey(), c.layer(c.logoIndex()).shown.cacheKey());
    EXPECT_EQ(parts.logoWidth, 100);
    EXPECT_EQ(parts.logoHeight, 30);

    const QImage composite = RenderComposite(c, 2);
    // The photo goes in separately as the base with its own rectangle, and the four layers and the
    // logo go over it.
    EXPECT_EQ(composite,
              BuildComposite(c.layer(0).shown, {60, 0, 480, 600}, want, parts.logo, 100, 30, 2));
    EXPECT_EQ(RenderCompositeJpeg(c, 2, 90), BitmapToJpeg(composite, 90));

    // Without a logo picture nothing is stamped.
    Composition bare = c;
    // Done on a copy, with the logo's place kept, so only the null picture can be what removes the
    // stamp.
    bare.choose(bare.logoIndex(), QImage(), {}, {}, QRect(8, 472, 100, 30));
    EXPECT_TRUE(CompositePartsOf(bare).logo.isNull());
}
