#pragma once

#include "face/FaceLandmarks.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>

namespace tavix {

// The detector and the 68-point shape predictor behind a plain interface: no caller sees a
// type of the library that does the work. Not safe for concurrent use; FaceModel serialises.
class DlibFaceDetector {
public:
    // Reads the shape predictor; throws tavix::Error when the file cannot be read or is not a
    // shape predictor, or when `cancelled` (when given) is set while it is read.
    explicit DlibFaceDetector(const QString& modelPath,
                              const std::atomic<bool>* cancelled = nullptr);
    ~DlibFaceDetector();
    DlibFaceDetector(const DlibFaceDetector&) = delete;
    DlibFaceDetector& operator=(const DlibFaceDetector&) = delete;

    // The face with the highest score above the detector's own threshold (0), its points in
    // the picture's pixel coordinates; nullopt when there is none.
    std::optional<FaceLandmarks> bestFace(const QImage& picture);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tavix
