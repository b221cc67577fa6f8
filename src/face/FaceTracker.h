#pragma once

#include "face/FaceLandmarks.h"
#include "face/OneEuroFilter.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QObject;

namespace tavix {

class FaceModel;

// What the tracker says about one camera frame.
struct TrackedFrame {
    std::uint64_t id = 0;    // numbered by the tracker from 1, in the order frames were given
    std::int64_t timeUs = 0; // the frame's own time stamp, as given
    // The smoothed points in the frame's pixel coordinates (the box is the one they were
    // fitted in, unsmoothed); nullopt when the frame shows no face.
    std::optional<FaceLandmarks> face;
    bool detected = false; // this frame ran the detector (face lost, or re-anchoring)
};

struct FaceTrackSettings {
    // A detection every this many frames even while the face is followed: at 30 frames a second
    // a face that left (which the points alone cannot tell) is noticed within a third of a
    // second, and the detector's share of the work stays near a tenth of a detection per frame.
    int reanchorEvery = 10;
    // The long side of the reduced copy the detector looks at; a face too small there is looked
    // for again at twice the size (FaceModel::analyse).
    int detectLongSide = 320;
    // Per coordinate, in pixels and seconds. A still face's points (a pixel or two of sensor
    // noise, a few pixels a second of apparent speed) are smoothed at a cut-off of a few hertz
    // and stay within a fraction of a pixel; a face moving a hundred pixels a second or more is
    // smoothed at fifty hertz and more, so its items do not trail behind it.
    OneEuroSettings smoothing{1.0, 0.5, 1.0};
};

// One face followed through a sequence of frames, synchronously: detection on a reduced copy
// when the face is lost (and every `reanchorEvery` frames), otherwise the points from the box
// the previous frame's points give; the points smoothed per coordinate. Not thread-safe: one
// caller at a time (FaceTracker runs it on its worker).
class FaceTrack {
public:
    explicit FaceTrack(std::shared_ptr<const FaceModel> model, FaceTrackSettings settings = {});

    // Analyses `frame` (any format; a null one shows no face), taken at `timeUs`.
    TrackedFrame step(const QImage& frame, std::uint64_t id, std::int64_t timeUs);
    // Forgets the face: the next frame runs a detection.
    void lose();

private:
    // Where the detector's box sits relative to the points, in the face's own measure (its
    // centre, spread and eye-line angle): carried from a detection to the frames after it.
    struct BoxShape {
        QPointF offset; // box centre minus points' centre, face turned upright, per unit spread
        double width = 0;
        double height = 0;
    };
    std::optional<FaceLandmarks> detect(const QImage& frame);
    QRectF boxFor(const FaceLandmarks& face) const;
    FaceLandmarks smoothed(const FaceLandmarks& raw, std::int64_t timeUs);

    std::shared_ptr<const FaceModel> model_;
    FaceTrackSettings settings_;
    std::optional<FaceLandmarks> last_; // unsmoothed: the next frame's box comes from it
    BoxShape shape_;
    int sinceDetection_ = 0;
    std::vector<OneEuroFilter> filters_; // x and y of each point
};

// Runs a FaceTrack on a thread of its own for frames given on the caller's thread, always on the
// newest frame: a frame given while another is analysed takes the one waiting slot, replacing
// (dropping) any frame still waiting there. Each result goes to `onResult` on the thread that
// made the tracker (through its event loop). The destructor waits for the frame being analysed
// and delivers nothing more.
class FaceTracker {
public:
    using Receiver = std::function<void(const TrackedFrame&)>;

    FaceTracker(std::shared_ptr<const FaceModel> model, Receiver onResult,
                FaceTrackSettings settings = {});
    ~FaceTracker();
    FaceTracker(const FaceTracker&) = delete;
    FaceTracker& operator=(const FaceTracker&) = delete;

    // Hands a frame over; returns the id its result will carry.
    std::uint64_t submit(const QImage& frame, std::int64_t timeUs);
    // Frames replaced in the slot before they were analysed.
    std::uint64_t droppedFrames() const { return dropped_.load(); }

private:
    struct Waiting {
        QImage frame;
        std::uint64_t id = 0;
        std::int64_t timeUs = 0;
    };
    void run();

    FaceTrack track_;
    Receiver onResult_;
    std::unique_ptr<QObject> home_; // on the caller's thread: results are posted to it
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Waiting> waiting_;
    bool stopping_ = false;
    std::uint64_t nextId_ = 1;
    std::atomic<std::uint64_t> dropped_{0};
    std::thread worker_;
};

} // namespace tavix
