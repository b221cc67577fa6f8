// The placement rules, judged where it shows: the item is placed, turned by the program's own
// rotation, and the marks drawn at its anchor points are looked for on the stage.

#include "face/Fitting.h"

#include "imaging/Rotate.h"
#include "support/TestFace.h"

#include <QPainter>
#include <QTransform>
#include <cmath>
#include <gtest/gtest.h>

namespace tavix {
namespace {

constexpr QRgb kFirstMark = 0xFFFF0000u;  // red
constexpr QRgb kSecondMark = 0xFF0000FFu; // blue

FaceLandmarks Transformed(const FaceLandmarks& face, const QTransform& t) {
    FaceLandmarks out = face;
    for (QPointF& p : out.points)
        p = t.map(p);
    return out;
}

// White, a grey bar between the anchors (the item), a red mark on the first anchor and a blue
// one on the second.
QImage MarkedItem(QSize size, QPointF first, QPointF second) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(QColor(90, 90, 90), 3));
    p.drawLine(first, second);
    p.fillRect(QRectF(first - QPointF(3, 3), QSizeF(7, 7)), QColor::fromRgb(kFirstMark));
    p.fillRect(QRectF(second - QPointF(3, 3), QSizeF(7, 7)), QColor::fromRgb(kSecondMark));
    return img;
}

// The item as the stage shows it after the placement: placed, then turned by the rotation.
struct Shown {
    QImage picture;
    LayerGeometry geometry;
};
Shown Show(const QImage& picture, const FitPlacement& p) {
    if (p.angle == 0)
        return {picture, p.geometry};
    const RotatedLayer r = RotateLayerPicture(picture, p.angle, p.geometry);
    return {r.picture, r.geometry};
}

QPointF ToStage(const Shown& s, QPointF pixel) {
    return {s.geometry.left + (pixel.x() + 0.5) * s.geometry.width / s.picture.width(),
            s.geometry.top + (pixel.y() + 0.5) * s.geometry.height / s.picture.height()};
}

// The centre of the pixels of one colour, on the stage.
std::optional<QPointF> FindMark(const Shown& s, QRgb colour) {
    const std::optional<QPointF> at = test::ColourCentre(s.picture, colour);
    if (!at)
        return std::nullopt;
    return ToStage(s, *at);
}

// The non-white extent on the stage.
QRectF ShownExtent(const Shown& s) {
    const QRectF e = NonWhiteExtent(s.picture);
    const QPointF a = ToStage(s, e.topLeft() - QPointF(0.5, 0.5));
    const QPointF b = ToStage(s, e.bottomRight() - QPointF(0.5, 0.5));
    return QRectF(a, b);
}

constexpr double kTolerance = 2.0;

void ExpectNear(QPointF got, QPointF want, const char* what) {
    EXPECT_NEAR(got.x(), want.x(), kTolerance) << what;
    EXPECT_NEAR(got.y(), want.y(), kTolerance) << what;
}

struct AnchorCase {
    const char* name;
    FitRule rule;
    QSize picture;
    QPointF first, second; // anchors in the item picture
    QPointF wantFirst;     // where the first anchor must land on the stage
    std::optional<QPointF> wantSecond;
};

