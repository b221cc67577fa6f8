#pragma once

#include "face/FaceLandmarks.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace tavix {

class DlibFaceDetector;

// The long side of the copy a photo is analysed from; a face not found there is looked for
// again on a copy twice that size (a small face in a wide photo).
constexpr int kFaceAnalysisLongSide = 800;
// An eye line turned by more than this is analysed again on a copy turned upright.
constexpr double kFaceUprightRetryDegrees = 15.0;

// A loaded face model. Loading takes a second or two and about 100 MB: do it off the UI thread.
// analyse() may be called from any thread; calls are serialised.
class FaceModel {
public:
    // Throws tavix::Error when the file is missing or is not a shape predictor, or when
    // `cancelled` (when given) is set before the file is read to its end.
    static std::shared_ptr<FaceModel> load(const QString& path,
                                           const std::atomic<bool>* cancelled = nullptr);
    ~FaceModel();

    // The best face of the photo as shown, its points in the photo's pixel coordinates;
    // nullopt when no face is found (a null photo has none).
    std::optional<FaceLandmarks> analyse(const QImage& photo) const;
    // The detector alone on this very picture, without reduction or second tries.
    std::optional<FaceLandmarks> detectOnly(const QImage& picture) const;

private:
    explicit FaceModel(std::unique_ptr<DlibFaceDetector> detector);
    std::optional<FaceLandmarks> detectMapped(const QImage& copy, double scale) const;
    std::unique_ptr<DlibFaceDetector> detector_;
    mutable std::mutex mutex_;
};

// The copy of `photo` whose long side is at most `longSide` (the photo itself when smaller).
QImage FaceAnalysisCopy(const QImage& photo, int longSide);

} // namespace tavix
