// The face tracker on generated camera sequences of the sample portrait, with the real model.

#include "face/FaceTracker.h"

#include "catalog/Paths.h"
#include "face/FaceModel.h"
#include "imaging/PictureFile.h"
#include "support/FaceSequence.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <latch>
#include <vector>

namespace tavix {
namespace {

double Distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QPointF EyesCentre(const FaceLandmarks& face) {
    return (LeftEyeCentre(face) + RightEyeCentre(face)) / 2;
}

double EyeDistance(const FaceLandmarks& face) {
    return Distance(LeftEyeCentre(face), RightEyeCentre(face));
}

class FaceTracking : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Results come back through the caller's event loop.
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "face_tracker_tests";
            static char* argv[] = {name, nullptr};
            app_ = new QCoreApplication(argc, argv);
        }
        if (QFileInfo::exists(FaceModelPath()))
            model_ = FaceModel::load(FaceModelPath());
        portrait_ =
            LoadPictureByExtension(QStringLiteral(TAVIX_SOURCE_DIR "/content/photo/astronaut.jpg"));
    }
    static void TearDownTestSuite() { model_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(model_) << "no face model at " << FaceModelPath().toStdString()
                            << " (Debian's libdlib-data)";
        ASSERT_FALSE(portrait_.isNull());
    }
    static QImage Frame(int index, int count, bool still = false) {
        return test::SequenceFrame(portrait_, index, count, still);
    }
    // Runs the caller's event loop until `done`, failing after a generous deadline (a hang,
    // not a slow machine).
    template <typename Done> static void DeliverUntil(Done done) {
        const QDeadlineTimer deadline(120000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 200);
        ASSERT_TRUE(done()) << "no result in two minutes";
    }

    static QCoreApplication* app_;
    static std::shared_ptr<FaceModel> model_;
    static QImage portrait_;
};
QCoreApplication* FaceTracking::app_ = nullptr;
std::shared_ptr<FaceModel> FaceTracking::model_;
QImage FaceTracking::portrait_;

// A face moving, turning by up to 20 degrees either way and changing size: the tracked points
// stay near the full analysis of each frame, and most frames do without a detection.
TEST_F(FaceTracking, MovingFaceFollowsTheFullAnalysisOfEachFrame) {
    constexpr int kFrames = 30;
    FaceTrack track(model_);
    std::vector<double> errors; // every point of every frame, in eye distances of the frame
    std::vector<double> eyeErrors;
    int detections = 0;
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE(i);
        const QImage frame = Frame(i, kFrames);
        const TrackedFrame got =
            track.step(frame, static_cast<std::uint64_t>(i + 1), test::SequenceTimeUs(i));
        EXPECT_EQ(got.id, static_cast<std::uint64_t>(i + 1));
        EXPECT_EQ(got.timeUs, test::SequenceTimeUs(i));
        detections += got.detected ? 1 : 0;
        const std::optional<FaceLandmarks> full = model_->analyse(frame);
        ASSERT_TRUE(full);
        ASSERT_TRUE(got.face);
        const double d = EyeDistance(*full);
        for (std::size_t p = 0; p < full->points.size(); ++p)
            errors.push_back(Distance(got.face->points[p], full->points[p]) / d);
        eyeErrors.push_back(Distance(EyesCentre(*got.face), EyesCentre(*full)) / d);
    }
    std::sort(errors.begin(), errors.end());
    std::sort(eyeErrors.begin(), eyeErrors.end());
    const auto p95 = [](const std::vector<double>& v) { return v[v.size() * 95 / 100]; };
    EXPECT_LE(p95(errors), 0.1) << "largest " << errors.back();
    EXPECT_LE(p95(eyeErrors), 0.1) << "largest " << eyeErrors.back();
    EXPECT_LE(detections, kFrames / FaceTrackSettings{}.reanchorEvery + 2);
}

// A still face seen through sensor noise: the eyes' centre stays within half a pixel.
TEST_F(FaceTracking, StillFaceStaysStill) {
    constexpr int kFrames = 30;
    FaceTrack track(model_);
    std::vector<QPointF> centres;
    for (int i = 0; i < kFrames; ++i) {
        const TrackedFrame got = track.step(
            Frame(i, kFrames, true), static_cast<std::uint64_t>(i + 1), test::SequenceTimeUs(i));
        ASSERT_TRUE(got.face) << i;
        if (i >= 3) // the first frames settle from the first detection
            centres.push_back(EyesCentre(*got.face));
    }
    QPointF mean;
    for (const QPointF& c : centres)
        mean += c / static_cast<double>(centres.size());
    double variance = 0;
    for (const QPointF& c : centres)
        variance += QPointF::dotProduct(c - mean, c - mean) / static_cast<double>(centres.size());
    EXPECT_LE(std::sqrt(variance), 0.5);
}