TEST(Fitting, AnchorsLandWhereEachRuleSays) {
    const FaceLandmarks face = test::FrontalTestFace();
    const AnchorCase cases[] = {
        {"glasses: lens centres on the eye centres",
         FitRule::Glasses,
         {240, 100},
         {60, 50},
         {180, 50},
         {100, 100},
         QPointF(160, 100)},
        {"hair: temple points at eye height, one face width apart",
         FitRule::HairStyle,
         {240, 240},
         {40, 150},
         {200, 150},
         {60, 100},
         QPointF(200, 100)},
        {"headdress: band ends on the hairline, 0.96 face widths apart",
         FitRule::Headdress,
         {200, 120},
         {20, 100},
         {180, 100},
         {62.8, 26},
         QPointF(197.2, 26)},
        {"ear drop: hook just outside points 2-3, 0.8 d long",
         FitRule::EarLobes,
         {60, 160},
         {30, 10},
         {30, 150},
         {62.7, 147.5},
         QPointF(62.7, 195.5)},
        {"necklace: ends at the neck, 0.8 jaw widths apart",
         FitRule::Necklace,
         {200, 160},
         {20, 20},
         {180, 20},
         {90, 218},
         QPointF(170, 218)},
        {"necktie: the knot under the chin",
         FitRule::Necktie,
         {60, 300},
         {30, 20},
         {30, 280},
         {130, 230},
         std::nullopt},
        {"brooch: pin 2.5 d below the chin, 1.2 d right, 0.6 d long",
         FitRule::Chest,
         {80, 80},
         {40, 10},
         {40, 70},
         {202, 350},
         QPointF(202, 386)},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage picture = MarkedItem(c.picture, c.first, c.second);
        const FitItem item{picture.size(), NonWhiteExtent(picture), ItemAnchors{c.first, c.second}};
        const std::optional<FitPlacement> p = PlaceItem(c.rule, face, item);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->angle, 0);
        const Shown shown = Show(picture, *p);
        const std::optional<QPointF> first = FindMark(shown, kFirstMark);
        ASSERT_TRUE(first);
        ExpectNear(*first, c.wantFirst, "first anchor");
        if (c.wantSecond) {
            const std::optional<QPointF> second = FindMark(shown, kSecondMark);
            ASSERT_TRUE(second);
            ExpectNear(*second, *c.wantSecond, "second anchor");
        }
    }
}

// A head tilted by 20 degrees: glasses, hair and headdress follow the eye line; ear drops,
// necklaces and brooches hang upright.
TEST(Fitting, TurnedRulesFollowTheEyeLineAndHangingOnesStayUpright) {
    const QTransform tilt = QTransform().translate(130, 100).rotate(20).translate(-130, -100);
    const FaceLandmarks face = Transformed(test::FrontalTestFace(), tilt);
    struct Case {
        FitRule rule;
        QSize picture;
        QPointF first, second;
        int angle;
    };
    const Case cases[] = {
        {FitRule::Glasses, {240, 100}, {60, 50}, {180, 50}, 20},
        {FitRule::HairStyle, {240, 240}, {40, 150}, {200, 150}, 20},
        {FitRule::Headdress, {200, 120}, {20, 100}, {180, 100}, 20},
        {FitRule::EarLobes, {60, 160}, {30, 10}, {30, 150}, 0},
        {FitRule::Necklace, {200, 160}, {20, 20}, {180, 20}, 0},
        {FitRule::Chest, {80, 80}, {40, 10}, {40, 70}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.rule));
        const QImage picture = MarkedItem(c.picture, c.first, c.second);
        const FitItem item{picture.size(), NonWhiteExtent(picture), ItemAnchors{c.first, c.second}};
        const std::optional<FitPlacement> p = PlaceItem(c.rule, face, item);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->angle, c.angle);
        if (c.rule != FitRule::Glasses)
            continue;
        const Shown shown = Show(picture, *p);
        const auto first = FindMark(shown, kFirstMark);
        const auto second = FindMark(shown, kSecondMark);
        ASSERT_TRUE(first && second);
        ExpectNear(*first, tilt.map(QPointF(100, 100)), "left lens");
        ExpectNear(*second, tilt.map(QPointF(160, 100)), "right lens");
    }
}

