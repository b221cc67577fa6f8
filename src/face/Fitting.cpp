#include "face/Fitting.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tavix {

namespace {

// The zoom tool's limits: it stops shrinking below 10 pixels and stops growing an overlay once
// it is wider than its picture.
constexpr int kMinimumWidth = 10;
constexpr int kTurnLimit = 90;

// Proportions of a face, in eye distances d or face widths, judged on portraits.
constexpr double kLobeOutside = 0.08;       // d beyond the jaw line at points 2-3 / 13-14
constexpr double kEarDropLength = 0.8;      // d from the hook to the lowest point
constexpr double kHeadTopAboveBrows = 1.5;  // brow-to-nose lengths from the brows up
constexpr double kHairlineAboveBrows = 0.9; // brow-to-nose lengths from the brows up
constexpr double kHairWidth = 1.5;          // face widths, for a hair style without anchors
constexpr double kBandWidth = 0.96;         // face widths between a headdress's band ends
constexpr double kNeckBelowChin = 0.3;      // d below point 8 where a necklace's ends lie
constexpr double kNecklaceEnds = 0.8;       // jaw widths between a necklace's ends
constexpr double kKnotBelowChin = 0.5;      // d below point 8 for a tie's knot
constexpr double kTieWidth = 0.55;          // jaw widths for a tie's drawn width
constexpr double kBroochBelowChin = 2.5;    // d
constexpr double kBroochRight = 1.2;        // d
constexpr double kBroochLength = 0.6;       // d from the pin to the lowest point

double Degrees(QPointF v) {
    return std::atan2(v.y(), v.x()) * 180.0 / std::numbers::pi;
}

double Length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

// Turns v clockwise on screen (y grows downwards) by `degrees`, as the rotation does.
QPointF Turn(QPointF v, double degrees) {
    const double t = degrees * std::numbers::pi / 180.0;
    return {v.x() * std::cos(t) - v.y() * std::sin(t), v.x() * std::sin(t) + v.y() * std::cos(t)};
}

// The face's own axes: along the eye line and down the face.
struct FaceFrame {
    QPointF leftEye, rightEye, eyeMid;
    QPointF along, down;
    double d = 0;
    double width = 0;    // at the temples, points 0 to 16
    double jawWidth = 0; // points 4 to 12
    double theta = 0;
};

FaceFrame FrameOf(const FaceLandmarks& face) {
    FaceFrame f;
    f.leftEye = LeftEyeCentre(face);
    f.rightEye = RightEyeCentre(face);
    f.eyeMid = (f.leftEye + f.rightEye) / 2;
    const QPointF line = f.rightEye - f.leftEye;
    f.d = Length(line);
    f.along = f.d > 0 ? line / f.d : QPointF(1, 0);
    f.down = QPointF(-f.along.y(), f.along.x());
    f.width = Length(face.points[16] - face.points[0]);
    f.jawWidth = Length(face.points[12] - face.points[4]);
    f.theta = Degrees(line);
    return f;
}

// Maps the item's point `pivot` onto `target`, scaled by `scale` about the picture's centre and
// turned by `angle`; the display keeps the picture's proportions within the zoom's limits.
FitPlacement Solve(const FitItem& item, QPointF pivot, QPointF target, double scale, int angle) {
    const double w = item.picture.width();
    const double h = item.picture.height();
    // A picture already narrower than the zoom's minimum is neither shrunk nor grown.
    scale = std::clamp(scale, std::min(1.0, kMinimumWidth / w), 1.0);
    // The rotation turns about the picture's integer half sizes.
    const QPointF centre(item.picture.width() / 2, item.picture.height() / 2);
    const QPointF shownCentre = target - Turn((pivot - centre) * scale, angle);
    const int width = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(h * scale)));
    FitPlacement p;
    p.geometry = {static_cast<int>(std::lround(shownCentre.x() - width / 2.0)),
                  static_cast<int>(std::lround(shownCentre.y() - height / 2.0)), width, height};
    p.angle = angle;
    return p;
}

// Two item points onto two face points, turned to follow them.
std::optional<FitPlacement> SolvePair(const FitItem& item, QPointF a1, QPointF a2, QPointF t1,
                                      QPointF t2) {
    const double span = Length(a2 - a1);
    if (span < 1)
        return std::nullopt;
    const double turn = std::remainder(Degrees(t2 - t1) - Degrees(a2 - a1), 360.0);
    const int angle = std::clamp(static_cast<int>(std::lround(turn)), -kTurnLimit, kTurnLimit);
    return Solve(item, (a1 + a2) / 2, (t1 + t2) / 2, Length(t2 - t1) / span, angle);
}

// An upright item hung from its first point, its two points `length` apart.
std::optional<FitPlacement> SolveHanging(const FitItem& item, QPointF a1, QPointF a2,
                                         QPointF target, double length) {
    const double span = Length(a2 - a1);
    if (span < 1)
        return std::nullopt;
    return Solve(item, a1, target, length / span, 0);
}

QPointF ExtentTopMiddle(const QRectF& r) {
    return {r.center().x(), r.top()};
}
QPointF ExtentBottomMiddle(const QRectF& r) {
    return {r.center().x(), r.bottom()};
}

ItemAnchors MirroredAnchors(const ItemAnchors& a, int pictureWidth) {
    const auto mirror = [pictureWidth](QPointF p) {
        return QPointF(pictureWidth - 1 - p.x(), p.y());
    };
    return {mirror(a.first), mirror(a.second)};
}

