// The face tracker on the recorded sequence: the sample portrait moved, turned by up to 20
// degrees either way and scaled over 300 frames of 640 x 480, kept as JPEG (as a camera's MJPEG
// stream) and decoded as each frame arrives, then given to the tracker as a camera would.
//   throughput   frames given one after the other as soon as the last result came back
//   at 30 fps    frames given every 33.3 ms: latency from a frame's arrival to its result on the
//                caller's thread, and the processor time the tracking takes (the making of the
//                frames on the caller's thread is taken off)
//   accuracy     every frame analysed in order: the glasses' centre as the fit rules place it on
//                the tracked face, against the same on the full analysis of that frame (what the
//                fit button does), in eye distances of the frame
//   jitter       a still sequence of 90 frames: the glasses' centre's standard deviation
#include "TrackerFigures.h"

#include "PeakRss.h"
#include "catalog/Paths.h"
#include "face/FaceModel.h"
#include "face/FaceTracker.h"
#include "face/Fitting.h"
#include "imaging/Jpeg.h"
#include "support/FaceSequence.h"
#include "support/TestFace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace tavix::bench {
namespace {

constexpr int kFrames = 300;
constexpr int kStillFrames = 90;

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Glasses with round lenses whose openings the fit rules find.
FitItem Glasses() {
    return DescribeItem(test::DrawGlasses(), FitRule::Glasses, std::nullopt);
}

// Where the fit rules put the glasses' centre (between the lens anchors) on a face shown at its
// frame's own size, the turn included.
std::optional<QPointF> GlassesCentre(const FaceLandmarks& face, const FitItem& item) {
    const std::optional<FitPlacement> p = PlaceItem(FitRule::Glasses, face, item);
    if (!p || !item.anchors)
        return std::nullopt;
    const LayerGeometry& g = p->geometry;
    const QPointF anchor = (item.anchors->first + item.anchors->second) / 2;
    const QPointF at(g.left + anchor.x() * g.width / item.picture.width(),
                     g.top + anchor.y() * g.height / item.picture.height());
    const QPointF middle(g.left + g.width / 2.0, g.top + g.height / 2.0);
    return QTransform()
        .translate(middle.x(), middle.y())
        .rotate(p->angle)
        .translate(-middle.x(), -middle.y())
        .map(at);
}

double Percentile(std::vector<double> v, double q) {
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

std::vector<QByteArray> Record(const QImage& portrait, int count, bool still) {
    std::vector<QByteArray> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(BitmapToJpeg(test::SequenceFrame(portrait, i, count, still), 90));
    return frames;
}

} // namespace

int PrintTrackerFigures() {
    if (!QFileInfo::exists(FaceModelPath())) {
        std::fprintf(stderr, "tavix_bench: no face model at %s\n", qPrintable(FaceModelPath()));
        return 1;
    }
    const std::shared_ptr<FaceModel> model = FaceModel::load(FaceModelPath());
    const QImage portrait =
        LoadJpegFile(QStringLiteral(TAVIX_SOURCE_DIR "/content/photo/astronaut.jpg"));
    const std::vector<QByteArray> moving = Record(portrait, kFrames, false);
    const std::vector<QByteArray> still = Record(portrait, kStillFrames, true);
    const FitItem glasses = Glasses();
    int failures = 0;

    // Throughput: the next frame as soon as the last result is back.
    {
        int results = 0;
        FaceTracker tracker(model, [&](const TrackedFrame&) { ++results; });
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < kFrames; ++i) {
            tracker.submit(JpegToBitmap(moving[static_cast<std::size_t>(i)]),
                           test::SequenceTimeUs(i));
            while (results <= i)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        std::printf("tracker_fps %.1f\n", kFrames * 1000.0 / static_cast<double>(wall.elapsed()));
    }

    // 30 frames a second in: latency and processor use.
    {
        std::vector<qint64> arrival(kFrames, 0);
        std::vector<double> latencies;
        QElapsedTimer clock;
        FaceTracker tracker(model, [&](const TrackedFrame& r) {
            latencies.push_back(static_cast<double>(clock.nsecsElapsed() - arrival[r.id - 1]) /
                                1e6);
        });
        double making = 0;
        const double cpu0 = ProcessCpuSeconds();
        clock.start();
        for (int i = 0; i < kFrames; ++i) {
            const qint64 due = static_cast<qint64>(i) * test::kSequenceFrameMicroseconds * 1000;
            while (clock.nsecsElapsed() < due)
                QCoreApplication::processEvents(
                    QEventLoop::AllEvents,
                    static_cast<int>(std::max<qint64>(1, (due - clock.nsecsElapsed()) / 1000000)));
            const double m0 = ThreadCpuSeconds();
            const QImage frame = JpegToBitmap(moving[static_cast<std::size_t>(i)]);
            making += ThreadCpuSeconds() - m0;
            arrival[static_cast<std::size_t>(i)] = clock.nsecsElapsed();
            tracker.submit(frame, test::SequenceTimeUs(i));
        }
        while (latencies.size() + tracker.droppedFrames() < static_cast<std::size_t>(kFrames))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        const double cores = (ProcessCpuSeconds() - cpu0 - making) / seconds;
        std::printf("tracker_latency_median_ms %.1f\n", Percentile(latencies, 0.5));
        std::printf("tracker_cores_at_30fps %.2f\n", cores);
        std::printf("tracker_dropped_at_30fps %llu\n",
                    static_cast<unsigned long long>(tracker.droppedFrames()));
    }

    // Accuracy: every frame, in order, against the fit button's full analysis.
    {
        FaceTrack track(model);
        std::vector<double> errors;
        for (int i = 0; i < kFrames; ++i) {
            const QImage frame = JpegToBitmap(moving[static_cast<std::size_t>(i)]);
            const TrackedFrame got =
                track.step(frame, static_cast<std::uint64_t>(i + 1), test::SequenceTimeUs(i));
            const std::optional<FaceLandmarks> full = model->analyse(frame);
            if (!full) {
                continue; // the fit button would find nothing either
            }
            const double d = std::hypot(RightEyeCentre(*full).x() - LeftEyeCentre(*full).x(),
                                        RightEyeCentre(*full).y() - LeftEyeCentre(*full).y());
            const std::optional<QPointF> want = GlassesCentre(*full, glasses);
            const std::optional<QPointF> at =
                got.face ? GlassesCentre(*got.face, glasses) : std::nullopt;
            if (!want)
                continue;
            errors.push_back(at ? std::hypot(at->x() - want->x(), at->y() - want->y()) / d
                                : INFINITY);
        }
        std::printf("tracker_glasses_error_p95_eye_distances %.3f\n", Percentile(errors, 0.95));
        std::printf("tracker_glasses_compared_frames %zu\n", errors.size());
        failures += errors.empty() ? 1 : 0;
    }

    // Jitter on a still sequence.
    {
        FaceTrack track(model);
        std::vector<QPointF> centres;
        for (int i = 0; i < kStillFrames; ++i) {
            const TrackedFrame got =
                track.step(JpegToBitmap(still[static_cast<std::size_t>(i)]),
                           static_cast<std::uint64_t>(i + 1), test::SequenceTimeUs(i));
            if (got.face && i >= 3)
                if (const std::optional<QPointF> c = GlassesCentre(*got.face, glasses))
                    centres.push_back(*c);
        }
        QPointF mean;
        for (const QPointF& c : centres)
            mean += c / static_cast<double>(centres.size());
        double variance = 0;
        for (const QPointF& c : centres)
            variance +=
                QPointF::dotProduct(c - mean, c - mean) / static_cast<double>(centres.size());
        std::printf("tracker_still_glasses_sd_px %.3f\n", std::sqrt(variance));
        failures += centres.empty() ? 1 : 0;
    }
    std::printf("tracker_peak_rss_kib %ld\n", PeakRssKiB());
    return failures == 0 ? 0 : 1;
}

} // namespace tavix::bench
