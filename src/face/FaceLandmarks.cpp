#include "face/FaceLandmarks.h"

#include <cmath>
#include <numbers>

namespace tavix {

QPointF MeanOfPoints(const FaceLandmarks& face, int first, int last) {
    QPointF sum;
    for (int i = first; i <= last; ++i)
        sum += face.points[static_cast<std::size_t>(i)];
    return sum / (last - first + 1);
}

// Points 36-41 are the eye at the image's left (the person's right eye).
QPointF LeftEyeCentre(const FaceLandmarks& face) {
    return MeanOfPoints(face, 36, 41);
}

QPointF RightEyeCentre(const FaceLandmarks& face) {
    return MeanOfPoints(face, 42, 47);
}

double EyeLineDegrees(const FaceLandmarks& face) {
    const QPointF v = RightEyeCentre(face) - LeftEyeCentre(face);
    return std::atan2(v.y(), v.x()) * 180.0 / std::numbers::pi;
}

} // namespace tavix
