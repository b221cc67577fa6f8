// An item with transparency applied from the strip becomes a transparent layer, and the tools
// that treat the glasses' unblended picture or record a flip as a mirror handle it as one.

#include "support/EditFixture.h"
#include "ui/EditHistory.h"

#include <QLabel>
#include <QTest>

using namespace tavix;
using namespace tavix::test;

namespace {

// Opaque dark red on the left half, clear on the right, a soft column between.
QImage SeeThroughItem(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int a = x < width / 2 ? 255 : x == width / 2 ? 128 : 0;
            picture.setPixel(x, y, qPremultiply(qRgba(120, 10, 10, a)));
        }
    return picture;
}

// The window with a photo and the glasses as the edit and browse layer.
struct GlassesStage {
    EditFixture f;
    TImage slot;
    TImage item;
    TFrmTavix& w = f.w();
    const StageLayer* glasses = w.glassesLayer();

    GlassesStage() {
        SetLayer(w, w.ImgPhoto, MarkedPicture(120, 150), QRect(60, 0, 480, 600));
        w.State.EditLayer = glasses;
        w.State.BrowseLayer = glasses;
        // Far from the rotate button's angle zone.
        f.fake.cursor = QPoint(-5000, -5000);
    }
    void apply(const QImage& picture) {
        item.setPicture(picture);
        item.setHint(QStringLiteral("GL1_1"));
        slot.setHint(QStringLiteral("glasses"));
        w.ImgScoboxClick(&slot, &item);
    }
};

} // namespace

class TransparentItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The item image keeps the premultiplied picture, and the layer takes it untouched; an opaque
    // item stays keyed.
    void anItemWithTransparencyMakesATransparentLayer() {
        GlassesStage s;
        const QImage see = SeeThroughItem(40, 20);
        s.apply(see);
        const CompositionLayer& l = s.glasses->data();
        QVERIFY(l.transparent);
        QCOMPARE(l.chosen, see);
        QCOMPARE(l.place, QRect(s.glasses->pos(), QSize(40, 20)));
        QVERIFY(!s.glasses->Keyed());

        s.apply(MarkedPicture(40, 20));
        QVERIFY(!s.glasses->data().transparent);
        QVERIFY(s.glasses->Keyed());
        QCOMPARE(s.glasses->Picture(), MarkedPicture(40, 20));
    }

    // The eye button on visible transparent glasses over a visible photo: blend (drawn at the
    // blend's opacity), hide, show still blended, hide; any un-blending tool makes them opaque.
    void theEyeButtonBlendsThenHidesTransparentGlasses() {
        GlassesStage s;
        s.apply(SeeThroughItem(40, 20));
        s.w.ImgBtEyeClick();
        QVERIFY(s.w.GlassesBlended());
        QVERIFY(s.glasses->Visible());
        QCOMPARE(s.glasses->data().opacity, kGlassesBlendOpacity);
        s.w.ImgBtEyeClick();
        QVERIFY(!s.glasses->Visible());
        s.w.ImgBtEyeClick();
        QVERIFY(s.glasses->Visible());
        QVERIFY(s.w.GlassesBlended());
        s.w.ImgBtNarrowDClick();
        QVERIFY(!s.w.GlassesBlended());
        QCOMPARE(s.glasses->data().opacity, 255);
    }

    // A turn and a flip change the angle and the facing, never the picture; undoing them gives
    // back the layer as it was.
    void turnAndFlipOfTransparentGlassesUndo() {
        GlassesStage s;
        const QImage see = SeeThroughItem(40, 20);
        s.apply(see);
        const CompositionLayer before = s.glasses->data();

        s.w.LabAngle->setText(QStringLiteral("30"));
        s.w.State.AngleCounterClockwise = false;
        s.w.ImgBtTurnClick();
        QCOMPARE(s.glasses->data().angle, 30.0);
        s.w.ImgBtOverClick();
        QVERIFY(s.glasses->data().mirrored);
        QCOMPARE(s.glasses->data().angle, -30.0);
        QCOMPARE(s.glasses->data().chosen, see);

        s.w.ImgBtUndoClick();
        QVERIFY(!s.glasses->data().mirrored);
        QCOMPARE(s.glasses->data().angle, 30.0);
        QCOMPARE(s.glasses->data().chosen, see);
        QCOMPARE(s.glasses->Picture(), see);
        s.w.ImgBtUndoClick();
        QCOMPARE(s.glasses->data().angle, 0.0);
        QCOMPARE(s.glasses->geometry(), before.place);
        QCOMPARE(s.glasses->Picture(), see);
    }
};

QTEST_MAIN(TransparentItemTest)
#include "transparentitem_test.moc"