std::optional<FitPlacement> PlaceEarDrop(const FaceLandmarks& face, const FitItem& item,
                                         bool imageLeft) {
    const FaceFrame f = FrameOf(face);
    const QPointF outward(imageLeft ? -1 : 1, 0);
    const QPointF lobe =
        (imageLeft ? (face.points[2] + face.points[3]) : (face.points[13] + face.points[14])) / 2 +
        outward * (kLobeOutside * f.d);
    const ItemAnchors a =
        item.anchors ? *item.anchors
                     : ItemAnchors{ExtentTopMiddle(item.extent), ExtentBottomMiddle(item.extent)};
    return SolveHanging(item, a.first, a.second, lobe, kEarDropLength * f.d);
}

} // namespace

FaceLandmarks MapFaceToStage(const FaceLandmarks& face, QSize photoPicture,
                             const LayerGeometry& photoShown) {
    FaceLandmarks out = face;
    if (photoPicture.isEmpty())
        return out;
    const double sx = static_cast<double>(photoShown.width) / photoPicture.width();
    const double sy = static_cast<double>(photoShown.height) / photoPicture.height();
    for (QPointF& p : out.points)
        p = QPointF(photoShown.left + p.x() * sx, photoShown.top + p.y() * sy);
    out.box = QRectF(photoShown.left + face.box.x() * sx, photoShown.top + face.box.y() * sy,
                     face.box.width() * sx, face.box.height() * sy);
    return out;
}

std::optional<FitPlacement> PlaceItem(FitRule rule, const FaceLandmarks& face,
                                      const FitItem& item) {
    if (item.picture.isEmpty())
        return std::nullopt;
    const FaceFrame f = FrameOf(face);
    if (f.d < 1)
        return std::nullopt;
    const QRectF extent = item.extent.isEmpty() ? QRectF(QPointF(0, 0), item.picture) : item.extent;
    const QPointF extentLeft(extent.left(), extent.center().y());
    const QPointF extentRight(extent.right(), extent.center().y());
    const QPointF brows = MeanOfPoints(face, 17, 26);
    const QPointF browToNose = face.points[33] - brows;
    const QPointF chin = face.points[8];
    const QPointF imageDown(0, 1);
    const QPointF imageRight(1, 0);

    switch (rule) {
    case FitRule::None:
        return std::nullopt;
    case FitRule::Glasses:
        if (item.anchors)
            return SolvePair(item, item.anchors->first, item.anchors->second, f.leftEye,
                             f.rightEye);
        return SolvePair(item, extentLeft, extentRight, f.eyeMid - f.along * (f.width / 2),
                         f.eyeMid + f.along * (f.width / 2));
    case FitRule::HairStyle:
        if (item.anchors)
            return SolvePair(item, item.anchors->first, item.anchors->second,
                             f.eyeMid - f.along * (f.width / 2),
                             f.eyeMid + f.along * (f.width / 2));
        {
            const QPointF top = brows - browToNose * kHeadTopAboveBrows;
            const double half = kHairWidth * f.width / 2;
            return SolvePair(item, extent.topLeft(), extent.topRight(), top - f.along * half,
                             top + f.along * half);
        }
    case FitRule::Headdress: {
        const QPointF hairline = brows - browToNose * kHairlineAboveBrows;
        const double half = kBandWidth * f.width / 2;
        const ItemAnchors a =
            item.anchors ? *item.anchors : ItemAnchors{extent.bottomLeft(), extent.bottomRight()};
        return SolvePair(item, a.first, a.second, hairline - f.along * half,
                         hairline + f.along * half);
    }
    case FitRule::EarLobes:
        return PlaceEarDrop(face, item, true);
    case FitRule::Necklace: {
        const QPointF neck = chin + imageDown * (kNeckBelowChin * f.d);
        const double half = kNecklaceEnds * f.jawWidth / 2;
        const ItemAnchors a =
            item.anchors ? *item.anchors : ItemAnchors{extent.topLeft(), extent.topRight()};
        const double span = Length(a.second - a.first);
        if (span < 1)
            return std::nullopt;
        return Solve(item, (a.first + a.second) / 2, neck, 2 * half / span, 0);
    }
    case FitRule::Necktie: {
        const QPointF knot = chin + imageDown * (kKnotBelowChin * f.d);
        const QPointF a = item.anchors ? item.anchors->first : ExtentTopMiddle(extent);
        if (extent.width() < 1)
            return std::nullopt;
        return Solve(item, a, knot, kTieWidth * f.jawWidth / extent.width(), 0);
    }
    case FitRule::Chest: {
        const QPointF pin =
            chin + imageDown * (kBroochBelowChin * f.d) + imageRight * (kBroochRight * f.d);
        const ItemAnchors a =
            item.anchors ? *item.anchors
                         : ItemAnchors{ExtentTopMiddle(extent), ExtentBottomMiddle(extent)};
        return SolveHanging(item, a.first, a.second, pin, kBroochLength * f.d);
    }
    }
    return std::nullopt;
}

std::optional<FitPlacement> PlaceEarDropTwin(const FaceLandmarks& face, const FitItem& item) {
    if (item.picture.isEmpty() || FrameOf(face).d < 1)
        return std::nullopt;
    FitItem twin = item;
    const int w = item.picture.width();
    if (item.anchors)
        twin.anchors = MirroredAnchors(*item.anchors, w);
    if (!item.extent.isEmpty())
        twin.extent = QRectF(w - item.extent.right(), item.extent.top(), item.extent.width(),
                             item.extent.height());
    return PlaceEarDrop(face, twin, false);
}

} // namespace tavix
