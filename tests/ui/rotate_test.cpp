// The rotate button and its angle control: showing the control, stepping the angle while an
// arrow is held (through the timer), the hot zone, and the rotation of the edit layer.

#include "forms/TImage.h"
#include "imaging/Rotate.h"
#include "support/EditFixture.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <cmath>

using namespace tavix;
using namespace tavix::test;

namespace {

const QString kClockwise = QStringLiteral("顺时针");
// The hint carries the direction, because the caption shows only the size of the angle: 25 either
// way reads "25". Text and colour change together, this one with green and the clockwise one with
// red.
const QString kCounterClockwise = QStringLiteral("逆时针");
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// A pointer move without a button, delivered to the control as the window system would.
void MovePointer(QWidget* control, QPoint local) {
    // A move event has no button of its own, and none is held here, so both button arguments are
    // NoButton. The global position is derived from the local one so that the two agree.
    QMouseEvent e(QEvent::MouseMove, local, control->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    // sendEvent runs the handler before it returns, so callers can check the arrows and the label
    // straight away.
    QCoreApplication::sendEvent(control, &e);
}

// Holds an angle arrow for `ticks` intervals of the angle timer: a real press and release on the
// arrow, with the timer's own events in between.
void HoldArrow(TFrmTavix& w, bool up, int ticks) {
    // This also leaves the pointer state over the right part, so a test that needs the pointer
    // elsewhere must move it again after this call.
    MovePointer(w.ImgBtTurn, QPoint(40, 10)); // the arrows show over the button's right part
    TImage* arrow = up ? w.ImgAngUp : w.ImgAngDown;
    QTest::mousePress(arrow, Qt::LeftButton, Qt::NoModifier, QPoint(3, 6));
    // A failed check in here leaves only this helper. The calling test is marked as failed but
    // runs on.
    QVERIFY(w.TimerSetAngle->isActive());
    for (int i = 0; i < ticks; ++i) {
        // QTimer acts only on an event that carries its own timer id, and that id is valid only
        // while the timer runs, hence the check above. The events are sent directly, not through
        // the event loop, so the number of steps is exactly `ticks`, whatever the machine's speed.
        QTimerEvent tick(w.TimerSetAngle->timerId());
        QCoreApplication::sendEvent(w.TimerSetAngle, &tick);
    }
    QTest::mouseRelease(arrow, Qt::LeftButton, Qt::NoModifier, QPoint(3, 6));
    // The release has to stop the timer. Otherwise later waits in the event loop would go on
    // changing the angle.
    QVERIFY(!w.TimerSetAngle->isActive());
}

// Reads the colour from the label's palette, so the comparisons hold only as long as the window
// colours the text that way.
QColor LabelColour(const TFrmTavix& w) {
    return w.LabAngle->palette().color(QPalette::WindowText);
}

// A picture with a filled, lopsided shape, so that every rotation drops, moves and fills pixels.
QImage ShapePicture(int width, int height) {
    // 32 bits per pixel, which the QRgb row pointer below depends on. The white fill is the
    // background that layers treat as see-through.
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(0xffffffffu);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        // For 100 x 50 the shape needs x > 20, y > 12 and x + 2y < 150, so (50, 20) is coloured
        // (100, 220, 40) and (90, 40) stays white. Blue is fixed at 40, so no pixel of the shape
        // is ever white.
        for (int x = 0; x < width; ++x)
            if (x > width / 5 && y > height / 4 && x + 2 * y < width + height)
                row[x] = qRgb((x * 7) % 250, (y * 11) % 250, 40);
    }
    return img;
}

// What the picture library's rotation gives, in the window's rectangles. Its pixels are held
// against the plain formula in the imaging tests; here only the window's use of it is checked.
struct Rotated {
    QImage picture;
    QRect geometry;
};
// Gives the expected result for a layer showing `pic` in the rectangle `shown`. The picture's
// pixel size and the shown size may differ, and both are turned. A positive angle is clockwise.
Rotated Turned(const QImage& pic, double angle, QRect shown) {
    const RotatedLayer r =
        RotateLayerPicture(pic, angle, {shown.x(), shown.y(), shown.width(), shown.height()});
    return {r.picture, QRect(r.geometry.left, r.geometry.top, r.geometry.width, r.geometry.height)};
}

// Puts the layer's four place values into one QRect, so that a failed comparison reports the whole
// rectangle at once.
QRect Geometry(const StageLayer* l) {
    return {l->Left(), l->Top(), l->Width(), l->Height()};
}

// Clicks the rotate button at button x `x`, with the pointer's screen position there too.
void ClickTurn(EditFixture& f, int x) {
    // Set before the click, so that the fake screen position and the event's own position agree by
    // the time the button handles it.
    f.fake.cursor = ScreenPointOf(f.w().ImgBtTurn, QPoint(x, 10));
    ClickControl(f.w().ImgBtTurn, QPoint(x, 10));
}

} // namespace

