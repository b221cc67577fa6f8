// The fit button and the fit-on-apply switch, with the face analysis replaced by a stand-in that
// returns a known face (or none), so the window's part is tested alone: what happens without a
// model, without a face, when the photo changes while it is analysed, and where items land.

#include "catalog/FitInfo.h"
#include "catalog/IniFile.h"
#include "face/Fitting.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/TestFace.h"
#include "support/UiTestSupport.h"
#include "ui/FaceService.h"
#include "ui/FrmTavix.h"

#include <QLabel>
#include <QPainter>
#include <QSemaphore>
#include <QTest>

using namespace tavix;
using namespace tavix::test;

namespace {

// A frontal face in the 400 x 400 photo's pixels: eyes at (170,180) and (230,180).
FaceLandmarks PhotoFace() {
    FaceLandmarks f = FrontalTestFace();
    for (QPointF& p : f.points)
        p += QPointF(70, 80);
    return f;
}

std::optional<QPointF> FindMark(const StageLayer* layer, QRgb colour) {
    const QImage& picture = layer->Picture();
    const std::optional<QPointF> at = ColourCentre(picture, colour);
    if (!at)
        return std::nullopt;
    return QPointF(layer->Left() + (at->x() + 0.5) * layer->Width() / picture.width(),
                   layer->Top() + (at->y() + 0.5) * layer->Height() / picture.height());
}

// Where a photo pixel is shown on the stage.
QPointF OnStage(const StageLayer* photo, QPointF p) {
    return {photo->Left() + p.x() * photo->Width() / photo->Picture().width(),
            photo->Top() + p.y() * photo->Height() / photo->Picture().height()};
}

bool Near(QPointF a, QPointF b, double tolerance = 2.5) {
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// An album with one 400 x 400 photo and a package of one pair of glasses and one ear drop,
// with the glasses' anchors in fit.txt.
void WriteShop(AppDirFixture& dir) {
    dir.writePicture(QStringLiteral("photo/face.bmp"),
                     SolidPicture(400, 400, QColor(200, 180, 160)));
    dir.writePicture(QStringLiteral("photo/other.bmp"), SolidPicture(300, 200, Qt::darkGray));
    AppDirFixture::Package package;
    package.bitmaps.append({QStringLiteral("GL1"), SolidPicture(90, 110, Qt::gray)});
    package.bitmaps.append({QStringLiteral("GL1_1"), MarkedBarGlasses()});
    QImage drop(30, 90, QImage::Format_RGB32);
    drop.fill(Qt::white);
    QPainter(&drop).fillRect(12, 3, 6, 70, Qt::darkYellow);
    package.bitmaps.append({QStringLiteral("ED1"), SolidPicture(90, 110, Qt::gray)});
    package.bitmaps.append({QStringLiteral("ED1_1"), drop});
    package.goodsinfo = QStringLiteral("GL1=glasses\r\nED1=drop\r\n");
    package.fitinfo = QStringLiteral("GL1 55.5 36.5 145.5 36.5\nED1 15 3 15 73\n");
    QVERIFY(dir.writePackage(package));
}

// The stand-in analysis: the known face for the 400 x 400 photo, none for any other.
std::optional<FaceLandmarks> KnownFace(const QImage& photo) {
    if (photo.size() == QSize(400, 400))
        return PhotoFace();
    return std::nullopt;
}

void ApplyFirstItem(TFrmTavix& w, TImage* categoryButton) {
    ClickControl(categoryButton);
    ClickControl(w.ImgScobox[0]);
}

} // namespace

class FaceFitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The environment names a model file that is not there.
    void withoutModelTheButtonIsGreyedAndNamesThePackage() {
        AppDirFixture dir;
        WriteShop(dir);
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QTRY_VERIFY(w.Faces->modelState() == FaceService::Model::Missing);
        QCOMPARE(w.ImgBtFaceFit->artworkName(), QStringLiteral("ImgBtFaceFitOff"));
        QVERIFY(w.ImgBtFaceFit->Hint().contains(QStringLiteral("libdlib-data")));
        ApplyFirstItem(w, w.buttonOf(CategoryByPrefix("GL")));
        const QRect before = w.layerOf(CategoryByPrefix("GL"))->geometry();
        ClickControl(w.ImgBtFaceFit);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->geometry(), before);
        QVERIFY(!w.LabFitNote->isVisible());
        QVERIFY(program.platform.messages.isEmpty());
    }

    // In both layouts: installed, the catalog's anchors come from the shipped package, which
    // the user's folder does not hold.
    void fitPutsTheAnchorsOnTheFaceAndASecondFitChangesNothing_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("portable") << false;
        QTest::newRow("installed") << true;
    }

    void fitPutsTheAnchorsOnTheFaceAndASecondFitChangesNothing() {
        QFETCH(bool, installed);
        PrivateDataHome home;
        AppDirFixture dir;
        WriteShop(dir);
        if (installed)
            MakeInstalledLayout(dir.path());
        StartedProgram program(dir.path() + (installed ? QStringLiteral("/usr/bin") : QString()));
        TFrmTavix& w = program.w();
        QCOMPARE(w.State.DataDir.isEmpty(), !installed);
        w.Faces->useAnalyser(KnownFace);
        QTRY_VERIFY(w.Faces->photoState() == FaceService::Photo::Found);
        QCOMPARE(w.ImgBtFaceFit->artworkName(), QStringLiteral("ImgBtFaceFit"));
        ApplyFirstItem(w, w.buttonOf(CategoryByPrefix("GL")));
        ApplyFirstItem(w, w.buttonOf(CategoryByPrefix("ED")));
        // A flip before the fit is kept: the marks change sides with the picture.
        w.MItemCategoryClick(CategoryByPrefix("GL"));
        ClickControl(w.ImgBtOver);

        const int parsedBefore = PackageFitAnchorsParsedForTests();
        ClickControl(w.ImgBtFaceFit);
        // The package's anchors are read once for both items.
        QCOMPARE(PackageFitAnchorsParsedForTests(), parsedBefore + 1);
        const auto first = FindMark(w.layerOf(CategoryByPrefix("GL")), kFirstMark);
        const auto second = FindMark(w.layerOf(CategoryByPrefix("GL")), kSecondMark);
        QVERIFY(first && second);
        const QPointF leftEye = OnStage(w.ImgPhoto, {170, 180});
        const QPointF rightEye = OnStage(w.ImgPhoto, {230, 180});
        QVERIFY2(Near(*second, leftEye), "the flipped glasses' blue mark on the left eye");
        QVERIFY2(Near(*first, rightEye), "the red mark on the right eye");
        QCOMPARE(w.LabAngle->text(), QStringLiteral("0"));
        // The ear drops hang from both lobes, the twin mirrored on the right.
        QVERIFY(w.layerOf(CategoryByPrefix("ED"))->Left() +
                    w.layerOf(CategoryByPrefix("ED"))->Width() / 2 <
                leftEye.x());
        QVERIFY(w.twinOf(CategoryByPrefix("ED"))->Left() +
                    w.twinOf(CategoryByPrefix("ED"))->Width() / 2 >
                rightEye.x());
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->size(),
                 w.layerOf(CategoryByPrefix("ED"))->size());

        const QRect glasses = w.layerOf(CategoryByPrefix("GL"))->geometry();
        const QImage picture = w.layerOf(CategoryByPrefix("GL"))->Picture();
        const QRect drop = w.layerOf(CategoryByPrefix("ED"))->geometry();
        ClickControl(w.ImgBtFaceFit);
        QCOMPARE(PackageFitAnchorsParsedForTests(), parsedBefore + 1); // not again
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->geometry(), glasses);
        // The flipped glasses' very picture again, not a fresh mirror of it.
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture().cacheKey(), picture.cacheKey());
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture(), picture);
        QCOMPARE(w.layerOf(CategoryByPrefix("ED"))->geometry(), drop);
        // The manual tools go on from there.
        ClickControl(w.ImgBtNarrowR);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Left(), glasses.left() + 2);
    }

    // A turned photo: the glasses turn with the eye line through the program's rotation, and the
    // angle control shows the angle used.
    void turnedFaceTurnsTheGlasses() {
        AppDirFixture dir;
        WriteShop(dir);
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        const QTransform tilt = QTransform().translate(200, 180).rotate(-12).translate(-200, -180);
        w.Faces->useAnalyser([tilt](const QImage& photo) {
            std::optional<FaceLandmarks> face = KnownFace(photo);
            if (face)
                for (QPointF& p : face->points)
                    p = tilt.map(p);
            return face;
        });
        QTRY_VERIFY(w.Faces->photoState() == FaceService::Photo::Found);
        ApplyFirstItem(w, w.buttonOf(CategoryByPrefix("GL")));
        ClickControl(w.ImgBtFaceFit);
        QCOMPARE(w.LabAngle->text(), QStringLiteral("12"));
        QCOMPARE(w.LabAngle->toolTip(), QStringLiteral("逆时针"));
        const auto first = FindMark(w.layerOf(CategoryByPrefix("GL")), kFirstMark);
        const auto second = FindMark(w.layerOf(CategoryByPrefix("GL")), kSecondMark);
        QVERIFY(first && second);
        QVERIFY(Near(*first, OnStage(w.ImgPhoto, tilt.map(QPointF(170, 180))), 3));
        QVERIFY(Near(*second, OnStage(w.ImgPhoto, tilt.map(QPointF(230, 180))), 3));
        // The glasses' backup holds the same turned picture, unblended.
        QCOMPARE(w.GlassesBackup()->picture, w.layerOf(CategoryByPrefix("GL"))->Picture());
        QVERIFY(!w.GlassesBlended());
    }

    void noFaceMovesNothingAndSaysSoWithoutADialog() {
        AppDirFixture dir;
        WriteShop(dir);
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        w.Faces->useAnalyser([](const QImage&) { return std::optional<FaceLandmarks>(); });
        QTRY_VERIFY(w.Faces->photoState() == FaceService::Photo::NoFace);
        ApplyFirstItem(w, w.buttonOf(CategoryByPrefix("GL")));
        const QRect before = w.layerOf(CategoryByPrefix("GL"))->geometry();
        const QString hint = w.ImgBtFaceFit->Hint();
        ClickControl(w.ImgBtFaceFit);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->geometry(), before);
        QVERIFY(w.LabFitNote->isVisible());
        QVERIFY(!w.LabFitNote->text().isEmpty());
        QVERIFY(hint != QString());
        QVERIFY(program.platform.messages.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!w.LabFitNote->isVisible(), 10000);
    }

    // The result for a photo that was replaced while it was analysed is dropped: the new photo
    // has no face, and the old photo's face must not be used on it.
    void resultForAReplacedPhotoIsDropped() {
        AppDirFixture dir;
        WriteShop(dir);
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QSemaphore started;
        QSemaphore release;
        w.Faces->useAnalyser([&](const QImage& photo) {
            if (photo.size() == QSize(400, 400)) {
                started.release();
                release.acquire();
            }
            return KnownFace(photo);
        });
        QVERIFY(started.tryAcquire(1, 10000)); // the first photo's analysis is running
        ClickControl(w.ImgScobox[1]);          // the other photo replaces it
        QCOMPARE(w.ImgPhoto->Picture().size(), QSize(300, 200));
        release.release();
        w.Faces->waitForBackgroundWork();
        QTRY_VERIFY(w.Faces->photoState() == FaceService::Photo::NoFace);
        QCoreApplication::processEvents();
        QCOMPARE(w.Faces->photoState(), FaceService::Photo::NoFace);
        QVERIFY(!w.Faces->face());
        QCOMPARE(w.Faces->photoKey(), w.ImgPhoto->Picture().cacheKey());
        ApplyFirstItem(w, w.buttonOf(CategoryByPrefix("GL")));
        const QRect before = w.layerOf(CategoryByPrefix("GL"))->geometry();
        ClickControl(w.ImgBtFaceFit);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->geometry(), before);

        // A flip of the photo is a new picture to analyse, as shown.
        w.MItemPhotoClick();
        ClickControl(w.ImgBtOver);
        QVERIFY(w.Faces->photoKey() == w.ImgPhoto->Picture().cacheKey());
    }

    // The switch is kept in the settings; while it is on, an item is fitted as it is applied,
    // except while the photo is still being analysed: then it lands as it always did.
    void fitOnApplyIsKeptAndFitsNewItems() {
        AppDirFixture dir;
        WriteShop(dir);
        dir.makeFolder(QStringLiteral("sys"));
        QRect unfitted;
        {
            StartedProgram program(dir.path());
            TFrmTavix& w = program.w();
            QVERIFY(!w.FitOnApply);
            QCOMPARE(w.ImgBtFitOnApply->artworkName(), QStringLiteral("ImgBtFitOnApplyOff"));
            ClickControl(w.ImgBtFitOnApply);
            QVERIFY(w.FitOnApply);
            QCOMPARE(w.ImgBtFitOnApply->artworkName(), QStringLiteral("ImgBtFitOnApply"));
            QCOMPARE(IniReadString(dir.path() + QStringLiteral("/sys/config.ini"),
                                   QStringLiteral("sys"), QStringLiteral("FitOnApply"), QString()),
                     QStringLiteral("1"));
            // No face known yet (no model): applying lands as it always did.
            ApplyFirstItem(w, w.buttonOf(CategoryByPrefix("GL")));
            unfitted = w.layerOf(CategoryByPrefix("GL"))->geometry();
        }
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QVERIFY(w.FitOnApply);
        QSemaphore release;
        w.Faces->useAnalyser([&](const QImage& photo) {
            release.acquire();
            return KnownFace(photo);
        });
        // Applied while the analysis runs: as today.
        ApplyFirstItem(w, w.buttonOf(CategoryByPrefix("GL")));
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->geometry(), unfitted);
        release.release();
        QTRY_VERIFY(w.Faces->photoState() == FaceService::Photo::Found);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->geometry(), unfitted);
        // Applied with the face known: fitted at once.
        ClickControl(w.ImgScobox[0]);
        const auto first = FindMark(w.layerOf(CategoryByPrefix("GL")), kFirstMark);
        QVERIFY(first);
        QVERIFY(Near(*first, OnStage(w.ImgPhoto, {170, 180})));
        ClickControl(w.ImgBtFitOnApply);
        QCOMPARE(IniReadString(dir.path() + QStringLiteral("/sys/config.ini"),
                               QStringLiteral("sys"), QStringLiteral("FitOnApply"), QString()),
                 QStringLiteral("0"));
    }
};

QTEST_MAIN(FaceFitTest)
#include "facefit_test.moc"
