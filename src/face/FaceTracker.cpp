#include "face/FaceTracker.h"

#include "face/FaceModel.h"

#include <QObject>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace tavix {

namespace {

// A face whose spread changes more than this between two frames was not followed: the points
// slid off it (or onto something else), and the frame is detected afresh.
constexpr double kLargestSpreadChange = 1.3;

QPointF Centre(const FaceLandmarks& face) {
    return MeanOfPoints(face, 0, FaceLandmarks::kPointCount - 1);
}

// The root-mean-square distance of the points from their centre: the face's size, whatever
// its turn.
double Spread(const FaceLandmarks& face, QPointF centre) {
    double sum = 0;
    for (const QPointF& p : face.points) {
        const QPointF v = p - centre;
        sum += QPointF::dotProduct(v, v);
    }
    return std::sqrt(sum / FaceLandmarks::kPointCount);
}

// The detector and the predictor read 8-bit grey from the usual formats; anything else is
// brought to one of them first, so an odd camera format cannot reach them.
QImage Analysable(const QImage& frame) {
    switch (frame.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_Grayscale8:
        return frame;
    default:
        return frame.convertToFormat(QImage::Format_RGB32);
    }
}

} // namespace

FaceTrack::FaceTrack(std::shared_ptr<const FaceModel> model, FaceTrackSettings settings)
    : model_(std::move(model)), settings_(settings),
      filters_(2 * FaceLandmarks::kPointCount, OneEuroFilter(settings.smoothing)) {
    settings_.reanchorEvery = std::max(1, settings_.reanchorEvery);
    settings_.detectLongSide = std::max(80, settings_.detectLongSide);
}

void FaceTrack::lose() {
    last_.reset();
    for (OneEuroFilter& f : filters_)
        f.reset();
}

std::optional<FaceLandmarks> FaceTrack::detect(const QImage& frame) {
    const QImage copy = FaceAnalysisCopy(frame, settings_.detectLongSide);
    const double scale = static_cast<double>(std::max(copy.width(), copy.height())) /
                         std::max(frame.width(), frame.height());
    const std::optional<FaceLandmarks> found = model_->analyse(copy);
    if (!found)
        return std::nullopt;
    const QRectF box(found->box.topLeft() / scale, found->box.size() / scale);
    // The points again on the whole frame, from the found box: the reduced copy's are coarser.
    std::optional<FaceLandmarks> face = model_->pointsInBox(frame, box);
    if (!face) {
        face = found;
        for (QPointF& p : face->points)
            p /= scale;
    }
    face->box = box;
    face->score = found->score;
    const QPointF centre = Centre(*face);
    const double spread = Spread(*face, centre);
    if (!(spread > 0))
        return std::nullopt;
    const QTransform upright = QTransform().rotate(-EyeLineDegrees(*face));
    shape_.offset = upright.map(box.center() - centre) / spread;
    shape_.width = box.width() / spread;
    shape_.height = box.height() / spread;
    return face;
}

QRectF FaceTrack::boxFor(const FaceLandmarks& face) const {
    const QPointF centre = Centre(face);
    const double spread = Spread(face, centre);
    const QTransform turn = QTransform().rotate(EyeLineDegrees(face));
    QRectF box(0, 0, shape_.width * spread, shape_.height * spread);
    box.moveCenter(centre + turn.map(shape_.offset) * spread);
    return box;
}

FaceLandmarks FaceTrack::smoothed(const FaceLandmarks& raw, std::int64_t timeUs) {
    FaceLandmarks out = raw;
    const double t = static_cast<double>(timeUs) / 1e6;
    for (std::size_t i = 0; i < out.points.size(); ++i) {
        out.points[i].setX(filters_[2 * i].filter(raw.points[i].x(), t));
        out.points[i].setY(filters_[2 * i + 1].filter(raw.points[i].y(), t));
    }
    return out;
}

TrackedFrame FaceTrack::step(const QImage& input, std::uint64_t id, std::int64_t timeUs) {
    TrackedFrame result;
    result.id = id;
    result.timeUs = timeUs;
    if (input.isNull() || input.width() < 1 || input.height() < 1) {
        lose();
        return result;
    }
    const QImage frame = Analysable(input);

    std::optional<FaceLandmarks> face;
    if (last_ && sinceDetection_ + 1 < settings_.reanchorEvery) {
        face = model_->pointsInBox(frame, boxFor(*last_));
        if (face) {
            const double before = Spread(*last_, Centre(*last_));
            const double now = Spread(*face, Centre(*face));
            if (now > before * kLargestSpreadChange || now * kLargestSpreadChange < before)
                face.reset();
        }
        if (face)
            ++sinceDetection_;
    }
    if (!face) {
        const bool wasFollowing = last_.has_value();
        face = detect(frame);
        result.detected = true;
        sinceDetection_ = 0;
        if (!face) {
            lose();
            return result;
        }
        // A face found after it was lost starts its smoothing afresh, where it is now.
        if (!wasFollowing)
            lose();
    }
    last_ = face;
    result.face = smoothed(*face, timeUs);
    return result;
}

FaceTracker::FaceTracker(std::shared_ptr<const FaceModel> model, Receiver onResult,
                         FaceTrackSettings settings)
    : track_(std::move(model), settings), onResult_(std::move(onResult)),
      home_(std::make_unique<QObject>()) {
    worker_ = std::thread([this] { run(); });
}

FaceTracker::~FaceTracker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.reset();
    }
    wake_.notify_one();
    worker_.join();
    // Results posted but not yet delivered go with the object they were posted to.
    home_.reset();
}

std::uint64_t FaceTracker::submit(const QImage& frame, std::int64_t timeUs) {
    std::uint64_t id = 0;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        if (waiting_)
            dropped_.fetch_add(1);
        waiting_ = Waiting{frame, id, timeUs};
    }
    wake_.notify_one();
    return id;
}

void FaceTracker::run() {
    for (;;) {
        Waiting next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_.has_value(); });
            if (stopping_)
                return;
            next = std::move(*waiting_);
            waiting_.reset();
        }
        const TrackedFrame result = track_.step(next.frame, next.id, next.timeUs);
        next.frame = QImage(); // the caller's frame is not kept beyond its analysis
        QMetaObject::invokeMethod(
            home_.get(), [this, result] { onResult_(result); }, Qt::QueuedConnection);
    }
}

} // namespace tavix
