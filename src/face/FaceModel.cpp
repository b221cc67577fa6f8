/*
 * Finds the best face of a photo by searching a copy of limited size and carrying the result back
 * into the photo's coordinates. analyse() chooses the copy and its scale; detectMapped() searches
 * it, searches a turned copy when the eye line is tilted, and undoes first the turn, then the
 * scale. The other detection calls go straight to the detector and stay in the coordinates of the
 * picture they are given.
 */
#include "face/FaceModel.h"

#include "face/DlibFaceDetector.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

namespace tavix {

namespace {

// Enlarges as well as reduces, which the second try in analyse() needs for a small photo.
QImage ScaledToLongSide(const QImage& photo, int longSide) {
    const int side = std::max(photo.width(), photo.height());
    if (side == longSide)
        return photo;
    return photo.width() >= photo.height()
               ? photo.scaledToWidth(longSide, Qt::SmoothTransformation)
               : photo.scaledToHeight(longSide, Qt::SmoothTransformation);
}

} // namespace

QImage FaceAnalysisCopy(const QImage& photo, int longSide) {
    if (std::max(photo.width(), photo.height()) <= longSide)
        return photo;
    return ScaledToLongSide(photo, longSide);
}

FaceModel::FaceModel(std::unique_ptr<DlibFaceDetector> detector) : detector_(std::move(detector)) {}

// Defined here because the header only declares DlibFaceDetector, and unique_ptr needs the
// complete type to delete it.
FaceModel::~FaceModel() = default;

std::shared_ptr<FaceModel> FaceModel::load(const QString& path,
                                           const std::atomic<bool>* cancelled) {
    // std::make_shared cannot reach the private constructor.
    return std::shared_ptr<FaceModel>(
        new FaceModel(std::make_unique<DlibFaceDetector>(path, cancelled)));
}

// The face of an analysis copy, carried back into the photo's coordinates (copy = photo * scale).
std::optional<FaceLandmarks> FaceModel::detectMapped(const QImage& copy, double scale) const {
    std::optional<FaceLandmarks> face = detector_->bestFace(copy);
    if (!face)
        return std::nullopt;
    // A tilted head: the detector looks for upright faces, and the shape fits them best.
    const double tilt = EyeLineDegrees(*face);
    if (std::abs(tilt) > kFaceUprightRetryDegrees) {
        // transformed() shifts the turned image so that it starts at (0, 0); trueMatrix includes
        // that shift, so its inverse leads from the turned copy back to this one.
        const QTransform turn =
            QImage::trueMatrix(QTransform().rotate(-tilt), copy.width(), copy.height());
        QImage upright = copy.convertToFormat(QImage::Format_RGB32)
                             .transformed(QTransform().rotate(-tilt), Qt::SmoothTransformation);
        // When the turned copy shows no face, the tilted result stands.
        if (std::optional<FaceLandmarks> straight = detector_->bestFace(upright)) {
            const QTransform back = turn.inverted();
            for (QPointF& p : straight->points)
                p = back.map(p);
            // Upright in the photo, as the predictor takes it: a box given back next frame
            // then covers the same face.
            QRectF box(QPointF(), straight->box.size());
            box.moveCenter(back.map(straight->box.center()));
            straight->box = box;
            face = straight;
        }
    }
    // With a scale of 0.2, a point at x = 100 in the copy lies at x = 500 in the photo.
    for (QPointF& p : face->points)
        p /= scale;
    face->box = QRectF(face->box.topLeft() / scale, face->box.size() / scale);
    return face;
}

std::optional<FaceLandmarks> FaceModel::detectOnly(const QImage& picture) const {
    return detector_->bestFace(picture);
}

std::optional<FaceLandmarks> FaceModel::pointsInBox(const QImage& picture,
                                                    const QRectF& box) const {
    return detector_->pointsInBox(picture, box);
}

void FaceModel::setWhileDetectingHook(std::function<void()> hook) {
    detector_->setWhileDetectingHook(std::move(hook));
}

std::optional<FaceLandmarks> FaceModel::analyse(const QImage& photo) const {
    if (photo.isNull() || photo.width() < 1 || photo.height() < 1)
        return std::nullopt;
    const int side = std::max(photo.width(), photo.height());
    const QImage copy = FaceAnalysisCopy(photo, kFaceAnalysisLongSide);
    const double scale = static_cast<double>(std::max(copy.width(), copy.height())) / side;
    if (std::optional<FaceLandmarks> face = detectMapped(copy, scale))
        return face;
    // The detector needs a face of about 80 pixels: try a copy twice the size.
    const int larger = 2 * std::max(copy.width(), copy.height());
    // A 4000 x 3000 photo is tried at 800 x 600 (scale 0.2), then at 1600 x 1200 (0.4); a 600 x
    // 400 one as it is, then enlarged to 1200 x 800 (2.0).
    const QImage big = ScaledToLongSide(photo, larger);
    return detectMapped(big, static_cast<double>(larger) / side);
}

} // namespace tavix
