// The face model on real photographs (the test command installs it).

#include "catalog/Paths.h"
#include "face/FaceModel.h"
#include "face/Fitting.h"
#include "imaging/Error.h"
#include "imaging/PictureFile.h"
#include "imaging/Rotate.h"
#include "support/TestFace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <thread>

namespace tavix {
namespace {

class FaceAnalysis : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QFileInfo::exists(FaceModelPath()))
            model_ = FaceModel::load(FaceModelPath());
    }
    static void TearDownTestSuite() { model_.reset(); }
    void SetUp() override {
        // The test command installs the model (libdlib-data): its absence is a broken set-up.
        ASSERT_TRUE(model_) << "no face model at " << FaceModelPath().toStdString()
                            << " (Debian's libdlib-data)";
    }
    static QImage Astronaut() {
        return LoadPictureByExtension(
            QStringLiteral(TAVIX_SOURCE_DIR "/content/photo/astronaut.jpg"));
    }
    static std::pair<QPointF, QPointF> MarkedEyes() {
        QFile f(QStringLiteral(TAVIX_SOURCE_DIR "/tests/face/astronaut-eyes.txt"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QPointF> eyes;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith('#') || line.trimmed().isEmpty())
                continue;
            const QList<QByteArray> xy = line.simplified().split(' ');
            eyes.append(QPointF(xy.value(0).toDouble(), xy.value(1).toDouble()));
        }
        EXPECT_EQ(eyes.size(), 2);
        return {eyes.value(0), eyes.value(1)};
    }
    static std::shared_ptr<FaceModel> model_;
};
std::shared_ptr<FaceModel> FaceAnalysis::model_;

std::optional<QPointF> FindMark(const QImage& picture, const LayerGeometry& g, QRgb colour) {
    const std::optional<QPointF> at = test::ColourCentre(picture, colour);
    if (!at)
        return std::nullopt;
    return QPointF(g.left + (at->x() + 0.5) * g.width / picture.width(),
                   g.top + (at->y() + 0.5) * g.height / picture.height());
}

double Degrees(QPointF v) {
    return std::atan2(v.y(), v.x()) * 180.0 / std::numbers::pi;
}