// Every test, and every data row, builds its own EditFixture, so each one starts with caption "0",
// the clockwise hint and hidden arrows. No test depends on the order in which they run.
class RotateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- the angle control ---

    void angleControlShowsOverTheButtonsRightPart_data() {
        // The rows sit on both sides of each edge: the control shows for x from 33 to 50 and is
        // hidden at 32 and at 51.
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("shown");
        QTest::newRow("left part") << 10 << false;
        QTest::newRow("32") << 32 << false;
        QTest::newRow("33") << 33 << true;
        QTest::newRow("50") << 50 << true;
        QTest::newRow("51") << 51 << false;
    }
    void angleControlShowsOverTheButtonsRightPart() {
        QFETCH(int, x);
        QFETCH(bool, shown);
        EditFixture f;
        TFrmTavix& w = f.w();
        QVERIFY(!w.ImgAngUp->Visible());
        // isHidden() tells whether the label itself was hidden, whereas isVisible() would also be
        // false whenever its window is not shown.
        QVERIFY(w.LabAngle->isHidden());
        MovePointer(w.ImgBtTurn, QPoint(x, 16));
        QCOMPARE(w.ImgAngUp->Visible(), shown);
        QCOMPARE(w.ImgAngDown->Visible(), shown);
        QCOMPARE(!w.LabAngle->isHidden(), shown);
        // Moving on to the other part toggles it again.
        MovePointer(w.ImgBtTurn, QPoint(shown ? 20 : 40, 16));
        QCOMPARE(w.ImgAngUp->Visible(), !shown);
        QCOMPARE(!w.LabAngle->isHidden(), !shown);
    }

    // The start state has the clockwise hint, so the "up" row proves that the first step changes
    // the direction, and the "down" row that it is kept while the colour turns red.
    void firstStepFromTheStartState_data() {
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("up") << true << kCounterClockwise << kGreen;
        QTest::newRow("down") << false << kClockwise << kRed;
    }
    void firstStepFromTheStartState() {
        QFETCH(bool, up);
        QFETCH(QString, hint);
        QFETCH(QColor, colour);
        EditFixture f;
        TFrmTavix& w = f.w();
        QCOMPARE(w.LabAngle->text(), QStringLiteral("0"));
        QCOMPARE(w.LabAngle->toolTip(), kClockwise);
        HoldArrow(w, up, 1);
        QCOMPARE(w.LabAngle->text(), QStringLiteral("1"));
        QCOMPARE(w.LabAngle->toolTip(), hint);
        QCOMPARE(LabelColour(w), colour);
        // A caption of one digit stands at x 362. Two digits start 3 pixels further left, at 359,
        // as the rows of the next test show.
        QCOMPARE(w.LabAngle->pos(), QPoint(362, 48));
        // The state keeps the arrow held last, also after the release.
        QCOMPARE(w.State.AngleStepUp, up);
    }

    // Walks one window through the whole range. Counting counter-clockwise as positive, the rows
    // reach 1, 9, 10, 90, 90, 10, 9, 0, -1, -10, -90, -90, -1 and 0, and the caption shows the
    // size without the sign.
    void angleRunsBetweenNinetyEitherWay() {
        struct Row {
            bool up;
            int ticks;
            const char* caption;
            const QString& hint;
            QColor colour;
            int left;
        };
        // The rows build on each other, so their order matters. Steps past a limit must be
        // dropped, not stored: after five extra steps at 90, eighty steps back give 10, where a
        // count that had run on to 95 would give 15.
        const Row rows[] = {
            {true, 1, "1", kCounterClockwise, kGreen, 362},
            {true, 8, "9", kCounterClockwise, kGreen, 362},
            {true, 1, "10", kCounterClockwise, kGreen, 359},
            {true, 80, "90", kCounterClockwise, kGreen, 359},
            {true, 5, "90", kCounterClockwise, kGreen, 359}, // at the limit
            {false, 80, "10", kCounterClockwise, kGreen, 359},
            {false, 1, "9", kCounterClockwise, kGreen, 362},
            {false, 9, "0", kCounterClockwise, kGreen, 362}, // 0 reached by stepping is green
            {false, 1, "1", kClockwise, kRed, 362},
            {false, 9, "10", kClockwise, kRed, 359},
            {false, 80, "90", kClockwise, kRed, 359},
            {false, 3, "90", kClockwise, kRed, 359}, // at the other limit
            {true, 89, "1", kClockwise, kRed, 362},
            {true, 1, "0", kCounterClockwise, kGreen, 362},
        };
        EditFixture f;
        TFrmTavix& w = f.w();
        int step = 0;
        for (const Row& r : rows) {
            HoldArrow(w, r.up, r.ticks);
            // All rows belong to one test function, so the message has to carry the row number,
            // counted from 0, to tell which step failed.
            const QByteArray where = "row " + QByteArray::number(step++);
            QVERIFY2(w.LabAngle->text() == QLatin1String(r.caption), where);
            QVERIFY2(w.LabAngle->toolTip() == r.hint, where);
            QVERIFY2(LabelColour(w) == r.colour, where);
            QVERIFY2(w.LabAngle->pos() == QPoint(r.left, 48), where);
        }
    }

    // Here the real timer does the stepping, unlike in HoldArrow, which sends the events itself.
    void holdingAnArrowStepsOncePerInterval() {
        EditFixture f;
        TFrmTavix& w = f.w();
        MovePointer(w.ImgBtTurn, QPoint(40, 10));
        QCOMPARE(w.TimerSetAngle->interval(), 100);
        QTest::mousePress(w.ImgAngUp, Qt::LeftButton, Qt::NoModifier, QPoint(3, 6));
        // The wait runs the event loop and needs the caption to be exactly "3", so it ends between
        // the third and the fourth tick.
        QTRY_COMPARE_WITH_TIMEOUT(w.LabAngle->text(), QStringLiteral("3"), 5000);
        QTest::mouseRelease(w.ImgAngUp, Qt::LeftButton, Qt::NoModifier, QPoint(3, 6));
        // Three more intervals of 100 ms. A timer still running after the release would have moved
        // the caption on to about "6".
        QTest::qWait(300);
        QCOMPARE(w.LabAngle->text(), QStringLiteral("3"));
        QCOMPARE(w.LabAngle->toolTip(), kCounterClockwise);
    }

    void aPressShorterThanAnIntervalDoesNotStep() {
        EditFixture f;
        TFrmTavix& w = f.w();
        MovePointer(w.ImgBtTurn, QPoint(40, 10));
        QTest::mousePress(w.ImgAngDown, Qt::LeftButton, Qt::NoModifier, QPoint(3, 6));
        QTest::mouseRelease(w.ImgAngDown, Qt::LeftButton, Qt::NoModifier, QPoint(3, 6));
        // Press and release follow each other with no event loop between them, so no tick can fall
        // inside the press. The wait covers two intervals and would show a timer left running. The
        // caption is the telling check, since a step down would keep the clockwise hint too.
        QTest::qWait(250);
        QCOMPARE(w.LabAngle->text(), QStringLiteral("0"));
        QCOMPARE(w.LabAngle->toolTip(), kClockwise);
    }

    // --- the rotate button ---

    void clickRotatesOnlyOutsideTheHotZone_data() {
        // The click's zone is not quite the control's: at 51 the arrows are hidden, yet a click
        // there still does not rotate. The rows 32 and 33 pin the edge.
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("rotates");
        QTest::newRow("left part") << 10 << true;
        QTest::newRow("32") << 32 << true;
        QTest::newRow("33") << 33 << false;
        QTest::newRow("45") << 45 << false;
        QTest::newRow("51") << 51 << false;
    }
    void clickRotatesOnlyOutsideTheHotZone() {
        QFETCH(int, x);
        QFETCH(bool, rotates);
        EditFixture f;
        TFrmTavix& w = f.w();
        // Away from the screen's origin, window and screen coordinates differ, so a zone worked
        // out in the wrong system would miss the button.
        w.move(120, 70); // the zone is measured on screen
        SetLayer(w, w.layerOf(CategoryByPrefix("HS")), ShapePicture(100, 50),
                 QRect(200, 100, 100, 50));
        w.State.EditLayer = w.layerOf(CategoryByPrefix("HS"));
        HoldArrow(w, false, 90);
        // HoldArrow left the pointer at x 40. This moves it to the tested x first, as a real
        // pointer would arrive there before clicking.
        MovePointer(w.ImgBtTurn, QPoint(x, 10));
        ClickTurn(f, x);
        // The centre stays at (250, 125) while the sides swap: 50 wide gives left 250 - 25 = 225,
        // and 100 high gives top 125 - 50 = 75.
        QCOMPARE(Geometry(w.layerOf(CategoryByPrefix("HS"))),
                 rotates ? QRect(225, 75, 50, 100) : QRect(200, 100, 100, 50));
        QCOMPARE(w.layerOf(CategoryByPrefix("HS"))->Picture().size(),
                 rotates ? QSize(50, 100) : QSize(100, 50));
        QCOMPARE(w.ImgBtTurn->pos(), QPoint(325, 38));
    }

    void pressedLookOnlyOutsideTheHotZone_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("32") << 32 << true;
        QTest::newRow("33") << 33 << false;
        QTest::newRow("51") << 51 << false;
    }
    void pressedLookOnlyOutsideTheHotZone() {
        QFETCH(int, x);
        QFETCH(bool, pressed);
        EditFixture f;
        TFrmTavix& w = f.w();
        f.fake.cursor = ScreenPointOf(w.ImgBtTurn, QPoint(x, 10));
        QTest::mousePress(w.ImgBtTurn, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
        // The pressed look is a shift of one pixel right and down. In the hot zone the button must
        // not move at all, and after the release it is back at (325, 38) in either case.
        QCOMPARE(w.ImgBtTurn->pos(), pressed ? QPoint(326, 39) : QPoint(325, 38));
        QTest::mouseRelease(w.ImgBtTurn, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
        QCOMPARE(w.ImgBtTurn->pos(), QPoint(325, 38));
    }

    void clickFollowsTheLabelsDirection_data() {
        // The label holds only the size of the angle. The direction in its hint decides the sign
        // passed on: clockwise positive, counter-clockwise negative.
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<double>("angle");
        QTest::newRow("25 clockwise") << false << 25 << 25.0;
        QTest::newRow("25 counter-clockwise") << true << 25 << -25.0;
        QTest::newRow("90 counter-clockwise") << true << 90 << -90.0;
    }
    void clickFollowsTheLabelsDirection() {
        QFETCH(bool, up);
        QFETCH(int, ticks);
        QFETCH(double, angle);
        EditFixture f;
        TFrmTavix& w = f.w();
        const QImage pic = ShapePicture(60, 40);
        // Shown at one and a half times the picture's 60 x 40, so a mix-up of picture size and
        // shown size would be noticed.
        const QRect shown(30, 40, 90, 60);
        SetLayer(w, w.layerOf(CategoryByPrefix("NL")), pic, shown);
        w.State.EditLayer = w.layerOf(CategoryByPrefix("NL"));
        HoldArrow(w, up, ticks);
        ClickTurn(f, 10);
        const Rotated once = Turned(pic, angle, shown);
        QCOMPARE(w.layerOf(CategoryByPrefix("NL"))->Picture(), once.picture);
        QCOMPARE(Geometry(w.layerOf(CategoryByPrefix("NL"))), once.geometry);
        // The label keeps its value and a second click turns the turned picture again.
        ClickTurn(f, 10);
        // The second turn starts from the first one's picture and rectangle, not from the
        // originals, so the layer grows again with each click.
        const Rotated twice = Turned(once.picture, angle, once.geometry);
        QCOMPARE(w.layerOf(CategoryByPrefix("NL"))->Picture(), twice.picture);
        QCOMPARE(Geometry(w.layerOf(CategoryByPrefix("NL"))), twice.geometry);
    }

    void clickDoesNothingAtZeroOrOnAHiddenLayer() {
        EditFixture f;
        TFrmTavix& w = f.w();
        const QImage pic = ShapePicture(60, 40);
        SetLayer(w, w.layerOf(CategoryByPrefix("BC")), pic);
        w.State.EditLayer = w.layerOf(CategoryByPrefix("BC"));
        const QRect before = Geometry(w.layerOf(CategoryByPrefix("BC")));
        ClickTurn(f, 10); // caption "0"
        QCOMPARE(w.layerOf(CategoryByPrefix("BC"))->Picture(), pic);
        QCOMPARE(Geometry(w.layerOf(CategoryByPrefix("BC"))), before);
        // One step up and one down bring the caption back to "0" but leave the green
        // counter-clockwise state, which differs from the start state and must do nothing as well.
        HoldArrow(w, true, 1);
        HoldArrow(w, false, 1); // "0" reached by stepping, green
        ClickTurn(f, 10);
        QCOMPARE(w.layerOf(CategoryByPrefix("BC"))->Picture(), pic);
        HoldArrow(w, false, 30);
        // The angle is 30 by now, so being hidden is the only thing that can keep this layer from
        // turning.
        SetVisible(w, w.layerOf(CategoryByPrefix("BC")), false);
        ClickTurn(f, 10);
        QCOMPARE(w.layerOf(CategoryByPrefix("BC"))->Picture(), pic);
        QCOMPARE(Geometry(w.layerOf(CategoryByPrefix("BC"))), before);
    }

    // --- RotateLayer ---

    void rotateLayerWorkedExamples_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("shown");
        QTest::addColumn<double>("angle");
        QTest::addColumn<QSize>("newPicture");
        QTest::addColumn<QRect>("newShown");
        QTest::newRow("100 x 50 by 90 shown at its size")
            << QSize(100, 50) << QRect(200, 100, 100, 50) << 90.0 << QSize(50, 100)
            << QRect(225, 75, 50, 100);
        // The new width is 100 cos 30 + 50 sin 30 = 111.6, cut to 111, and the height is 50 +
        // 43.3, cut to 93. The shown 200 x 100 becomes 223 x 186 in the same way, around the
        // centre (300, 150): left 300 - 111 = 189, top 150 - 93 = 57.
        QTest::newRow("100 x 50 by 30 shown at twice its size")
            << QSize(100, 50) << QRect(200, 100, 200, 100) << 30.0 << QSize(111, 93)
            << QRect(189, 57, 223, 186);
        // 10 cos 45 + 10 sin 45 = 14.1, cut to 14. Around the centre (5, 5) that gives left and
        // top 5 - 7 = -2, so a place may become negative.
        QTest::newRow("10 x 10 copies nothing but still grows")
            << QSize(10, 10) << QRect(0, 0, 10, 10) << 45.0 << QSize(14, 14)
            << QRect(-2, -2, 14, 14);
    }
    void rotateLayerWorkedExamples() {
        QFETCH(QSize, picture);
        QFETCH(QRect, shown);
        QFETCH(double, angle);
        QFETCH(QSize, newPicture);
        QFETCH(QRect, newShown);
        EditFixture f;
        const StageLayer* layer = f.w().layerOf(CategoryByPrefix("HS"));
        QImage pic = SolidPicture(picture.width(), picture.height(), qRgb(0, 0, 200));
        // A single red pixel near the top left corner marks the direction of the turn.
        pic.setPixel(5, 5, qRgb(255, 0, 0));
        SetLayer(f.w(), layer, pic, shown);
        // Called directly, so neither the label, the hot zone nor the edit layer plays a part.
        f.w().RotateLayer(layer, angle);
        QCOMPARE(layer->Picture().size(), newPicture);
        QCOMPARE(Geometry(layer), newShown);
        QCOMPARE(layer->Picture(), Turned(pic, angle, shown).picture);
        // A quarter turn clockwise takes the marker from (5, 5) to x = 50 - 5 = 45, y = 5, near
        // the top right. Turned the other way it would end up near the bottom left.
        if (angle == 90.0)
            QCOMPARE(layer->Picture().pixel(45, 5), qRgb(255, 0, 0));
        // The 10 x 10 picture grows to 14 x 14, but none of its pixels are carried over, not even
        // the red one: the result is white throughout.
        if (picture.width() < 11)
            QCOMPARE(layer->Picture(),
                     SolidPicture(newPicture.width(), newPicture.height(), qRgb(255, 255, 255)));
    }

    void rotateLeavesAnEmptyLayerAlone() {
        EditFixture f;
        TFrmTavix& w = f.w();
        w.State.EditLayer = w.layerOf(CategoryByPrefix("SP"));
        // An angle other than 0, so that the empty picture alone is the reason why nothing happens
        // and the layer keeps its place.
        HoldArrow(w, false, 30);
        ClickTurn(f, 10);
        QVERIFY(w.layerOf(CategoryByPrefix("SP"))->PictureEmpty());
        QCOMPARE(Geometry(w.layerOf(CategoryByPrefix("SP"))), QRect(0, 330, 71, 73));
    }

    void rotatingTheEardropLeavesItsTwin() {
        EditFixture f;
        TFrmTavix& w = f.w();
        const QImage pic = ShapePicture(22, 72);
        // Layer and twin start with the same picture, so any difference afterwards shows which of
        // the two was turned.
        SetLayer(w, w.layerOf(CategoryByPrefix("ED")), pic);
        SetLayer(w, w.twinOf(CategoryByPrefix("ED")), pic);
        w.State.EditLayer = w.layerOf(CategoryByPrefix("ED"));
        HoldArrow(w, true, 20);
        ClickTurn(f, 10);
        QVERIFY(w.layerOf(CategoryByPrefix("ED"))->Picture() != pic);
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->Picture(), pic);
        QCOMPARE(Geometry(w.twinOf(CategoryByPrefix("ED"))), QRect(0, 101, 22, 72));
    }

    void glassesRotateThroughTheirBackup() {
        EditFixture f;
        TFrmTavix& w = f.w();
        const QImage unblended = ShapePicture(40, 30);
        // The two pictures differ on purpose: the grey one stands for the blended look, and the
        // expected result below is made from the unblended one. Turning what the layer shows would
        // give a grey picture and fail.
        SetGlassesBlended(w, unblended, SolidPicture(40, 30, qRgb(90, 90, 90)));
        const QRect shown(10, 20, 80, 60);
        SetPlace(w, w.glassesLayer(), shown);
        w.State.EditLayer = w.layerOf(CategoryByPrefix("GL"));
        HoldArrow(w, false, 90);
        ClickTurn(f, 10);
        const Rotated r = Turned(unblended, 90, shown);
        QCOMPARE(Geometry(w.layerOf(CategoryByPrefix("GL"))), r.geometry);
        // Backup and layer must end with the same place and picture. If only one of them were
        // turned, going back to the backup later would undo the rotation or move the glasses.
        QCOMPARE(w.GlassesBackup()->place, r.geometry);
        QCOMPARE(w.GlassesBackup()->picture, r.picture);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture(), r.picture);
        QVERIFY(!w.GlassesBlended());
    }

    void rotatingThePhotoKeepsTheGlassesBlended() {
        EditFixture f;
        TFrmTavix& w = f.w();
        f.blendGlasses();
        // Taken after blending, so the last check proves that turning another layer leaves the
        // blended pixels as they were.
        const QImage blended = w.layerOf(CategoryByPrefix("GL"))->Picture();
        SetLayer(w, w.ImgPhoto, ShapePicture(80, 90));
        w.State.EditLayer = w.ImgPhoto;
        HoldArrow(w, true, 10);
        ClickTurn(f, 10);
        // Only the size is compared, which is enough to show that the photo was turned by 10
        // degrees counter-clockwise.
        QCOMPARE(w.ImgPhoto->Picture().size(),
                 Turned(ShapePicture(80, 90), -10, QRect(88, 7, 489, 506)).picture.size());
        QVERIFY(w.GlassesBlended());
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture(), blended);
    }
};

// The test class is declared in this .cpp, so its moc output has to be included here for the
// Q_OBJECT code to be built.
QTEST_MAIN(RotateTest)
#include "rotate_test.moc"
