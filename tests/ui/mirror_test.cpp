// The camera window as a live mirror, with the scripted camera and the real face model on frames
// of the sample portrait: items on the face, no face, the face leaving and coming back, no model,
// the switches, a take while the face moves, and the device failing while mirroring.

#include "catalog/IniFile.h"
#include "face/FaceModel.h"
#include "forms/TImage.h"
#include "imaging/PictureFile.h"
#include "support/AppDirFixture.h"
#include "support/FaceSequence.h"
#include "support/TestFace.h"
#include "support/UiTestSupport.h"
#include "ui/EditHistory.h"
#include "ui/FaceService.h"
#include "ui/FrmCamera.h"
#include "ui/FrmTavix.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace tavix;
using namespace tavix::test;

namespace {

constexpr int kSequenceLength = 60;
constexpr int kWaitMs = 120000; // the analysis of a frame is slow under the sanitizers

void WriteShop(AppDirFixture& dir) {
    dir.writePicture(QStringLiteral("photo/face.bmp"), SolidPicture(400, 300, Qt::darkGray));
    AppDirFixture::Package package;
    package.bitmaps.append({QStringLiteral("GL1"), SolidPicture(90, 110, Qt::gray)});
    package.bitmaps.append({QStringLiteral("GL1_1"), MarkedBarGlasses()});
    QImage drop(30, 90, QImage::Format_RGB32);
    drop.fill(Qt::white);
    QPainter(&drop).fillRect(12, 3, 6, 70, QColor(0, 200, 0));
    package.bitmaps.append({QStringLiteral("ED1"), SolidPicture(90, 110, Qt::gray)});
    package.bitmaps.append({QStringLiteral("ED1_1"), drop});
    package.goodsinfo = QStringLiteral("GL1=glasses\r\nED1=drop\r\n");
    package.fitinfo = QStringLiteral("GL1 55.5 36.5 145.5 36.5\nED1 15 3 15 73\n");
    QVERIFY(dir.writePackage(package));
}

std::shared_ptr<const FaceModel>& Model() {
    static std::shared_ptr<const FaceModel> model;
    return model;
}

const QImage& Portrait() {
    static const QImage portrait =
        LoadPictureByExtension(QStringLiteral(TAVIX_SOURCE_DIR "/content/photo/astronaut.jpg"));
    return portrait;
}

QImage Frame(int index, bool still = false) {
    return SequenceFrame(Portrait(), index, kSequenceLength, still);
}

QImage Wall() {
    return SolidPicture(640, 480, QColor(118, 124, 130));
}

bool Near(QPointF a, QPointF b, double tolerance) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// A shop with glasses on, the camera window open on the scripted camera; with the model unless
// told otherwise.
struct Mirror {
    AppDirFixture dir;
    std::unique_ptr<StartedProgram> program;

    explicit Mirror(bool withModel = true) {
        WriteShop(dir);
        dir.makeFolder(QStringLiteral("sys"));
        program = std::make_unique<StartedProgram>(dir.path());
        if (withModel)
            w().Faces->useModel(Model());
        ClickControl(w().buttonOf(CategoryByPrefix("GL")));
        ClickControl(w().ImgScobox[0]);
        fake().nextCamera->deviceList = {{"cam0", QStringLiteral("Front camera")}};
        fake().nextCamera->frame = Wall();
        ClickControl(w().ImgBtCamera);
    }
    TFrmTavix& w() const { return program->w(); }
    FakePlatform& fake() const { return program->platform; }
    TFrmCamera& window() const { return *w().FrmCamera; }
    QString settings() const { return dir.path() + QStringLiteral("/sys/config.ini"); }
    // Shows `frame` and waits until the mirror drew it.
    void show(const QImage& frame) const {
        const std::uint64_t before = window().drawnCount();
        emit fake().camera->frameChanged(frame);
        QTRY_VERIFY_WITH_TIMEOUT(window().drawnCount() > before &&
                                     window().drawnFrame().cacheKey() == frame.cacheKey(),
                                 kWaitMs);
    }
    // The picture on screen as the camera saw it (the display mirrors it).
    QImage unmirroredView() const {
        const QImage& v = window().View->picture();
        return window().ChkMirror->isChecked() ? v.mirrored(true, false) : v;
    }
};

} // namespace

class MirrorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(!Portrait().isNull(), "the sample portrait");
        Model() = FaceModel::load(
            QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat"));
    }
    void cleanupTestCase() { Model().reset(); }

    // The glasses' marks on the eyes of the face on screen, the display mirrored by default, and
    // the window leaves the main window usable.
    void itemsSitOnTheLiveFace() {
        Mirror m;
        QCOMPARE(m.window().windowModality(), Qt::NonModal);
        QVERIFY(m.window().ChkMirror->isChecked());
        QVERIFY(m.window().ChkFollowFace->isChecked());
        const QImage frame = Frame(0, true);
        m.show(frame);
        QVERIFY(m.window().mirroring());
        QVERIFY(m.window().LabFaceNote->isHidden());
        const std::optional<FaceLandmarks> face = Model()->analyse(frame);
        QVERIFY(face);
        const QImage seen = m.unmirroredView();
        const std::optional<QPointF> first = ColourCentre(seen, kFirstMark);
        const std::optional<QPointF> second = ColourCentre(seen, kSecondMark);
        QVERIFY(first && second);
        QVERIFY2(Near(*first, LeftEyeCentre(*face), 6), "the red mark on the eye at the left");
        QVERIFY2(Near(*second, RightEyeCentre(*face), 6), "the blue mark on the other eye");
        // As a mirror: the red mark is shown on the right half.
        QVERIFY(ColourCentre(m.window().View->picture(), kFirstMark)->x() > 320);

        // The display switch: the camera's own view, remembered.
        m.window().ChkMirror->click();
        QCOMPARE(ColourCentre(m.window().View->picture(), kFirstMark), first);
        QCOMPARE(IniReadString(m.settings(), "sys", "MirrorDisplay", "?"), QStringLiteral("0"));
    }

    // An item chosen in the main window while the mirror runs shows on the face at once.
    void aNewItemAppearsAtOnce() {
        Mirror m;
        m.show(Frame(0, true));
        QVERIFY(!ColourCentre(m.unmirroredView(), qRgb(0, 200, 0)));
        ClickControl(m.w().buttonOf(CategoryByPrefix("ED")));
        ClickControl(m.w().ImgScobox[0]);
        // No new frame: the frame on screen is drawn again with the drop on it.
        QTRY_VERIFY_WITH_TIMEOUT(ColourCentre(m.unmirroredView(), qRgb(0, 200, 0)), kWaitMs);
        QCOMPARE(m.window().drawnPlacements().size(), 2u);
        // A change that makes no step of the history (as when the history is full and drops a
        // step for each new one) shows with the next frame.
        SetVisible(m.w(), m.w().glassesLayer(), false);
        m.show(Frame(1, true));
        QCOMPARE(m.window().drawnPlacements().size(), 1u);
        QCOMPARE(m.window().drawnPlacements().front().category, CategoryByPrefix("ED").key);
        QVERIFY(!ColourCentre(m.unmirroredView(), kFirstMark));
    }

    // No face: the items hidden and a note; the face back: the items back, the note gone.
    void theFaceLeavesAndComesBack() {
        Mirror m;
        m.show(Frame(0, true));
        QCOMPARE(m.window().drawnPlacements().size(), 1u);
        // The points follow the last box until the next detection tells the face is gone: within
        // the tracker's re-anchoring interval.
        for (int i = 0; i < 12 && m.window().LabFaceNote->isHidden(); ++i)
            m.show(Wall());
        QVERIFY(!m.window().LabFaceNote->isHidden());
        QVERIFY(m.window().drawnPlacements().empty());
        QVERIFY(AllPixelsNear(m.window().View->picture(), QColor(118, 124, 130)));
        m.show(Frame(1, true));
        QVERIFY(m.window().LabFaceNote->isHidden());
        QCOMPARE(m.window().drawnPlacements().size(), 1u);
        QVERIFY(ColourCentre(m.unmirroredView(), kFirstMark));
    }

    // Without a model, and with the switch off, the window is today's camera: every frame shown
    // as it comes, a take asks the device for a still, the keep places nothing.
    void plainCamera_data() {
        QTest::addColumn<bool>("withModel");
        QTest::newRow("model missing") << false;
        QTest::newRow("following switched off") << true;
    }
    void plainCamera() {
        QFETCH(bool, withModel);
        Mirror m(withModel);
        if (withModel) {
            m.window().ChkFollowFace->click();
            QCOMPARE(IniReadString(m.settings(), "sys", "MirrorFollowFace", "?"),
                     QStringLiteral("0"));
        }
        const QImage frame = Frame(0, true);
        m.fake().camera->frame = frame;
        emit m.fake().camera->frameChanged(frame);
        QVERIFY(!m.window().mirroring());
        QCOMPARE(m.unmirroredView(), frame);
        QVERIFY(m.window().LabFaceNote->isHidden());
        const QRect glasses = m.w().glassesLayer()->geometry();
        m.window().BtTake->click();
        QCOMPARE(m.fake().camera->captureCount, 1);
        QCOMPARE(m.window().phase(), TFrmCamera::Phase::Taken);
        m.window().BtKeep->click();
        QCOMPARE(m.w().ImgPhoto->Picture().size(), QSize(640, 480));
        QCOMPARE(m.w().glassesLayer()->geometry(), glasses);
    }

    // The switch is read back when the window opens again.
    void theSwitchesAreRemembered() {
        Mirror m;
        m.window().ChkFollowFace->click();
        m.window().ChkMirror->click();
        m.window().BtClose->click();
        m.fake().nextCamera = std::make_unique<FakeCamera>();
        m.fake().nextCamera->deviceList = {{"cam0", QStringLiteral("Front camera")}};
        ClickControl(m.w().ImgBtCamera);
        QCOMPARE(m.window().phase(), TFrmCamera::Phase::Live);
        QVERIFY(!m.window().ChkFollowFace->isChecked());
        QVERIFY(!m.window().ChkMirror->isChecked());
        emit m.fake().camera->frameChanged(Frame(0, true));
        QVERIFY(!m.window().mirroring());
    }

    // Frames keep coming while the face moves; a take keeps the frame on screen and the places
    // drawn on it, and Keep puts the look there on the new photo as one step.
    void takeWhileTheFaceMoves() {
        Mirror m;
        const QImage before = m.w().ImgPhoto->Picture();
        std::vector<QImage> moving;
        for (int k = 0; k < 12; ++k)
            moving.push_back(Frame(k * 5));
        // Frames faster than they are analysed: some are dropped, the newest is drawn. Frames
        // keep coming until four are drawn, however slow the analysis (the sanitizer build).
        QElapsedTimer waited;
        waited.start();
        for (std::size_t i = 0; m.window().drawnCount() < 4 && waited.elapsed() < kWaitMs; ++i) {
            emit m.fake().camera->frameChanged(moving[i % moving.size()]);
            QTest::qWait(1); // lets results in between frames
        }
        QVERIFY(m.window().drawnCount() >= 4);
        QVERIFY(!m.window().drawnPlacements().empty());
        m.window().BtTake->click();
        QCOMPARE(m.window().phase(), TFrmCamera::Phase::Taken);
        QCOMPARE(m.fake().camera->captureCount, 0);
        const QImage taken = m.window().takenPicture();
        const std::vector<LivePlacement> placed = m.window().takenPlacements();
        QCOMPARE(taken, m.window().drawnFrame());
        QVERIFY(placed == m.window().drawnPlacements());
        const QImage onScreen = m.window().View->picture();
        // Frames after the take change nothing on screen.
        emit m.fake().camera->frameChanged(Frame(7));
        QTest::qWait(0);
        QCOMPARE(m.window().View->picture(), onScreen);
        QCOMPARE(m.window().takenPicture(), taken);

        const int steps = m.w().History->count();
        m.window().BtKeep->click();
        QCOMPARE(m.window().phase(), TFrmCamera::Phase::NoCamera);
        QCOMPARE(m.w().History->count(), steps + 1);
        // The kept photo is the frame, unmirrored (through the album's JPEG).
        const QImage photo = m.w().ImgPhoto->Picture();
        QCOMPARE(photo.size(), taken.size());
        QVERIFY(qAbs(qRed(photo.pixel(10, 10)) - qRed(taken.pixel(10, 10))) < 12);
        // The glasses where they were drawn, through the photo's place on the stage.
        const StageLayer* ph = m.w().ImgPhoto;
        const FitPlacement& g = placed.front().placement;
        const double sx = double(ph->Width()) / taken.width();
        const double sy = double(ph->Height()) / taken.height();
        const QPointF centre(ph->Left() + (g.geometry.left + g.geometry.width / 2.0) * sx,
                             ph->Top() + (g.geometry.top + g.geometry.height / 2.0) * sy);
        const QRect layer = m.w().glassesLayer()->geometry();
        QVERIFY2(Near(QRectF(layer).center(), centre, 1.5), "the glasses' centre as drawn");
        if (g.angle == 0)
            QVERIFY(std::abs(layer.width() - g.geometry.width * sx) <= 1.5);
        // One undo gives back the photo before.
        m.w().History->undo();
        QCOMPARE(m.w().ImgPhoto->Picture(), before);
    }

    // The device goes away while the mirror runs: a message, no tracker left, no crash; frames
    // already handed over come to nothing.
    void theDeviceFailsWhileMirroring() {
        Mirror m;
        m.show(Frame(0, true));
        emit m.fake().camera->frameChanged(Frame(1, true));
        m.fake().camera->unplug();
        QCOMPARE(m.window().phase(), TFrmCamera::Phase::Failed);
        QVERIFY(!m.window().mirroring());
        QVERIFY(m.window().LabFaceNote->isHidden());
        QVERIFY(m.window().View->picture().isNull());
        QTest::qWait(0);
        QVERIFY(m.window().View->picture().isNull());
        QVERIFY(!m.window().BtTake->isEnabled());
    }
};

QTEST_MAIN(MirrorTest)

#include "mirror_test.moc"
