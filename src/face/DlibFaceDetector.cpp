// The only file that includes dlib. It is compiled optimised in every build type (see
// CMakeLists.txt): the detector's loops are templates that run about 65 times slower at -O0.

#include "face/DlibFaceDetector.h"

#include "imaging/Error.h"
#include "imaging/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <condition_variable>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/serialize.h>
#include <exception>
#include <istream>
#include <limits>
#include <streambuf>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <mutex>
#include <vector>

namespace tavix {

namespace {

// The model file through a plain buffer of our own. dlib reads the model a few bytes at a time
// through sgetn, which the standard file buffer serves through a general path costing about a
// tenth of the whole read; here a request inside the buffer is one copy. Each refill also asks
// whether the read is still wanted, so an abandoned read ends within a buffer's worth.
class ModelFileBuffer final : public std::streambuf {
public:
    ModelFileBuffer(RegularFile file, const std::atomic<bool>* cancelled)
        : file_(std::move(file)), cancelled_(cancelled), buffer_(kBufferBytes) {}

    bool cancelledSeen() const { return cancelledSeen_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (cancelled_ != nullptr && cancelled_->load(std::memory_order_relaxed)) {
            cancelledSeen_ = true;
            return traits_type::eof();
        }
        ssize_t got = 0;
        do {
            got = ::read(file_.descriptor(), buffer_.data(), buffer_.size());
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        return traits_type::to_int_type(*gptr());
    }

    std::streamsize xsgetn(char* out, std::streamsize count) override {
        std::streamsize done = 0;
        while (done < count) {
            if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof()))
                break;
            // At most the buffer's size, so it fits gbump's int.
            const std::streamsize chunk = std::min<std::streamsize>(count - done, egptr() - gptr());
            std::memcpy(out + done, gptr(), static_cast<std::size_t>(chunk));
            gbump(static_cast<int>(chunk));
            done += chunk;
        }
        return done;
    }

private:
    static constexpr std::size_t kBufferBytes = std::size_t(1) << 20;
    RegularFile file_;
    const std::atomic<bool>* cancelled_;
    std::vector<char> buffer_;
    bool cancelledSeen_ = false;
};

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

DlibFaceDetector::DlibFaceDetector(const QString& modelPath, const std::atomic<bool>* cancelled)
    : impl_(std::make_unique<Impl>()) {
    QString problem;
    std::optional<RegularFile> file =
        OpenRegularFile(modelPath, std::numeric_limits<qint64>::max(), &problem);
    if (!file)
        throw Error("cannot read the face model " + modelPath.toStdString() + ": " +
                    problem.toStdString());
    // The detector is unpacked from data compiled into the library, about half of the whole
    // read, and needs nothing from the file: it is built beside the file's reading when a second
    // thread can be had.
    bool detectorBuilt = false;
    std::exception_ptr detectorFailure;
    const auto buildDetector = [this, &detectorBuilt, &detectorFailure] {
        try {
            impl_->prototype = dlib::get_frontal_face_detector();
            detectorBuilt = true;
        } catch (...) {
            detectorFailure = std::current_exception();
        }
    };
    ModelFileBuffer buffer(*std::move(file), cancelled);
    std::istream in(&buffer);
    std::string failure;
    {
        std::thread builder;
        // Joined however this block is left: the builder writes into impl_.
        const struct Joiner {
            std::thread& thread;
            ~Joiner() {
                if (thread.joinable())
                    thread.join();
            }
        } joiner{builder};
        try {
            builder = std::thread(buildDetector);
        } catch (const std::system_error&) {
            // No thread to spare: built after the file, on this thread.
        }
        try {
            dlib::deserialize(impl_->predictor, in);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    if (buffer.cancelledSeen())
        throw Error("the reading of the face model " + modelPath.toStdString() + " was cancelled");
    if (!failure.empty())
        throw Error("not a face model: " + modelPath.toStdString() + ": " + failure);
    if (impl_->predictor.num_parts() != FaceLandmarks::kPointCount)
        throw Error("the face model " + modelPath.toStdString() + " does not give 68 points");
    if (!detectorBuilt && !detectorFailure)
        buildDetector();
    if (detectorFailure)
        std::rethrow_exception(detectorFailure);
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