// The photograph and copies of it turned and scaled: each is analysed, a pair of glasses is
// fitted and turned as the program does, and the glasses must sit on the eyes marked by hand,
// carried through the copy's transform.
TEST_F(FaceAnalysis, GlassesSitOnTheMarkedEyesInEveryCopy) {
    const QImage original = Astronaut();
    ASSERT_FALSE(original.isNull());
    const auto [leftEye, rightEye] = MarkedEyes();
    const QImage glasses = test::DrawGlasses({.marked = true});
    const FitItem item = DescribeItem(glasses, FitRule::Glasses, std::nullopt);
    ASSERT_TRUE(item.anchors) << "the lens openings of the test glasses";

    struct Copy {
        const char* name;
        QTransform transform;
    };
    const Copy copies[] = {
        {"original", QTransform()},
        {"turned 15 clockwise", QTransform().rotate(15)},
        {"turned 15 counter-clockwise", QTransform().rotate(-15)},
        {"scaled 0.75", QTransform::fromScale(0.75, 0.75)},
        {"scaled 2", QTransform::fromScale(2, 2)},
        {"scaled 3", QTransform::fromScale(3, 3)},
    };
    for (const Copy& c : copies) {
        SCOPED_TRACE(c.name);
        const QImage photo = original.transformed(c.transform, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
        const QTransform exact =
            QImage::trueMatrix(c.transform, original.width(), original.height());
        // Pixel centres, carried through the transform.
        const auto carry = [&exact](QPointF p) {
            return exact.map(p + QPointF(0.5, 0.5)) - QPointF(0.5, 0.5);
        };
        const QPointF eyeL = carry(leftEye);
        const QPointF eyeR = carry(rightEye);
        const double d = std::hypot(eyeR.x() - eyeL.x(), eyeR.y() - eyeL.y());

        const std::optional<FaceLandmarks> face = model_->analyse(photo);
        ASSERT_TRUE(face);
        EXPECT_GT(face->score, 0);
        // The photo shown at its own size at the stage's origin.
        const FaceLandmarks onStage =
            MapFaceToStage(*face, photo.size(), {0, 0, photo.width(), photo.height()});
        const std::optional<FitPlacement> p = PlaceItem(FitRule::Glasses, onStage, item);
        ASSERT_TRUE(p);
        QImage shown = glasses;
        LayerGeometry g = p->geometry;
        if (p->angle != 0) {
            const RotatedLayer r = RotateLayerPicture(glasses, p->angle, p->geometry);
            shown = r.picture;
            g = r.geometry;
        }
        const auto lensL = FindMark(shown, g, test::kLeftLensMark);
        const auto lensR = FindMark(shown, g, test::kRightLensMark);
        ASSERT_TRUE(lensL && lensR);
        const QPointF centre = (*lensL + *lensR) / 2;
        const QPointF eyes = (eyeL + eyeR) / 2;
        EXPECT_LE(std::hypot(centre.x() - eyes.x(), centre.y() - eyes.y()), 0.15 * d)
            << "glasses centre " << centre.x() << "," << centre.y() << " eyes " << eyes.x() << ","
            << eyes.y();
        EXPECT_NEAR(Degrees(*lensR - *lensL), Degrees(eyeR - eyeL), 3.0);
    }
}

// A small face in a wide photo is found on the larger analysis copy.
TEST_F(FaceAnalysis, SmallFaceInAWidePhotoIsFoundOnALargerCopy) {
    QImage wide(1600, 560, QImage::Format_RGB32);
    wide.fill(QColor(180, 176, 170));
    QPainter(&wide).drawImage(544, 24, Astronaut());
    // Too small for the detector in the usual copy.
    EXPECT_FALSE(model_->detectOnly(FaceAnalysisCopy(wide, kFaceAnalysisLongSide)));
    const std::optional<FaceLandmarks> face = model_->analyse(wide);
    ASSERT_TRUE(face);
    const auto [leftEye, rightEye] = MarkedEyes();
    const QPointF want = (leftEye + rightEye) / 2 + QPointF(544, 24);
    const QPointF got = (LeftEyeCentre(*face) + RightEyeCentre(*face)) / 2;
    EXPECT_LE(std::hypot(got.x() - want.x(), got.y() - want.y()), 0.15 * 45);
}

// A strongly tilted head is analysed again upright; the points come back into the photo.
TEST_F(FaceAnalysis, TiltedHeadIsAnalysedUpright) {
    const auto [leftEye, rightEye] = MarkedEyes();
    for (const double tilt : {25.0, -25.0}) {
        SCOPED_TRACE(tilt);
        const QTransform t = QTransform().rotate(tilt);
        const QImage photo = Astronaut()
                                 .transformed(t, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
        const QTransform exact = QImage::trueMatrix(t, 512, 512);
        const std::optional<FaceLandmarks> face = model_->analyse(photo);
        ASSERT_TRUE(face);
        EXPECT_NEAR(EyeLineDegrees(*face), Degrees(exact.map(rightEye) - exact.map(leftEye)), 3.0);
        const QPointF want = exact.map((leftEye + rightEye) / 2);
        const QPointF got = (LeftEyeCentre(*face) + RightEyeCentre(*face)) / 2;
        EXPECT_LE(std::hypot(got.x() - want.x(), got.y() - want.y()), 0.15 * 45);
    }
}

// Every portrait of the sample album is found, with a score that leaves room to spare, so the fit
// works at the first try.
TEST_F(FaceAnalysis, EverySampleAlbumPortraitIsFound) {
    const QDir album(QStringLiteral(TAVIX_APPDIR "/photo"));
    const QStringList photos =
        album.entryList({QStringLiteral("*.bmp"), QStringLiteral("*.jpg")}, QDir::Files);
    ASSERT_GE(photos.size(), 7);
    for (const QString& name : photos) {
        SCOPED_TRACE(name.toStdString());
        const std::optional<FaceLandmarks> face =
            model_->analyse(LoadPictureByExtension(album.filePath(name)));
        EXPECT_TRUE(face);
        if (face) {
            EXPECT_GE(face->score, 0.3);
        }
    }
}

TEST_F(FaceAnalysis, NoFaceIsNoResult) {
    QImage plain(640, 480, QImage::Format_RGB32);
    plain.fill(QColor(200, 190, 170));
    {
        QPainter p(&plain);
        p.setBrush(QColor(90, 60, 40));
        p.drawRect(100, 100, 300, 200);
        p.drawEllipse(420, 50, 150, 150);
    }
    EXPECT_FALSE(model_->analyse(plain));
    EXPECT_FALSE(model_->analyse(QImage()));
    EXPECT_FALSE(model_->analyse(QImage(1, 1, QImage::Format_RGB32)));
}

// The largest distance between corresponding points of two faces.
double LargestPointDistance(const FaceLandmarks& a, const FaceLandmarks& b) {
    double largest = 0;
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        const QPointF v = a.points[i] - b.points[i];
        largest = std::max(largest, std::hypot(v.x(), v.y()));
    }
    return largest;
}

// The box a detection found, given back, yields the detection's points again: on the picture
// itself, on a photo analysed from a smaller copy, and on one found upright on a turned copy
// (its box is carried back into the photo).
TEST_F(FaceAnalysis, PointsInTheFoundBoxAreTheAnalysedPoints) {
    const QImage original = Astronaut();
    struct Case {
        const char* name;
        QTransform transform;
        double tolerance; // pixels of the photo
    };
    const Case cases[] = {
        {"as it is", QTransform(), 0.01},
        {"scaled 2, analysed on a smaller copy", QTransform::fromScale(2, 2), 2.5},
        {"turned 25, found upright", QTransform().rotate(25), 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage photo = original.transformed(c.transform, Qt::SmoothTransformation)
                                 .convertToFormat(QImage::Format_RGB32);
        const std::optional<FaceLandmarks> found = model_->analyse(photo);
        ASSERT_TRUE(found);
        EXPECT_TRUE(QRectF(photo.rect()).contains(found->box.center()));
        const std::optional<FaceLandmarks> again = model_->pointsInBox(photo, found->box);
        ASSERT_TRUE(again);
        EXPECT_LE(LargestPointDistance(*again, *found), c.tolerance);
        EXPECT_EQ(again->box, found->box.toRect().toRectF());
        EXPECT_EQ(again->score, 0);
    }
}

// A box moved or resized a little, as the face moves between frames, still gives points on the
// face: the eyes near the ones marked by hand.
TEST_F(FaceAnalysis, BoxMovedALittleStillFindsTheFace) {
    const QImage photo = Astronaut();
    const std::optional<FaceLandmarks> found = model_->analyse(photo);
    ASSERT_TRUE(found);
    const auto [leftEye, rightEye] = MarkedEyes();
    const double d = std::hypot(rightEye.x() - leftEye.x(), rightEye.y() - leftEye.y());
    const QRectF box = found->box;
    const QRectF moved[] = {
        box.translated(6, 0),      box.translated(-6, 0),      box.translated(0, 6),
        box.translated(-5, -5),    box.adjusted(-6, -6, 6, 6), box.adjusted(5, 5, -5, -5),
        box.translated(4.4, -3.6), box.adjusted(-3, 0, 3, 0), // fractions round to pixels
    };
    for (const QRectF& b : moved) {
        SCOPED_TRACE(testing::Message()
                     << b.x() << "," << b.y() << " " << b.width() << "x" << b.height());
        const std::optional<FaceLandmarks> face = model_->pointsInBox(photo, b);
        ASSERT_TRUE(face);
        const QPointF l = LeftEyeCentre(*face) - leftEye;
        const QPointF r = RightEyeCentre(*face) - rightEye;
        EXPECT_LE(std::hypot(l.x(), l.y()), 0.1 * d);
        EXPECT_LE(std::hypot(r.x(), r.y()), 0.1 * d);
        EXPECT_LE(LargestPointDistance(*face, *found), 0.1 * d);
    }
}

// A box that cannot hold the face gives no points and no crash; one partly outside the picture
// (a face at the frame's edge) still gives them.
TEST_F(FaceAnalysis, BoxOutsideEmptyOrAbsurdGivesNoPoints) {
    const QImage photo = Astronaut(); // 512 x 512
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QRectF box;
        bool points;
    };
    const Case cases[] = {
        {"null", QRectF(), false},
        {"no width", QRectF(150, 60, 0, 150), false},
        {"no height", QRectF(150, 60, 150, 0), false},
        {"less than a pixel", QRectF(150.2, 60.2, 0.2, 0.2), false},
        {"negative size", QRectF(300, 210, -150, -150), false},
        {"right of the picture", QRectF(600, 60, 150, 150), false},
        {"above the picture", QRectF(150, -400, 150, 150), false},
        {"just touching the corner", QRectF(512, 512, 150, 150), false},
        {"more than half outside", QRectF(450, 60, 150, 150), false},
        {"far larger than the picture", QRectF(-5000, -5000, 10000, 10000), false},
        {"beyond any coordinate", QRectF(-1e300, -1e300, 2e300, 2e300), false},
        {"infinite", QRectF(0, 0, inf, inf), false},
        {"not a number", QRectF(nan, 60, 150, 150), false},
        {"a quarter outside", QRectF(-37, 60, 150, 150), true},
        {"the whole picture", QRectF(0, 0, 512, 512), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<FaceLandmarks> face = model_->pointsInBox(photo, c.box);
        EXPECT_EQ(face.has_value(), c.points);
        if (face) {
            for (const QPointF& p : face->points)
                EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
        }
    }
    EXPECT_FALSE(model_->pointsInBox(QImage(), QRectF(0, 0, 10, 10)));
}

// Two callers at once: while one holds its detector, the other's whole analysis runs to the end
// (with one shared detector it would wait for the first, which gives up after a bound so that
// the test fails instead of hanging), and both get what each gets alone.
TEST_F(FaceAnalysis, TwoCallersDoNotWaitForEachOther) {
    // Far beyond an analysis of these photos in the sanitizer build: only a caller that waits
    // for the other's detector comes near it.
    constexpr auto kBound = std::chrono::minutes(2);
    const QImage first = Astronaut();
    QImage second(640, 480, QImage::Format_RGB32);
    second.fill(QColor(120, 130, 140));
    QPainter(&second).drawImage(QRect(150, 40, 400, 400), first);
    const std::optional<FaceLandmarks> firstAlone = model_->analyse(first);
    const std::optional<FaceLandmarks> secondAlone = model_->analyse(second);
    ASSERT_TRUE(firstAlone && secondAlone);

    static thread_local bool holder = false;
    std::promise<void> holdingSignal;
    std::promise<void> releaseSignal;
    std::future<void> holding = holdingSignal.get_future();
    std::future<void> release = releaseSignal.get_future();
    // Only the holder's thread touches these until it is joined.
    bool held = false;
    bool gaveUp = false;
    model_->setWhileDetectingHook([&] {
        if (holder && !held) {
            held = true;
            holdingSignal.set_value();
            gaveUp = release.wait_for(kBound) == std::future_status::timeout;
        }
    });
    std::optional<FaceLandmarks> firstTogether;
    std::thread other([&] {
        holder = true;
        firstTogether = model_->analyse(first);
    });
    const bool holds = holding.wait_for(kBound) == std::future_status::ready;
    std::optional<FaceLandmarks> secondTogether;
    if (holds)
        secondTogether = model_->analyse(second);
    releaseSignal.set_value();
    other.join();
    model_->setWhileDetectingHook({});

    ASSERT_TRUE(holds) << "the first caller never reached its detection";
    ASSERT_FALSE(gaveUp) << "the second caller waited for the detector the first one held";
    ASSERT_TRUE(firstTogether && secondTogether);
    EXPECT_EQ(firstTogether->points, firstAlone->points);
    EXPECT_EQ(firstTogether->box, firstAlone->box);
    EXPECT_EQ(secondTogether->points, secondAlone->points);
    EXPECT_EQ(secondTogether->box, secondAlone->box);
}

// No model: a missing or unusable file is a clear error, never a crash.
TEST(FaceModelFile, MissingOrDamagedModelIsRefused) {
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.dat"));
    const QString text = dir.filePath(QStringLiteral("text.dat"));
    QFile(empty).open(QIODevice::WriteOnly);
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a shape predictor\n");
    }
    // The real model cut short: inside its first read buffer, and just past it, mid-number.
    QStringList cut;
    {
        QFile model(FaceModelPath());
        ASSERT_TRUE(model.open(QIODevice::ReadOnly)) << FaceModelPath().toStdString();
        for (const qint64 length : {qint64(64) << 10, (qint64(1) << 20) + 3}) {
            const QByteArray head = model.read(length);
            ASSERT_EQ(head.size(), length);
            model.seek(0);
            cut.append(dir.filePath(QStringLiteral("cut%1.dat").arg(length)));
            QFile f(cut.last());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(head) == length);
        }
    }
    for (const QString& path :
         QStringList{dir.filePath(QStringLiteral("missing.dat")), empty, text, dir.path()} + cut) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_THROW(FaceModel::load(path), Error);
    }
}

// A read that is no longer wanted (its window closed meanwhile) ends in an error, not a model.
TEST(FaceModelFile, ACancelledReadGivesNoModel) {
    ASSERT_TRUE(QFileInfo::exists(FaceModelPath())) << FaceModelPath().toStdString();
    const std::atomic<bool> cancelled{true};
    try {
        FaceModel::load(FaceModelPath(), &cancelled);
        ADD_FAILURE() << "a model was made";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("cancelled"), std::string::npos) << error.what();
    }
}

TEST(FaceModelFile, PathCanBeChosenForTests) {
    qputenv("TAVIX_FACE_MODEL", "/elsewhere/model.dat");
    EXPECT_EQ(FaceModelPath(), QStringLiteral("/elsewhere/model.dat"));
    qunsetenv("TAVIX_FACE_MODEL");
    EXPECT_EQ(FaceModelPath(),
              QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat"));
}

} // namespace
} // namespace tavix
