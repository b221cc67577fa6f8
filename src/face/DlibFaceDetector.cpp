// The only file that includes dlib. It is compiled optimised in every build type (see
// CMakeLists.txt): the detector's loops are templates that run about 65 times slower at -O0.

#include "face/DlibFaceDetector.h"

#include "imaging/Error.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/serialize.h>
#include <exception>
#include <fstream>
#include <mutex>
#include <vector>

namespace tavix {

namespace {

using Detector = dlib::frontal_face_detector;

// The region of `picture` in grey, as the library reads pictures.
dlib::array2d<unsigned char> GreyOf(const QImage& picture, const QRect& region) {
    const QImage grey = (region == picture.rect() ? picture : picture.copy(region))
                            .convertToFormat(QImage::Format_Grayscale8);
    dlib::array2d<unsigned char> image(grey.height(), grey.width());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        std::copy(row, row + grey.width(), &image[y][0]);
    }
    return image;
}

FaceLandmarks LandmarksOf(const dlib::full_object_detection& shape, QPointF offset) {
    FaceLandmarks face;
    const dlib::rectangle r = shape.get_rect();
    face.box = QRectF(static_cast<double>(r.left()), static_cast<double>(r.top()),
                      static_cast<double>(r.width()), static_cast<double>(r.height()))
                   .translated(offset);
    for (int i = 0; i < FaceLandmarks::kPointCount; ++i) {
        const dlib::point p = shape.part(static_cast<unsigned long>(i));
        face.points[static_cast<std::size_t>(i)] =
            QPointF(static_cast<double>(p.x()), static_cast<double>(p.y())) + offset;
    }
    return face;
}

// Far beyond any picture the program opens, and well inside the library's coordinate type.
constexpr double kCoordinateLimit = 1e7;

} // namespace

struct DlibFaceDetector::Impl {
    // Read-only once loaded: its operator() is const and keeps no state, so every call shares it.
    dlib::shape_predictor predictor;
    // Never runs: new detectors are copied from it, much cheaper than building one.
    Detector prototype;

    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<Detector>> idle;
    int made = 0;
    std::function<void()> whileDetecting;

    // One detector for the caller alone until it is destroyed.
    class Lease {
    public:
        explicit Lease(Impl& impl) : impl_(impl) {
            std::unique_lock lock(impl_.mutex);
            impl_.returned.wait(
                lock, [this] { return !impl_.idle.empty() || impl_.made < kMaxDetectors; });
            if (!impl_.idle.empty()) {
                detector_ = std::move(impl_.idle.back());
                impl_.idle.pop_back();
                return;
            }
            ++impl_.made;
            lock.unlock();
            try {
                detector_ = std::make_unique<Detector>(impl_.prototype);
            } catch (...) {
                lock.lock();
                --impl_.made;
                impl_.returned.notify_one();
                throw;
            }
        }
        ~Lease() {
            {
                const std::lock_guard lock(impl_.mutex);
                impl_.idle.push_back(std::move(detector_));
            }
            impl_.returned.notify_one();
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Detector& detector() { return *detector_; }

    private:
        Impl& impl_;
        std::unique_ptr<Detector> detector_;
    };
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
    impl_->prototype = dlib::get_frontal_face_detector();
    // A returned detector must find its place without allocating.
    impl_->idle.reserve(kMaxDetectors);
}

DlibFaceDetector::~DlibFaceDetector() = default;

void DlibFaceDetector::setWhileDetectingHook(std::function<void()> hook) {
    impl_->whileDetecting = std::move(hook);
}

std::optional<FaceLandmarks> DlibFaceDetector::bestFace(const QImage& picture) const {
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return std::nullopt;
    const dlib::array2d<unsigned char> image = GreyOf(picture, picture.rect());
    std::vector<dlib::rect_detection> found;
    {
        Impl::Lease lease(*impl_);
        if (impl_->whileDetecting)
            impl_->whileDetecting();
        lease.detector()(image, found, 0.0);
    }
    if (found.empty())
        return std::nullopt;
    const auto best = std::max_element(found.begin(), found.end());
    FaceLandmarks face = LandmarksOf(impl_->predictor(image, best->rect), QPointF());
    face.score = best->detection_confidence;
    return face;
}

std::optional<FaceLandmarks> DlibFaceDetector::pointsInBox(const QImage& picture,
                                                           const QRectF& box) const {
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1)
        return std::nullopt;
    const double edges[] = {box.left(), box.top(), box.right(), box.bottom()};
    if (!std::all_of(std::begin(edges), std::end(edges),
                     [](double v) { return std::isfinite(v) && std::abs(v) < kCoordinateLimit; }))
        return std::nullopt;
    // Whole pixels, as the library's rectangles count them (right and bottom inclusive).
    const long left = std::lround(box.left());
    const long top = std::lround(box.top());
    const long right = std::lround(box.right()) - 1;
    const long bottom = std::lround(box.bottom()) - 1;
    if (right < left || bottom < top)
        return std::nullopt;
    const QRect whole(static_cast<int>(left), static_cast<int>(top),
                      static_cast<int>(right - left + 1), static_cast<int>(bottom - top + 1));
    const QRect inside = whole.intersected(picture.rect());
    const double area = static_cast<double>(whole.width()) * whole.height();
    if (inside.isEmpty() || 2.0 * inside.width() * inside.height() < area)
        return std::nullopt;
    // The predictor reads pixels around the box too; a margin of one box on every side keeps
    // its reading the same as on the whole picture while a small box on a large photo
    // converts only its neighbourhood.
    const QRect region =
        whole.adjusted(-whole.width(), -whole.height(), whole.width(), whole.height())
            .intersected(picture.rect());
    const dlib::array2d<unsigned char> image = GreyOf(picture, region);
    const dlib::rectangle rect(left - region.left(), top - region.top(), right - region.left(),
                               bottom - region.top());
    FaceLandmarks face = LandmarksOf(impl_->predictor(image, rect), QPointF(region.topLeft()));
    face.score = 0;
    return face;
}

} // namespace tavix
