// The live mirror as the customer sees it. The camera window, given a look of catalog size
// (glasses, a hair style, a necklace and ear drops with their twin, each a keyed picture),
// mirrors the recorded sequence: the sample portrait moved, turned by up to 20 degrees either way
// and scaled over 300 frames of 640 x 480, kept as JPEG (as a camera's MJPEG stream), decoded as
// each frame arrives and given to the window by a scripted camera. Each frame takes the window's
// own way: analysed on the tracker's thread, then on the UI thread the items placed, drawn over
// the frame, the picture mirrored for display and handed to the view. A frame counts as drawn the
// moment the view holds its picture.
//   throughput   the next frame as soon as the last one was drawn: frames analysed and drawn a
//                second
//   at 30 fps    a frame every 33.3 ms: the time from a frame's arrival to its drawing, and the
//                processor time of the whole process (the decoding of the frames, which is the
//                camera's work, taken off); frames the window never drew were dropped for newer
//   accuracy     every frame drawn at 30 fps: the glasses' centre where the window drew them,
//                against the fit rules' place for them on the full analysis of that frame (what
//                the fit button does), in eye distances of the frame
//   jitter       a still sequence of 90 frames at 30 fps: the drawn glasses' centre's standard
//                deviation
#include "TrackerFigures.h"

#include "PeakRss.h"
#include "catalog/Paths.h"
#include "face/FaceModel.h"
#include "face/Fitting.h"
#include "imaging/Jpeg.h"
#include "support/FaceSequence.h"
#include "support/FakePlatform.h"
#include "support/TestFace.h"
#include "ui/FrmCamera.h"
#include "ui/LiveMirror.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace tavix::bench {
namespace {

constexpr int kFrames = 300;
constexpr int kStillFrames = 90;
// A window that has not drawn a sequence's last frame this long after it came has failed.
constexpr int kGiveUpMs = 120000;
const QString kGlasses = QStringLiteral("Glasses");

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

QImage WhiteCanvas(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    return img;
}

// A look the size of the catalog's items: keyed bitmaps (white is empty) drawn without smoothing,
// as the sample catalog's are, each several hundred pixels across.
std::vector<LiveItem> Look() {
    const QImage glasses = test::DrawGlasses({.size = {640, 220},
                                              .left = {160, 110},
                                              .right = {480, 110},
                                              .rim = {100, 72},
                                              .bridgeRise = 16,
                                              .pen = 12});
    QImage hair = WhiteCanvas(700, 800);
    {
        QPainterPath crown;
        crown.addEllipse(QRectF(50, 20, 600, 560));
        QPainterPath left;
        left.addRect(QRectF(60, 280, 150, 480));
        QPainterPath right;
        right.addRect(QRectF(490, 280, 150, 480));
        QPainterPath face;
        face.addEllipse(QRectF(170, 200, 360, 700));
        QPainter(&hair).fillPath(crown.united(left).united(right).subtracted(face),
                                 QColor(92, 58, 36));
    }
    QImage necklace = WhiteCanvas(600, 420);
    {
        QPainter p(&necklace);
        p.setPen(QPen(QColor(196, 160, 60), 10));
        p.drawArc(QRectF(20, -300, 560, 640), 180 * 16, 180 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 30, 50));
        p.drawEllipse(QPointF(300, 370), 36, 44);
    }
    QImage drop = WhiteCanvas(140, 420);
    {
        QPainter p(&drop);
        p.setPen(QPen(QColor(196, 160, 60), 8));
        p.drawLine(70, 8, 70, 200);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 140, 90));
        p.drawEllipse(QPointF(70, 300), 50, 90);
    }
    return {
        LiveItem{QStringLiteral("Necklace"), FitRule::Necklace, necklace, std::nullopt, true, 3,
                 false},
        LiveItem{QStringLiteral("Eardrop"), FitRule::EarLobes, drop, std::nullopt, true, 5, true},
        LiveItem{kGlasses, FitRule::Glasses, glasses, std::nullopt, true, 6, false},
        LiveItem{QStringLiteral("HairStyle"), FitRule::HairStyle, hair, std::nullopt, true, 9,
                 false},
    };
}

