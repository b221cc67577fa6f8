// The stage draws a composition as the image controls drew its layers, takes presses by the
// layers' rectangles, and repaints only where a changed layer was and is.

#include "doc/Composition.h"
#include "doc/Render.h"
#include "forms/TImage.h"
#include "support/TestPictures.h"
#include "ui/Stage.h"

#include <QPaintEvent>
#include <QTest>
#include <memory>

using namespace tavix;
using tavix::test::DistinctPicture;

namespace {

// Both the stage and the reference panel get this size, so their renders can be compared pixel by
// pixel.
const QSize kStage(623, 525);
// Covers x 88 to 576 and y 7 to 512. The press rows depend on these edges: a point left of x 88 or
// below y 512 misses the photo.
const QRect kPhotoPlace(88, 7, 489, 506);
const QRect kLogoPlace(8, 472, 100, 30);

// Draws a widget off screen into a canvas measured in device pixels, so 623 by 525 at ratio 2
// gives 1246 by 1050. What lies outside the clip stays white.
QImage Render(QWidget& widget, const QRect& clip, qreal ratio) {
    QImage canvas((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::white);
    // The offset is the clip's own corner because render() puts the corner of the source region
    // there. With a zero offset, a clipped part would move to the canvas origin and no longer line
    // up with a whole render.
    widget.render(&canvas, clip.topLeft(), QRegion(clip),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return canvas;
}

// Scans row by row and returns an empty string when each colour channel is within the tolerance.
// Alpha is not compared, and the reported position is in device pixels.
QString FirstDifference(const QImage& got, const QImage& want, int tolerance = 0) {
    // Checked first, since the loops run over got's size and would read outside a smaller want.
    if (got.size() != want.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x) {
            const QRgb g = got.pixel(x, y);
            const QRgb w = want.pixel(x, y);
            if (qAbs(qRed(g) - qRed(w)) > tolerance || qAbs(qGreen(g) - qGreen(w)) > tolerance ||
                qAbs(qBlue(g) - qBlue(w)) > tolerance)
                return QStringLiteral("pixel (%1, %2): %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(g, 8, 16)
                    .arg(w, 8, 16);
        }
    return {};
}

int IndexOf(const Composition& c, const char* prefix) {
    return c.indexOf(CategoryByPrefix(QString::fromLatin1(prefix)));
}

// A stage over its own composition, as the main window holds them.
struct OwnStage {
    // Declared before the stage so that it is destroyed after it: the stage works on this very
    // object through a pointer. Tests change the composition directly and then report the change
    // with layerChanged.
    Composition composition = Composition::Standard(kPhotoPlace, kLogoPlace);
    std::unique_ptr<TStage> stage;
    OwnStage() {
        stage = std::make_unique<TStage>(nullptr, QStringLiteral("ScoBxShow"));
        stage->resize(kStage);
        stage->setComposition(&composition);
    }
};

// Records the region of each paint the stage gets.
class PaintRecorder : public QObject {
public:
    // The union of all regions since the last reset, in the widget's own coordinates. A test
    // clears it together with the count before each change it measures.
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        // False lets the event go on to the stage, which still paints as usual.
        return false;
    }
};

} // namespace

class StageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The photo (opaque) and an item (keyed) look exactly as an image control of their place on
    // the same panel showed them, whole or in part, at one and two device pixels per pixel.
    void drawsLayersAsTheImageControlsDid_data() {
        QTest::addColumn<bool>("item");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<qreal>("ratio");
        const QRect whole(QPoint(), kStage);
        // Each case runs at both ratios, and the suffix keeps the row names apart.
        for (const qreal ratio : {1.0, 2.0}) {
            const QByteArray r = ratio == 1.0 ? " @1" : " @2";
            // 997 to 131 and 751 to 97 are shrinks by about 7.61 and 7.74, so source pixels do not
            // fall evenly on target pixels.
            QTest::newRow("photo, odd shrink" + r)
                << false << QSize(997, 751) << QRect(5, 9, 131, 97) << whole << ratio;
            // The layer reaches past the stage on all four sides. The stage shows columns 434 to
            // 1056 and rows 387 to 911 of the stretched picture.
            QTest::newRow("photo, huge, a middle part visible" + r)
                << false << QSize(300, 200) << QRect(-434, -387, 1517, 1211) << whole << ratio;
            QTest::newRow("photo, huge, small clip" + r)
                << false << QSize(300, 200) << QRect(-434, -387, 1517, 1211)
                << QRect(100, 50, 77, 33) << ratio;
            QTest::newRow("item, growth cut at the top left" + r)
                << true << QSize(61, 47) << QRect(-20, -30, 509, 377) << whole << ratio;
            // The clip starts 21 pixels left of the item and 33 above it, so it takes in bare
            // panel as well as the item's corner.
            QTest::newRow("item, shrink, clip across the edge" + r)
                << true << QSize(640, 480) << QRect(401, 333, 333, 250) << QRect(380, 300, 100, 100)
                << ratio;
            QTest::newRow("item, one pixel picture" + r)
                << true << QSize(1, 1) << QRect(10, 10, 50, 3) << whole << ratio;
        }
    }
    void drawsLayersAsTheImageControlsDid() {
        QFETCH(bool, item);
        QFETCH(QSize, picture);
        QFETCH(QRect, place);
        QFETCH(QRect, clip);
        QFETCH(qreal, ratio);
        const QImage pixels = DistinctPicture(picture, item ? 7 : 0);

        TScrollBox panel(nullptr, QStringLiteral("ScoBxShow"));
        panel.resize(kStage);
        auto* control = new TImage(&panel, QStringLiteral("layer"));
        control->setStretch(true);
        control->setTransparent(item);
        control->setPicture(pixels);
        control->setGeometry(place);

        OwnStage s;
        if (item) {
            s.composition.setShown(IndexOf(s.composition, "HS"), pixels, place);
        } else {
            s.composition.setPhoto(pixels);
            // Set after the photo, so the layer ends up at exactly the row's rectangle.
            s.composition.setPlace(s.composition.photoIndex(), place);
        }
        s.stage->layerChanged(-1);

        const QImage want = Render(panel, clip, ratio);
        const QImage got = Render(*s.stage, clip, ratio);
        // The match must be exact; the difference text only serves the failure message.
        QVERIFY2(got == want, qPrintable(FirstDifference(got, want)));
    }

    // A zoomed photo keeps no more than the stage's worth of stretched pixels and the margin
    // around it.
    void aHugeLayerKeepsOnlyWhatLiesOnTheStage() {
        OwnStage s;
        s.composition.setPhoto(DistinctPicture(QSize(400, 300), 0));
        // At ratio 2 the whole stretched layer would be 17600 by 13200 pixels. Its middle lies at
        // about the middle of the stage, so it overhangs every edge.
        s.composition.setPlace(s.composition.photoIndex(), QRect(-4088, -3037, 8800, 6600));
        s.stage->layerChanged(-1);
        // The image is not needed. The call makes the stage draw at ratio 2, which is why the
        // limit below is doubled.
        Render(*s.stage, QRect(QPoint(), kStage), 2.0);
        const QSize kept = s.stage->displayCacheSize(s.composition.photoIndex());
        // An empty size would also pass the limit check, so it has to be ruled out first.
        QVERIFY(!kept.isEmpty());
        const QSize most = (kStage + QSize(2, 2) * kStageCacheMargin) * 2;
        // expandedTo takes the larger width and the larger height, so the result equals the limit
        // only when neither side exceeds it.
        QCOMPARE(kept.expandedTo(most), most);
    }

    // A keyed layer larger than the stage, moved within the pixels it keeps around the stage and
    // past them, shows what a stage drawing it afresh shows.
    void aMovedHugeLayerShowsWhatAFreshStageShows() {
        for (const qreal ratio : {1.0, 2.0}) {
            OwnStage s;
            s.composition.setPhoto(DistinctPicture(QSize(400, 300), 0));
            const int necklace = IndexOf(s.composition, "NL");
            s.composition.setShown(necklace, DistinctPicture(QSize(500, 450), 7),
                                   QRect(-150, -120, 950, 800));
            s.stage->layerChanged(-1);
            // Draws once at the starting place, so that the first move already meets pixels kept
            // from an earlier draw.
            Render(*s.stage, QRect(QPoint(), kStage), ratio);
            // The moves add up. After two steps of 2 to the right, the fourth brings the total to
            // the margin plus 4, beyond the margin around the first draw.
            const QPoint steps[] = {{2, 0},    {2, 0}, {0, -2}, {kStageCacheMargin, 3},
                                    {-90, 40}, {1, 1}, {-2, 0}};
            for (const QPoint by : steps) {
                s.composition.moveBy(necklace, by);
                s.stage->layerChanged(necklace);
                const QImage got = Render(*s.stage, QRect(QPoint(), kStage), ratio);
                OwnStage fresh;
                // Fills the composition that the fresh stage already points to, so both stages
                // show the same layers while the fresh one has drawn nothing before.
                fresh.composition.assign(s.composition);
                fresh.stage->layerChanged(-1);
                const QImage want = Render(*fresh.stage, QRect(QPoint(), kStage), ratio);
                QVERIFY2(got == want,
                         qPrintable(QStringLiteral("ratio %1, after a move by (%2, %3): %4")
                                        .arg(ratio)
                                        .arg(by.x())
                                        .arg(by.y())
                                        .arg(FirstDifference(got, want))));
            }
        }
    }

    // A transparent item is drawn as the save's drawing puts it on a stage, also when only a
    // part of the stage is painted.
    void drawsATransparentItemAsTheSaveDoes() {
        OwnStage s;
        QImage item(80, 60, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < item.height(); ++y)
            for (int x = 0; x < item.width(); ++x) {
                // Alpha rises from left to right: 0 at x 0, 129 at x 40 and 255 at x 79.
                const int a = (x * 255) / (item.width() - 1);
                // The image format stores premultiplied colours and setPixel writes the value as
                // given, so the colour is multiplied by its alpha first.
                item.setPixel(x, y, qPremultiply(qRgba(200, 40 + y * 3, 90, a)));
            }
        const int necklace = IndexOf(s.composition, "NL"); // with a drop shadow
        s.composition.choose(necklace, item, {}, {}, QRect(150, 120, 161, 119));
        s.composition.turn(necklace, 20);
        // Makes sure the layer takes the transparent path; otherwise the comparison below would
        // say nothing about it.
        QVERIFY(s.composition.layer(necklace).transparent);
        s.stage->layerChanged(-1);

        QImage want(kStage, QImage::Format_RGB32);
        want.fill(Qt::white);
        DrawStageLayer(want, s.composition, necklace);
        const QImage got = Render(*s.stage, QRect(QPoint(), kStage), 1.0);
        const QRect inside = QRect(QPoint(), kStage).adjusted(2, 2, -2, -2);
        // Compares with a stage that has no item. Without this, two blank pictures would pass the
        // next check.
        QVERIFY2(got.copy(inside) != Render(*OwnStage().stage, inside, 1.0).copy(inside),
                 "the item is drawn");
        // One level per channel is allowed here, unlike in the comparison with the image controls.
        QVERIFY2(FirstDifference(got.copy(inside), want.copy(inside), 1).isEmpty(),
                 qPrintable(FirstDifference(got.copy(inside), want.copy(inside), 1)));

        // Lies wholly within the item's unturned place, so the edges of the painted part cut
        // through the item.
        const QRect part(200, 150, 97, 61);
        const QImage partly = Render(*s.stage, part, 1.0);
        QVERIFY2(FirstDifference(partly.copy(part), got.copy(part), 1).isEmpty(),
                 qPrintable(FirstDifference(partly.copy(part), got.copy(part), 1)));
    }

    // The topmost drawn layer whose rectangle holds the point: a keyed-out pixel counts, hidden
    // layers and the logo never do, and before/after leaves only the photo.
    void aPressHitsALayerByItsRectangle_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("photoAlone");
        QTest::addColumn<QString>("hit"); // a category's prefix, "photo" or "" for none
        // The tie lies at (545, 200) at its own size, so this point is picture pixel (20, 20), the
        // single dark one. The next row's point is pixel (2, 2), which is white.
        QTest::newRow("item's painted pixel") << QPoint(565, 220) << false << "NT";
        QTest::newRow("item's keyed-out pixel") << QPoint(547, 202) << false << "NT";
        QTest::newRow("hidden item over the photo") << QPoint(310, 470) << false << "photo";
        QTest::newRow("logo's place, logo shown") << QPoint(50, 490) << false << "";
        QTest::newRow("outside every layer") << QPoint(600, 520) << false << "";
        // The photo reaches to x 576, so it also lies under this point.
        QTest::newRow("photo alone: over an item") << QPoint(565, 220) << true << "photo";
        QTest::newRow("photo alone: empty item's place") << QPoint(5, 5) << true << "";
        QTest::newRow("empty but shown item layer") << QPoint(5, 5) << false << "HD";
    }
    void aPressHitsALayerByItsRectangle() {
        QFETCH(QPoint, point);
        QFETCH(bool, photoAlone);
        QFETCH(QString, hit);
        OwnStage s;
        Composition& c = s.composition;
        c.setPhoto(DistinctPicture(QSize(100, 100), 0));
        QImage ring(40, 40, QImage::Format_RGB32);
        ring.fill(Qt::white);
        ring.setPixel(20, 20, qRgb(10, 10, 10));
        const int tie = IndexOf(c, "NT");
        c.setShown(tie, ring, QRect(545, 200, 40, 40));
        const int hidden = IndexOf(c, "NL");
        c.setShown(hidden, ring, QRect(300, 460, 40, 40));
        c.setVisible(hidden, false);
        // Shown on purpose, so that a miss at its place is not merely due to the logo being
        // hidden.
        c.setVisible(c.logoIndex(), true);
        s.stage->setPhotoAlone(photoAlone);

        const int want = hit.isEmpty()                   ? -1
                         : hit == QLatin1String("photo") ? c.photoIndex()
                                                         : c.indexOf(CategoryByPrefix(hit));
        QCOMPARE(s.stage->layerAt(point), want);

        int starts = 0;
        int ends = 0;
        s.stage->OnStartDrag = [&starts] { ++starts; };
        s.stage->OnEndDrag = [&ends] { ++ends; };
        QTest::mousePress(s.stage.get(), Qt::RightButton, {}, point);
        QTest::mouseRelease(s.stage.get(), Qt::RightButton, {}, point);
        // Ends are not checked yet, but the counter runs on, so an end caused by the right button
        // would spoil the final count.
        QCOMPARE(starts, 0);
        QTest::mousePress(s.stage.get(), Qt::LeftButton, {}, point);
        // Released outside the stage: a drag that has begun must still end, and a press that hit
        // nothing must not report an end.
        QTest::mouseRelease(s.stage.get(), Qt::LeftButton, {}, QPoint(-40, 900));
        QCOMPARE(starts, want >= 0 ? 1 : 0);
        QCOMPARE(ends, want >= 0 ? 1 : 0);
    }

