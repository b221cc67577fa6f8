// The fit as a function of the composition: which layers it places, from which picture, and what
// applying its result does to the layers (turns, the unblended picture, the twin).

#include "doc/FaceFit.h"

#include "imaging/Pixels.h"
#include "imaging/Rotate.h"
#include "support/TestFace.h"
#include "support/TestPictures.h"

#include <QPainter>
#include <QTransform>
#include <gtest/gtest.h>
#include <set>

using namespace tavix;
using namespace tavix::test;

namespace {

const QRect kPhotoPlace(88, 7, 489, 506);
const QRect kLogoPlace(8, 472, 100, 30);

// White with a dark shape off centre, so a mirror differs and the extent is not the picture.
QImage ItemPicture(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(QRect(w / 6, h / 4, w / 2, h / 2), QColor(40 + seed, 40, 90));
    p.fillRect(QRect(w / 6, h / 4, 3, 3), Qt::red);
    return img;
}

int Index(const Composition& c, const char* prefix) {
    return c.indexOf(CategoryByPrefix(QString::fromLatin1(prefix)));
}

void Choose(Composition& c, const char* prefix, const QImage& picture) {
    const int i = Index(c, prefix);
    c.choose(i, picture, {LayerSource::Kind::Package, QString::fromLatin1(prefix) + "1"},
             QString::fromLatin1(prefix) + "1_1", c.layer(i).place);
}

// A photo and an item on every layer but the brooch's; the necklace hidden.
Composition Dressed() {
    Composition c = Composition::Standard(kPhotoPlace, kLogoPlace);
    c.choose(c.photoIndex(), Sprinkled(120, 150, 1, 1), {LayerSource::Kind::Folder, "anna.jpg"}, {},
             kPhotoPlace);
    int seed = 0;
    for (const char* prefix : {"HD", "HS", "GL", "ED", "NL", "NT", "SP"})
        Choose(c, prefix, ItemPicture(60, 40, ++seed));
    c.setShown(c.twinIndexOf(CategoryByPrefix("ED")), ItemPicture(60, 40, 20),
               c.layer(c.twinIndexOf(CategoryByPrefix("ED"))).place);
    c.setVisible(Index(c, "NL"), false);
    return c;
}

FaceLandmarks TiltedFace(double degrees) {
    FaceLandmarks f = FrontalTestFace();
    QTransform t;
    t.translate(130, 150).rotate(degrees).translate(-130, -150);
    for (QPointF& p : f.points)
        p = t.map(p);
    return f;
}

const LayerFit* FitOf(const FaceFit& fit, int layer) {
    for (const LayerFit& l : fit.layers)
        if (l.layer == layer)
            return &l;
    return nullptr;
}

} // namespace

TEST(FaceFit, PlacesEveryVisibleItemWithARuleByThatRule) {
    const Composition c = Dressed();
    const FaceLandmarks face = TiltedFace(8);
    const ItemAnchors hairAnchors{QPointF(5, 20), QPointF(50, 20)};
    const FaceFit fit = FitToFace(c, face, {{Index(c, "HS"), {hairAnchors, {}}}});

    // The spare has no rule, the necklace is hidden, the brooch has no picture.
    std::set<int> fitted;
    for (const LayerFit& l : fit.layers)
        fitted.insert(l.layer);
    EXPECT_EQ(fitted, (std::set<int>{Index(c, "HD"), Index(c, "HS"), Index(c, "GL"), Index(c, "ED"),
                                     Index(c, "NT")}));
    for (const LayerFit& l : fit.layers) {
        const CompositionLayer& layer = c.layer(l.layer);
        SCOPED_TRACE(layer.category->prefix.toStdString());
        EXPECT_EQ(l.picture.cacheKey(), layer.chosen.cacheKey());
        const std::optional<ItemAnchors> anchors =
            l.layer == Index(c, "HS") ? std::optional(hairAnchors) : std::nullopt;
        const auto want = PlaceItem(layer.category->fit, face,
                                    DescribeItem(layer.chosen, layer.category->fit, anchors));
        ASSERT_TRUE(want);
        EXPECT_EQ(l.placement, *want);
        EXPECT_EQ(l.showsAngle, layer.category->showsAngle);
    }
    EXPECT_NE(FitOf(fit, Index(c, "GL"))->placement.angle, 0);

    // One category alone.
    const FaceFit glasses = FitToFace(c, face, {}, &CategoryByPrefix("GL"));
    ASSERT_EQ(glasses.layers.size(), 1u);
    EXPECT_EQ(glasses.layers[0].placement, FitOf(fit, Index(c, "GL"))->placement);
    EXPECT_TRUE(glasses.twins.empty());
    EXPECT_TRUE(FitToFace(c, face, {}, &CategoryByPrefix("SP")).layers.empty());
}

