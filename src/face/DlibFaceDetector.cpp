// The only file that includes dlib. It is compiled optimised in every build type (see
// CMakeLists.txt): the detector's loops are templates that run about 65 times slower at -O0.

#include "face/DlibFaceDetector.h"

#include "imaging/Error.h"

#include <algorithm>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/serialize.h>
#include <exception>
#include <fstream>

namespace tavix {

struct DlibFaceDetector::Impl {
    dlib::frontal_face_detector detector;
    dlib::shape_predictor predictor;
};

DlibFaceDetector::DlibFaceDetector(const QString& modelPath) : impl_(std::make_unique<Impl>()) {
    std::ifstream in(modelPath.toStdString(), std::ios::binary);
    if (!in)
        throw Error("cannot read the face model " + modelPath.toStdString());
    try {
        dlib::deserialize(impl_->predictor, in);
    } catch (const std::exception& e) {
        throw Error("not a face model: " + modelPath.toStdString() + ": " + e.what());
    }
    if (impl_->predictor.num_parts() != FaceLandmarks::kPointCount)
        throw Error("the face model " + modelPath.toStdString() + " does not give 68 points");
    // Made after the model is known to be good: building it takes a second.
    impl_->detector = dlib::get_frontal_face_detector();
}

DlibFaceDetector::~DlibFaceDetector() = default;

std::optional<FaceLandmarks> DlibFaceDetector::bestFace(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || grey.width() < 1 || grey.height() < 1)
        return std::nullopt;
    dlib::array2d<unsigned char> image(grey.height(), grey.width());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        std::copy(row, row + grey.width(), &image[y][0]);
    }
    std::vector<dlib::rect_detection> found;
    impl_->detector(image, found, 0.0);
    if (found.empty())
        return std::nullopt;
    const auto best = std::max_element(found.begin(), found.end());
    const dlib::full_object_detection shape = impl_->predictor(image, best->rect);
    FaceLandmarks face;
    face.score = best->detection_confidence;
    for (int i = 0; i < FaceLandmarks::kPointCount; ++i) {
        const dlib::point p = shape.part(static_cast<unsigned long>(i));
        face.points[static_cast<std::size_t>(i)] =
            QPointF(static_cast<double>(p.x()), static_cast<double>(p.y()));
    }
    return face;
}

} // namespace tavix
