#pragma once

#include "face/FaceLandmarks.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tavix {

class DlibFaceDetector;

// The long side of the copy a photo is analysed from; a face not found there is looked for
// again on a copy twice that size (a small face in a wide photo).
constexpr int kFaceAnalysisLongSide = 800;
// An eye line turned by more than this is analysed again on a copy turned upright.
constexpr double kFaceUprightRetryDegrees = 15.0;

// A loaded face model. Loading takes a second or two and about 100 MB: do it off the UI thread.
// Every call may come from any thread, several at once: none waits for another (up to
// DlibFaceDetector::kMaxDetectors detections at a time), and the model is read only once.
class FaceModel {
public:
    // Throws tavix::Error when the file is missing or is not a shape predictor, or when
    // `cancelled` (when given) is set before the file is read to its end.
    static std::shared_ptr<FaceModel> load(const QString& path,
                                           const std::atomic<bool>* cancelled = nullptr);
    ~FaceModel();

    // The best face of the photo as shown, its points and box in the photo's pixel coordinates;
    // nullopt when no face is found (a null photo has none). A face found upright on a turned
    // copy gets a box of the size found, around the found box's centre carried back.
    std::optional<FaceLandmarks> analyse(const QImage& photo) const;
    // The detector alone on this very picture, without reduction or second tries.
    std::optional<FaceLandmarks> detectOnly(const QImage& picture) const;
    // The points in a face box already known (e.g. the previous frame's), in the picture's pixel
    // coordinates: the shape predictor alone, many times cheaper than a detection. The result's
    // box is `box` rounded to whole pixels, its score 0 (nothing was detected). nullopt for a
    // null picture, an empty or non-finite box, or one less than half inside the picture.
    std::optional<FaceLandmarks> pointsInBox(const QImage& picture, const QRectF& box) const;

    // For tests: called by every detection while it holds its own detector, on the calling
    // thread. Set it while no call runs.
    void setWhileDetectingHook(std::function<void()> hook);

private:
    explicit FaceModel(std::unique_ptr<DlibFaceDetector> detector);
    std::optional<FaceLandmarks> detectMapped(const QImage& copy, double scale) const;
    std::unique_ptr<DlibFaceDetector> detector_;
};

// The copy of `photo` whose long side is at most `longSide` (the photo itself when smaller).
QImage FaceAnalysisCopy(const QImage& photo, int longSide);

} // namespace tavix