TEST(Fitting, WithoutAnchorsTheDrawingsExtentIsPlaced) {
    const FaceLandmarks face = test::FrontalTestFace();
    // A frame with solid lenses (no openings to find): its extent spans the temples.
    QImage glasses(300, 100, QImage::Format_RGB32);
    glasses.fill(Qt::white);
    QPainter(&glasses).fillRect(20, 30, 260, 40, Qt::black);
    const FitItem item = DescribeItem(glasses, FitRule::Glasses, std::nullopt);
    EXPECT_FALSE(item.anchors);
    const auto p = PlaceItem(FitRule::Glasses, face, item);
    ASSERT_TRUE(p);
    const QRectF e = ShownExtent(Show(glasses, *p));
    EXPECT_NEAR(e.width(), 140, kTolerance);
    ExpectNear(e.center(), QPointF(130, 100), "frame centre");

    // An ear drop without anchors hangs from the top middle of its drawing, and its mirrored
    // twin from the other lobe.
    QImage drop(60, 160, QImage::Format_RGB32);
    drop.fill(Qt::white);
    QPainter(&drop).fillRect(10, 20, 20, 120, Qt::black); // drawn left of the middle
    const FitItem dropItem = DescribeItem(drop, FitRule::EarLobes, std::nullopt);
    const auto left = PlaceItem(FitRule::EarLobes, face, dropItem);
    const auto right = PlaceEarDropTwin(face, dropItem);
    ASSERT_TRUE(left && right);
    const QRectF le = ShownExtent(Show(drop, *left));
    const QImage mirrored = drop.mirrored(true, false);
    const QRectF re = ShownExtent(Show(mirrored, *right));
    ExpectNear({le.center().x(), le.top()}, {62.7, 147.5}, "left hook");
    EXPECT_NEAR(le.height(), 48, kTolerance);
    ExpectNear({re.center().x(), re.top()}, {197.3, 147.5}, "right hook");
}

TEST(Fitting, SizesKeepTheZoomLimitsAndSomeItemsAreNotPlaced) {
    const FaceLandmarks face = test::FrontalTestFace();
    // Lens centres 20 px apart would need the picture three times its size: it stays at its own.
    const QImage small = MarkedItem({40, 20}, {10, 10}, {30, 10});
    const FitItem item{small.size(), NonWhiteExtent(small), ItemAnchors{{10, 10}, {30, 10}}};
    const auto p = PlaceItem(FitRule::Glasses, face, item);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->geometry.width, 40);
    EXPECT_EQ(p->geometry.height, 20);
    // A face far smaller than the item: never narrower than 10 pixels.
    const FaceLandmarks tiny = Transformed(face, QTransform::fromScale(0.05, 0.05));
    const QImage wide = MarkedItem({240, 100}, {60, 50}, {180, 50});
    const auto q = PlaceItem(FitRule::Glasses, tiny,
                             {wide.size(), NonWhiteExtent(wide), ItemAnchors{{60, 50}, {180, 50}}});
    ASSERT_TRUE(q);
    EXPECT_EQ(q->geometry.width, 10);

    EXPECT_FALSE(PlaceItem(FitRule::None, face, item));
    EXPECT_FALSE(PlaceItem(FitRule::Glasses, face, FitItem{}));
    // Both anchors on one point give no direction.
    EXPECT_FALSE(
        PlaceItem(FitRule::Glasses, face, {small.size(), {}, ItemAnchors{{10, 10}, {10, 10}}}));
}

// Pictures narrower than the zoom's 10-pixel minimum keep their own size whatever the face asks
// for; from 10 pixels on the minimum holds again.
TEST(Fitting, ItemsNarrowerThanTheZoomMinimumKeepTheirSize) {
    const FaceLandmarks face = test::FrontalTestFace(); // wants about 0.98 of a 50-pixel drop
    const FaceLandmarks tiny = Transformed(face, QTransform::fromScale(0.05, 0.05));
    const FaceLandmarks large = Transformed(face, QTransform::fromScale(3, 3));
    struct Case {
        int width;
        const FaceLandmarks* face;
        QSize shown;
    };
    const Case cases[] = {
        {1, &face, {1, 50}}, {1, &tiny, {1, 50}},   {1, &large, {1, 50}},  {5, &face, {5, 50}},
        {9, &tiny, {9, 50}}, {10, &tiny, {10, 50}}, {20, &tiny, {10, 25}}, {20, &face, {20, 49}},
    };
    for (const Case& c : cases) {
        const QImage drop = MarkedItem({c.width, 50}, {c.width / 2.0, 0}, {c.width / 2.0, 49});
        const FitItem item{drop.size(), QRectF(0, 0, c.width, 50),
                           ItemAnchors{{c.width / 2.0, 0}, {c.width / 2.0, 49}}};
        const auto p = PlaceItem(FitRule::EarLobes, *c.face, item);
        ASSERT_TRUE(p) << c.width;
        EXPECT_EQ(QSize(p->geometry.width, p->geometry.height), c.shown)
            << c.width << " px wide, face scaled " << c.face->points[0].x() / 60;
    }
}