TEST(FaceFit, StartsFromTheChosenPictureFacingAsTheLayer) {
    struct Case {
        const char* name;
        bool recorded; // the layer knows the picture it was chosen with
        bool mirrored;
        bool kept; // the caller gives the picture to fit
    };
    const Case cases[] = {
        {"as chosen", true, false, false},
        {"mirrored", true, true, false},
        {"mirrored, the kept mirror", true, true, true},
        {"shown only", false, false, false},
    };
    const FaceLandmarks face = FrontalTestFace();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QImage chosen = ItemPicture(30, 60, 1);
        std::vector<CompositionLayer> layers =
            Composition::Standard(kPhotoPlace, kLogoPlace).layers();
        Composition probe(layers);
        const int drop = Index(probe, "ED");
        const int twin = probe.twinIndexOf(CategoryByPrefix("ED"));
        CompositionLayer& l = layers[static_cast<std::size_t>(drop)];
        l.chosen = k.recorded ? chosen : QImage();
        l.mirrored = k.mirrored;
        l.shown = k.mirrored ? MirrorHorizontal(chosen) : chosen;
        const Composition c(layers);
        const QImage kept = MirrorHorizontal(chosen);
        FitSources sources;
        if (k.kept)
            sources[drop] = {std::nullopt, kept};

        const FaceFit fit = FitToFace(c, face, sources);
        ASSERT_EQ(fit.layers.size(), 1u);
        const QImage& picture = fit.layers[0].picture;
        if (k.kept)
            EXPECT_EQ(picture.cacheKey(), kept.cacheKey());
        else if (k.mirrored)
            EXPECT_EQ(picture, MirrorHorizontal(chosen));
        else
            EXPECT_EQ(picture.cacheKey(), chosen.cacheKey());

        // The twin shows the other side: the chosen picture itself when the layer is mirrored.
        ASSERT_EQ(fit.twins.size(), 1u);
        EXPECT_EQ(fit.twins[0].layer, twin);
        if (k.mirrored)
            EXPECT_EQ(fit.twins[0].picture.cacheKey(), chosen.cacheKey());
        else
            EXPECT_EQ(fit.twins[0].picture, MirrorHorizontal(chosen));
        const auto place =
            PlaceEarDropTwin(face, DescribeItem(picture, FitRule::EarLobes, std::nullopt));
        ASSERT_TRUE(place && fit.twins[0].place);
        EXPECT_EQ(*fit.twins[0].place, QRect(place->geometry.left, place->geometry.top,
                                             place->geometry.width, place->geometry.height));
    }
}

TEST(FaceFit, ApplyingTurnsThePlacedPictureAndUnblendsAKeptOne) {
    Composition c = Dressed();
    const int glasses = Index(c, "GL");
    // Turned by hand, then blended: the fit starts from the chosen picture, not the turned one.
    c.turn(glasses, 20);
    c.blend(glasses, 128);
    ASSERT_TRUE(c.layer(glasses).blended);
    const FaceLandmarks face = TiltedFace(-12);
    const FaceFit fit = FitToFace(c, face, {});
    const Composition before = c;
    ApplyFaceFit(c, fit);

    for (const LayerFit& l : fit.layers) {
        SCOPED_TRACE(c.layer(l.layer).category->prefix.toStdString());
        // Without anchors an ear drop hangs straight; the others turn with the face.
        const RotatedLayer want =
            l.placement.angle == 0
                ? RotatedLayer{l.picture, l.placement.geometry}
                : RotateLayerPicture(l.picture, l.placement.angle, l.placement.geometry);
        const CompositionLayer& after = c.layer(l.layer);
        EXPECT_EQ(after.shown, want.picture);
        EXPECT_EQ(after.place, QRect(want.geometry.left, want.geometry.top, want.geometry.width,
                                     want.geometry.height));
        // What the layer was chosen with stays: a second fit starts from it again.
        EXPECT_EQ(after.chosen.cacheKey(), before.layer(l.layer).chosen.cacheKey());
    }
    const CompositionLayer& g = c.layer(glasses);
    ASSERT_NE(FitOf(fit, glasses)->placement.angle, 0);
    EXPECT_FALSE(g.blended);
    ASSERT_TRUE(g.unblended);
    EXPECT_EQ(g.unblended->picture.cacheKey(), g.shown.cacheKey());
    EXPECT_EQ(g.unblended->place, g.place);

    ASSERT_EQ(fit.twins.size(), 1u);
    const CompositionLayer& twin = c.layer(fit.twins[0].layer);
    EXPECT_EQ(twin.shown.cacheKey(), fit.twins[0].picture.cacheKey());
    ASSERT_TRUE(fit.twins[0].place);
    EXPECT_EQ(twin.place, *fit.twins[0].place);

    // Layers the fit does not place are left as they were.
    for (const char* prefix : {"NL", "SP", "BC"})
        EXPECT_EQ(c.layer(Index(c, prefix)).shown.cacheKey(),
                  before.layer(Index(c, prefix)).shown.cacheKey());
}