// The face leaves the frame (only the wall is left) and comes back: "no face" by the next
// re-anchoring at the latest, and the returning face is found on its first frame.
TEST_F(FaceTracking, FaceThatLeavesIsLostAndFoundAgain) {
    const int every = FaceTrackSettings{}.reanchorEvery;
    const int gap = every + 3;
    QImage wall = Frame(0, 1);
    wall.fill(QColor(118, 124, 130));
    FaceTrack track(model_);
    std::uint64_t id = 0;
    std::int64_t time = 0;
    const auto step = [&](const QImage& f) {
        time += test::kSequenceFrameMicroseconds;
        return track.step(f, ++id, time);
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(step(Frame(0, 1)).face);
    for (int i = 0; i < gap; ++i) {
        const TrackedFrame got = step(wall);
        if (i >= every - 3) { // frames since the last detection when the face left
            EXPECT_FALSE(got.face) << "wall frame " << i;
        }
    }
    const QImage back = Frame(5, 20);
    const TrackedFrame found = step(back);
    ASSERT_TRUE(found.face);
    EXPECT_TRUE(found.detected);
    const std::optional<FaceLandmarks> full = model_->analyse(back);
    ASSERT_TRUE(full);
    // Smoothing starts afresh: the returning face does not glide in from where it was.
    EXPECT_LE(Distance(EyesCentre(*found.face), EyesCentre(*full)), 0.1 * EyeDistance(*full));
}

// Frames given while one is analysed replace each other in the one waiting slot: the tracker
// analyses the first and the newest, never the ones between, and says how many it dropped.
// Results arrive on the thread that gave the frames.
TEST_F(FaceTracking, FramesArrivingWhileAnalysingAreDroppedNotQueued) {
    std::latch holding(1);
    std::latch release(1);
    std::atomic<bool> held = false;
    model_->setWhileDetectingHook([&] {
        if (!held.exchange(true)) {
            holding.count_down();
            release.wait();
        }
    });
    std::vector<TrackedFrame> results;
    std::vector<QThread*> threads;
    {
        FaceTracker tracker(model_, [&](const TrackedFrame& r) {
            results.push_back(r);
            threads.push_back(QThread::currentThread());
        });
        const QImage frame = Frame(0, 1);
        EXPECT_EQ(tracker.submit(frame, test::SequenceTimeUs(0)), 1u);
        holding.wait(); // the first frame is in its detection
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(tracker.submit(frame, test::SequenceTimeUs(i)),
                      static_cast<std::uint64_t>(i + 1));
        release.count_down();
        DeliverUntil([&] { return results.size() >= 2; });
        EXPECT_EQ(tracker.droppedFrames(), 2u);
    }
    model_->setWhileDetectingHook({});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].id, 1u);
    EXPECT_EQ(results[1].id, 4u);
    EXPECT_EQ(results[1].timeUs, test::SequenceTimeUs(3));
    EXPECT_TRUE(results[0].face && results[1].face);
    for (QThread* t : threads)
        EXPECT_EQ(t, QThread::currentThread());
}

// Null, tiny and oddly formatted frames: no crash, "no face" where there is none, and a face in
// an unusual format is still found.
TEST_F(FaceTracking, NullAndOddFramesAreSurvived) {
    QImage noTable(40, 30, QImage::Format_Indexed8); // pixel values without colours
    noTable.fill(7);
    QImage mono(33, 17, QImage::Format_Mono);
    mono.fill(1);
    struct Case {
        const char* name;
        QImage frame;
        bool face;
    };
    const Case cases[] = {
        {"null", QImage(), false},
        {"one pixel", QImage(1, 1, QImage::Format_RGB32), false},
        {"a thin line", QImage(640, 1, QImage::Format_ARGB32), false},
        {"monochrome", mono, false},
        {"indexed without a colour table", noTable, false},
        {"face in 16-bit colour", Frame(0, 1).convertToFormat(QImage::Format_RGB16), true},
        {"face in 64-bit colour", Frame(0, 1).convertToFormat(QImage::Format_RGBA64), true},
        {"face in grey", Frame(0, 1).convertToFormat(QImage::Format_Grayscale8), true},
        {"null between faces", QImage(), false},
        {"face in 24-bit colour", Frame(0, 1).convertToFormat(QImage::Format_RGB888), true},
    };
    std::vector<TrackedFrame> results;
    FaceTracker tracker(model_, [&](const TrackedFrame& r) { results.push_back(r); });
    std::int64_t time = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = results.size();
        tracker.submit(c.frame, time += test::kSequenceFrameMicroseconds);
        DeliverUntil([&] { return results.size() > before; });
        ASSERT_EQ(results.size(), before + 1);
        EXPECT_EQ(results.back().face.has_value(), c.face);
    }
    EXPECT_EQ(tracker.droppedFrames(), 0u);
}

// A tracker destroyed with frames in hand waits for its worker and delivers nothing afterwards.
TEST_F(FaceTracking, DestroyedWhileBusyDeliversNothingMore) {
    int delivered = 0;
    {
        FaceTracker tracker(model_, [&](const TrackedFrame&) { ++delivered; });
        for (int i = 0; i < 3; ++i)
            tracker.submit(Frame(i, 3), test::SequenceTimeUs(i));
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered, 0);
}

} // namespace
} // namespace tavix