// The glasses' centre (between the lens anchors) as `place` draws `item`, the turn about the
// drawn rectangle's centre included.
QPointF GlassesCentre(const FitPlacement& place, const FitItem& item) {
    const LayerGeometry& g = place.geometry;
    const QPointF anchor = (item.anchors->first + item.anchors->second) / 2;
    const QPointF at(g.left + anchor.x() * g.width / item.picture.width(),
                     g.top + anchor.y() * g.height / item.picture.height());
    const QPointF middle(g.left + g.width / 2.0, g.top + g.height / 2.0);
    return QTransform()
        .translate(middle.x(), middle.y())
        .rotate(place.angle)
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

// One drawing of the window: which frame, how long after the frame's arrival, and where the
// glasses went on it (nothing when no face was found).
struct Drawing {
    int index = 0;
    double latencyMs = 0;
    std::optional<FitPlacement> glasses;
};

// The camera window mirroring one recorded sequence from a scripted camera. Every drawing is
// noted when the event that made it is over, by the view's picture changing.
class MirrorRun {
public:
    MirrorRun(BenchApplication& app, FakePlatform& platform, const MirrorLook& look,
              const std::vector<QByteArray>& frames)
        : app_(app), frames_(frames), arrival_(frames.size(), 0), drawn_(frames.size(), false) {
        auto camera = std::make_unique<FakeCamera>();
        camera->deviceList = {
            CameraDevice{QByteArrayLiteral("recorded"), QStringLiteral("recorded sequence")}};
        platform.nextCamera = std::move(camera);
        window_.setLook(look);
        window_.OpenCamera(); // the camera's first picture is a null one: no frame of ours
        camera_ = platform.camera;
        app_.afterEvent = [this] { noteDrawing(); };
    }
    ~MirrorRun() {
        app_.afterEvent = nullptr;
        window_.close();
    }
    MirrorRun(const MirrorRun&) = delete;
    MirrorRun& operator=(const MirrorRun&) = delete;

    // Each frame as soon as the one before it was drawn; false when one never was.
    bool playAsFast() {
        clock_.start();
        for (int i = 0; i < count(); ++i) {
            give(i);
            if (!waitForDrawing(i, kGiveUpMs))
                return false;
        }
        seconds_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
        return true;
    }

    // A frame every 33.3 ms, then the wait for the last one's drawing (the newest frame is never
    // dropped); false when it never came.
    bool playAt30() {
        int next = 0;
        QTimer due;
        due.setTimerType(Qt::PreciseTimer);
        due.setSingleShot(true);
        QObject::connect(&due, &QTimer::timeout, [&] {
            give(next++);
            if (next < count()) {
                const qint64 wait =
                    static_cast<qint64>(next) * test::kSequenceFrameMicroseconds * 1000 -
                    clock_.nsecsElapsed();
                due.start(static_cast<int>(std::max<qint64>(0, (wait + 999999) / 1000000)));
            }
        });
        const double cpu0 = ProcessCpuSeconds();
        clock_.start();
        due.start(0);
        const bool done = waitForDrawing(count() - 1, kGiveUpMs + count() * 34);
        seconds_ = static_cast<double>(clock_.nsecsElapsed()) / 1e9;
        cpuSeconds_ = ProcessCpuSeconds() - cpu0 - decodingCpu_;
        return done;
    }

    int count() const { return static_cast<int>(frames_.size()); }
    const std::vector<Drawing>& drawings() const { return drawings_; }
    double seconds() const { return seconds_; }
    double cpuSeconds() const { return cpuSeconds_; }

private:
    void give(int index) {
        const double c0 = ThreadCpuSeconds();
        const QImage frame = JpegToBitmap(frames_[static_cast<std::size_t>(index)]);
        decodingCpu_ += ThreadCpuSeconds() - c0;
        given_[frame.cacheKey()] = index;
        arrival_[static_cast<std::size_t>(index)] = clock_.nsecsElapsed();
        if (camera_)
            emit camera_->frameChanged(frame);
    }

    bool waitForDrawing(int index, int giveUpMs) {
        QTimer giveUp;
        giveUp.setSingleShot(true);
        giveUp.start(giveUpMs);
        while (!drawn_[static_cast<std::size_t>(index)] && giveUp.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return drawn_[static_cast<std::size_t>(index)];
    }

    void noteDrawing() {
        const qint64 shown = window_.View->picture().cacheKey();
        if (shown == lastShown_)
            return;
        lastShown_ = shown;
        const auto it = given_.find(window_.drawnFrame().cacheKey());
        if (it == given_.end())
            return;
        const int frame = it->second;
        given_.erase(it);
        const auto index = static_cast<std::size_t>(frame);
        Drawing d{frame, static_cast<double>(clock_.nsecsElapsed() - arrival_[index]) / 1e6,
                  std::nullopt};
        for (const LivePlacement& p : window_.drawnPlacements())
            if (p.category == kGlasses)
                d.glasses = p.placement;
        drawings_.push_back(d);
        drawn_[index] = true;
    }

    BenchApplication& app_;
    const std::vector<QByteArray>& frames_;
    TFrmCamera window_{nullptr};
    QPointer<FakeCamera> camera_;
    QElapsedTimer clock_;
    std::map<qint64, int> given_; // frames given and not yet drawn, by their pictures' keys
    std::vector<qint64> arrival_; // ns on clock_
    std::vector<bool> drawn_;
    std::vector<Drawing> drawings_;
    qint64 lastShown_ = 0;
    double decodingCpu_ = 0;
    double seconds_ = 0;
    double cpuSeconds_ = 0;
};

} // namespace

int PrintTrackerFigures() {
    auto* app = dynamic_cast<BenchApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        std::fprintf(stderr, "tavix_bench: the tracker figures need the bench's application\n");
        return 1;
    }
    if (!QFileInfo::exists(FaceModelPath())) {
        std::fprintf(stderr, "tavix_bench: no face model at %s\n", qPrintable(FaceModelPath()));
        return 1;
    }
    const std::shared_ptr<const FaceModel> model = FaceModel::load(FaceModelPath());
    const QImage portrait =
        LoadJpegFile(QStringLiteral(TAVIX_SOURCE_DIR "/content/photo/astronaut.jpg"));
    const std::vector<QByteArray> moving = Record(portrait, kFrames, false);
    const std::vector<QByteArray> still = Record(portrait, kStillFrames, true);
    const std::vector<LiveItem> items = Look();
    const MirrorLook look{[items] { return items; }, [model] { return model; }, {}};
    // The glasses as the window describes them for the rules.
    std::optional<FitItem> glasses;
    for (const PreparedItem& p : PrepareLiveItems(items))
        if (p.item.category == kGlasses && p.described.anchors)
            glasses = p.described;
    if (!glasses) {
        std::fprintf(stderr, "tavix_bench: the bench's glasses have no lens openings\n");
        return 1;
    }
    FakePlatform platform;
    const ScopedPlatform scoped(platform);
    int failures = 0;

    // Throughput: the next frame as soon as the last one was drawn.
    {
        MirrorRun run(*app, platform, look, moving);
        const bool done = run.playAsFast();
        std::printf("tracker_fps %.1f\n", done ? run.count() / run.seconds() : 0.0);
        failures += done ? 0 : 1;
    }

    // 30 frames a second in: latency, processor use, and the glasses against the full analysis
    // of every frame drawn.
    {
        MirrorRun run(*app, platform, look, moving);
        const bool done = run.playAt30();
        std::vector<double> latencies;
        for (const Drawing& d : run.drawings())
            latencies.push_back(d.latencyMs);
        std::printf("tracker_latency_median_ms %.1f\n", Percentile(latencies, 0.5));
        std::printf("tracker_latency_p95_ms %.1f\n", Percentile(latencies, 0.95));
        std::printf("tracker_cores_at_30fps %.2f\n", run.cpuSeconds() / run.seconds());
        std::printf("tracker_dropped_at_30fps %zu\n",
                    static_cast<std::size_t>(run.count()) - run.drawings().size());
        failures += done ? 0 : 1;

        std::vector<double> errors;
        for (const Drawing& d : run.drawings()) {
            const std::optional<FaceLandmarks> full =
                model->analyse(JpegToBitmap(moving[static_cast<std::size_t>(d.index)]));
            if (!full)
                continue; // the fit button would find nothing either
            const std::optional<FitPlacement> want = PlaceItem(FitRule::Glasses, *full, *glasses);
            if (!want)
                continue;
            const double eyes = std::hypot(RightEyeCentre(*full).x() - LeftEyeCentre(*full).x(),
                                           RightEyeCentre(*full).y() - LeftEyeCentre(*full).y());
            const QPointF wanted = GlassesCentre(*want, *glasses);
            if (!d.glasses) {
                errors.push_back(INFINITY); // drawn without them: the face was not followed
                continue;
            }
            const QPointF at = GlassesCentre(*d.glasses, *glasses);
            errors.push_back(std::hypot(at.x() - wanted.x(), at.y() - wanted.y()) / eyes);
        }
        std::printf("tracker_glasses_error_p95_eye_distances %.3f\n", Percentile(errors, 0.95));
        std::printf("tracker_glasses_compared_frames %zu\n", errors.size());
        failures += errors.empty() ? 1 : 0;
    }

    // Jitter on a still sequence at 30 frames a second.
    {
        MirrorRun run(*app, platform, look, still);
        failures += run.playAt30() ? 0 : 1;
        std::vector<QPointF> centres;
        for (const Drawing& d : run.drawings())
            if (d.glasses && d.index >= 3)
                centres.push_back(GlassesCentre(*d.glasses, *glasses));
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