TEST(Fitting, FaceIsMappedThroughThePhotoLayer) {
    FaceLandmarks face;
    face.points[0] = {0, 0};
    face.points[1] = {100, 50};
    face.box = QRectF(20, 10, 60, 40);
    const FaceLandmarks stage = MapFaceToStage(face, {200, 100}, {88, 7, 400, 300});
    EXPECT_EQ(stage.points[0], QPointF(88, 7));
    EXPECT_EQ(stage.points[1], QPointF(288, 157));
    // The box travels with the points (x scaled by 2, y by 3).
    EXPECT_EQ(stage.box, QRectF(128, 37, 120, 120));
}

// Round lenses 100 pixels apart on a level bridge.
QImage PlainGlasses() {
    return test::DrawGlasses({.size = {200, 80},
                              .left = {50, 40},
                              .right = {150, 40},
                              .rim = {30, 25},
                              .bridgeRise = 0,
                              .pen = 4});
}

TEST(ItemShape, FindsTwoLensOpeningsOnlyWhenTheyAreThere) {
    const QImage frame = PlainGlasses();
    const auto lenses = FindLensOpenings(frame);
    ASSERT_TRUE(lenses);
    EXPECT_NEAR(lenses->first.x(), 50, 1);
    EXPECT_NEAR(lenses->first.y(), 40, 1);
    EXPECT_NEAR(lenses->second.x(), 150, 1);

    // One ring only, or a second opening far smaller, is no pair of lenses.
    QImage one(200, 80, QImage::Format_RGB32);
    one.fill(Qt::white);
    {
        QPainter p(&one);
        p.setPen(QPen(Qt::black, 4));
        p.drawEllipse(QPointF(50, 40), 30, 25);
        p.drawEllipse(QPointF(150, 40), 5, 5);
    }
    EXPECT_FALSE(FindLensOpenings(one));
    EXPECT_TRUE(NonWhiteExtent(QImage(5, 5, QImage::Format_RGB32)).isValid());
    QImage white(5, 5, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_TRUE(NonWhiteExtent(white).isEmpty());
    EXPECT_FALSE(FindLensOpenings(white));
}

// A transparent item (premultiplied, clear all round) is measured as it looks on white: the
// clear pixels are empty, not black, so its extent and lens openings are those of its drawing.
TEST(ItemShape, ATransparentItemIsReadAsItLooksOnWhite) {
    const QImage keyed = PlainGlasses();
    QImage clear(keyed.size(), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    for (int y = 0; y < keyed.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(keyed.constScanLine(y));
        auto* d = reinterpret_cast<QRgb*>(clear.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            d[x] = (s[x] & 0xFFFFFFu) == 0xFFFFFFu ? 0u : s[x];
    }
    EXPECT_EQ(NonWhiteExtent(clear), NonWhiteExtent(keyed));
    const auto lenses = FindLensOpenings(clear);
    ASSERT_TRUE(lenses);
    EXPECT_NEAR(lenses->first.x(), 50, 1);
    EXPECT_NEAR(lenses->second.x(), 150, 1);
    // Nothing drawn at all: no extent, as a white picture.
    QImage empty(5, 5, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    EXPECT_TRUE(NonWhiteExtent(empty).isEmpty());
}

} // namespace
} // namespace tavix