    // A nudge repaints where the layer was and where it is now, nothing else; a change of the
    // whole composition repaints the stage.
    void aChangedLayerRepaintsItsOldAndNewRectangles() {
        OwnStage s;
        Composition& c = s.composition;
        c.setPhoto(DistinctPicture(QSize(400, 300), 0));
        const int hair = IndexOf(c, "HS");
        c.setShown(hair, DistinctPicture(QSize(200, 200), 5), QRect(150, 100, 120, 90));
        s.stage->layerChanged(-1);
        PaintRecorder recorder;
        s.stage->installEventFilter(&recorder);
        s.stage->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.stage.get()));
        // Waits for the first paint of the shown window, so that it is not counted with the nudge.
        QTRY_VERIFY(recorder.paints > 0);

        recorder.painted = QRegion();
        recorder.paints = 0;
        c.moveBy(hair, QPoint(2, -3));
        s.stage->layerChanged(hair);
        // The paint arrives through the event loop, so the test waits for it before reading the
        // region.
        QTRY_VERIFY(recorder.paints > 0);
        // The exact union is expected, not its bounding rectangle: that one is 122 by 93 and would
        // add a 2 by 3 corner at the top left and another at the bottom right.
        QCOMPARE(recorder.painted, QRegion(QRect(150, 100, 120, 90)) + QRect(152, 97, 120, 90));

        recorder.painted = QRegion();
        recorder.paints = 0;
        c.setVisible(hair, false);
        s.stage->layerChanged(hair);
        QTRY_VERIFY(recorder.paints > 0);
        // The hidden layer has not moved since the nudge, so its last rectangle is all that needs
        // repainting.
        QCOMPARE(recorder.painted, QRegion(QRect(152, 97, 120, 90)));

        recorder.painted = QRegion();
        recorder.paints = 0;
        // Nothing has changed since the last paint, yet -1 still asks for the whole stage.
        s.stage->layerChanged(-1);
        QTRY_VERIFY(recorder.paints > 0);
        QCOMPARE(recorder.painted, QRegion(s.stage->rect()));
    }
};

// Supplies a main with the QApplication that widgets need. The include after it brings in the
// meta-object code for the Q_OBJECT class declared in this source file.
QTEST_MAIN(StageTest)
#include "stage_test.moc"
