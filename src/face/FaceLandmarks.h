#pragma once

#include <QPointF>
#include <QRectF>
#include <array>

namespace tavix {

// The 68 points of a face in the common annotation order (jaw 0-16, brows 17-26, nose 27-35,
// eyes 36-47, mouth 48-67), the box they were fitted in (in the same coordinates: a caller may
// give it back for the next frame) and the detector's score for the face (0 when the points come
// from a given box, where the detector did not run).
struct FaceLandmarks {
    static constexpr int kPointCount = 68;
    std::array<QPointF, kPointCount> points{};
    QRectF box;
    double score = 0;
};

// The mean of points first..last (inclusive).
QPointF MeanOfPoints(const FaceLandmarks& face, int first, int last);
// The eye centres as seen in the picture: the one at the image's left, then the other.
QPointF LeftEyeCentre(const FaceLandmarks& face);
QPointF RightEyeCentre(const FaceLandmarks& face);
// The eye line's angle in degrees, clockwise on screen (y grows downwards) positive.
double EyeLineDegrees(const FaceLandmarks& face);

} // namespace tavix
