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

// The detector and the 68-point shape predictor behind a plain interface: no caller sees a
// type of the library that does the work. Safe for concurrent use: the shape predictor is one
// read-only copy shared by every call; the detector keeps scratch state while it runs, so each
// running call takes one of its own from a small pool.
class DlibFaceDetector {
public:
    // At most this many detectors exist at once; a call beyond waits for one to come back.
    static constexpr int kMaxDetectors = 4;

    // Reads the shape predictor; throws tavix::Error when the file cannot be read or is not a
    // shape predictor, or when `cancelled` (when given) is set while it is read.
    explicit DlibFaceDetector(const QString& modelPath,
                              const std::atomic<bool>* cancelled = nullptr);
    ~DlibFaceDetector();
    DlibFaceDetector(const DlibFaceDetector&) = delete;
    DlibFaceDetector& operator=(const DlibFaceDetector&) = delete;

    // The face with the highest score above the detector's own threshold (0), its points and
    // box in the picture's pixel coordinates; nullopt when there is none.
    std::optional<FaceLandmarks> bestFace(const QImage& picture) const;
    // The shape predictor alone on `box` (the picture's pixel coordinates, rounded to whole
    // pixels); score 0. nullopt when the box is empty or less than half of it lies in the
    // picture. Points near a picture edge may lie outside it, where the face goes on.
    std::optional<FaceLandmarks> pointsInBox(const QImage& picture, const QRectF& box) const;

    // Called by every detection while it holds its detector, from the calling thread: lets a
    // test keep one detector busy while it watches another call. Set it while no call runs.
    void setWhileDetectingHook(std::function<void()> hook);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavix
