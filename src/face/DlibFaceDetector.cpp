// The only file that includes dlib. It is compiled optimised in every build type (see
// CMakeLists.txt): the detector's loops are templates that run about 65 times slower at -O0.

#include "face/DlibFaceDetector.h"

#include "imaging/Error.h"
#include "imaging/FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

} // namespace

struct DlibFaceDetector::Impl {
    dlib::frontal_face_detector detector;
    dlib::shape_predictor predictor;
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
            impl_->detector = dlib::get_frontal_face_detector();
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
