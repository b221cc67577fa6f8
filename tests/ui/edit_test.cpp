// The edit tools on the main window: nudge arrows, zoom buttons, dragging on the stage and the
// flip, driven through clicks and mouse events on the real controls.

#include "forms/TImage.h"
#include "support/EditFixture.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"

#include <QTest>

using namespace tavix;
using namespace tavix::test;

namespace {

// One value for each nudge button. The data tables store these values instead of widget pointers
// because the rows are built before any window exists; ArrowButton turns a value into the button
// once the fixture is up.
enum class Arrow { Right, Left, Up, Down };

// Looks the button up in the window passed in, so each fixture gets its own widget. Each
// enumerator returns from the switch.
TImage* ArrowButton(TFrmTavix& w, Arrow a) {
    switch (a) {
    case Arrow::Right:
        return w.ImgBtNarrowR;
    case Arrow::Left:
        return w.ImgBtNarrowL;
    case Arrow::Up:
        return w.ImgBtNarrowU;
    case Arrow::Down:
        return w.ImgBtNarrowD;
    }
    // Reached only by a value outside the enum. It also gives the function a return on every path.
    return nullptr;
}

// Ordered from strongest shrink to strongest growth. The quick buttons change a side by a tenth of
// its length and the fine ones by a hundredth, both rounded.
enum class Zoom { OutQuick, Out, In, InQuick };

// Counterpart of ArrowButton for the zoom rows: the table names the step, and the widget is picked
// from the live window.
TImage* ZoomButton(TFrmTavix& w, Zoom z) {
    switch (z) {
    case Zoom::OutQuick:
        return w.ImgBtZoomOutQ;
    case Zoom::Out:
        return w.ImgBtZoomOut;
    case Zoom::In:
        return w.ImgBtZoomIn;
    case Zoom::InQuick:
        return w.ImgBtZoomInQ;
    }
    return nullptr;
}

// Finds a layer by its exact, case-sensitive object name, so the tables can name layers as text.
// It reaches the second ear drop too, since that is one of the stage layers. The pointer belongs
// to the window and must not outlive the fixture.
const StageLayer* LayerByName(TFrmTavix& w, const QString& name) {
    for (const StageLayer* l : w.stageLayers())
        if (l->objectName() == name)
            return l;
    // No layer has that name. The tests use the result unchecked, so a name in a row has to match
    // an object name exactly.
    return nullptr;
}

// Puts position and size into one value, so a single comparison catches a layer that moved as well
// as one that was resized. The last two numbers are width and height, not the right and bottom
// edges.
QRect Geometry(const StageLayer* l) {
    return {l->Left(), l->Top(), l->Width(), l->Height()};
}

} // namespace

// QTest keeps table cells as QVariants, so addColumn and QFETCH need both enums known as meta
// types. The macro has to stand at global scope, ahead of the first use in the class.
Q_DECLARE_METATYPE(Arrow)
Q_DECLARE_METATYPE(Zoom)

class EditTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- nudge arrows ---

    void nudgeStopsAtItsBound_data() {
        // A click moves the layer 2 pixels, and the bound is checked before the step, not after
        // it. An odd start can therefore end one pixel past the bound: 599 is still below 600, so
        // the layer goes to 601 and the next two clicks do nothing.
        QTest::addColumn<Arrow>("arrow");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QRect>("start"); // left, top, width, height
        QTest::addColumn<QPoint>("end");  // left, top
        QTest::newRow("right from 598 reaches 600 and stops")
            << Arrow::Right << 3 << QRect(598, 10, 50, 50) << QPoint(600, 10);
        QTest::newRow("right from 599 ends at 601")
            << Arrow::Right << 3 << QRect(599, 10, 50, 50) << QPoint(601, 10);
        // The left bound looks at the right edge, so a wide layer may go further left than a
        // narrow one. Here 30 + 72 = 102 allows one step to 28; then 28 + 72 = 100 and the other
        // two clicks are refused.
        QTest::newRow("left stops once left + width is 100")
            << Arrow::Left << 3 << QRect(30, 10, 72, 50) << QPoint(28, 10);
        // Up works while the top is above -200: -199 passes the check and lands on -201, whereas
        // -198 lands exactly on -200 and stays there.
        QTest::newRow("up from -199 ends at -201")
            << Arrow::Up << 3 << QRect(10, -199, 50, 50) << QPoint(10, -201);
        QTest::newRow("up from -198 reaches -200 and stops")
            << Arrow::Up << 3 << QRect(10, -198, 50, 50) << QPoint(10, -200);
        QTest::newRow("down from 598 reaches 600 and stops")
            << Arrow::Down << 3 << QRect(10, 598, 50, 50) << QPoint(10, 600);
        QTest::newRow("down from 599 ends at 601")
            << Arrow::Down << 3 << QRect(10, 599, 50, 50) << QPoint(10, 601);
        // Each direction checks only its own bound. A top of -300 is beyond where Up stops, yet
        // Down still takes two full steps of 2, to -296.
        QTest::newRow("down moves freely far above the bound")
            << Arrow::Down << 2 << QRect(10, -300, 50, 50) << QPoint(10, -296);
    }
    void nudgeStopsAtItsBound() {
        QFETCH(Arrow, arrow);
        QFETCH(int, clicks);
        QFETCH(QRect, start);
        QFETCH(QPoint, end);
        EditFixture f;
        const StageLayer* layer = f.w().layerOf(CategoryByPrefix("HS"));
        // The edit layer is set directly rather than through a category button, so the clicks
        // below are the only input that can move it.
        f.w().State.EditLayer = layer;
        SetPlace(f.w(), layer, start);
        for (int i = 0; i < clicks; ++i)
            ClickControl(ArrowButton(f.w(), arrow));
        QCOMPARE(layer->pos(), end);
        // A nudge must change the position alone; the size has to stay as the row laid it out.
        QCOMPARE(layer->size(), start.size());
    }

    // Nudging ignores visibility, unlike zoom, drag and flip, which leave a hidden edit layer as
    // it is.
    void nudgeMovesTheEditLayerEvenWhenHidden() {
        EditFixture f;
        f.w().State.EditLayer = f.w().layerOf(CategoryByPrefix("NL"));
        SetVisible(f.w(), f.w().layerOf(CategoryByPrefix("NL")), false);
        // The hair's place is read before the clicks, to show later that only the edit layer
        // moved.
        const QPoint hair = f.w().layerOf(CategoryByPrefix("HS"))->pos();
        ClickControl(f.w().ImgBtNarrowD);
        ClickControl(f.w().ImgBtNarrowR);
        // One step down and one step right, 2 pixels each, from the fixture's place at (0, 179).
        QCOMPARE(f.w().layerOf(CategoryByPrefix("NL"))->pos(), QPoint(2, 181));
        QCOMPARE(f.w().layerOf(CategoryByPrefix("HS"))->pos(), hair);
    }

    // The twin mirrors sideways nudges, so the pair closes or opens evenly. The two directions
    // have different steps: right moves each drop 2 pixels inwards (151 to 149, 100 to 102), left
    // moves each 10 outwards (151 to 161, 100 to 90).
    void eardropPairMovesTogether_data() {
        QTest::addColumn<Arrow>("arrow");
        QTest::addColumn<int>("eardrop");
        QTest::addColumn<int>("eardrop2");
        QTest::addColumn<int>("eardropAfter");
        QTest::addColumn<int>("eardrop2After");
        QTest::newRow("right draws them together") << Arrow::Right << 151 << 100 << 149 << 102;
        QTest::newRow("left spreads them apart") << Arrow::Left << 151 << 100 << 161 << 90;
        // 51 and 0 are the left edges the fixture gives the pair. At that distance a click on left
        // must not spread them at all.
        QTest::newRow("left at the laid-out place does nothing")
            << Arrow::Left << 51 << 0 << 51 << 0;
        // The bound of 600 is checked on the ear drop, and a refusal holds for both: the twin at
        // 100 stays although it has room.
        QTest::newRow("right at the bound does nothing")
            << Arrow::Right << 600 << 100 << 600 << 100;
        QTest::newRow("up moves the ear drop alone") << Arrow::Up << 151 << 100 << 151 << 100;
    }
    void eardropPairMovesTogether() {
        QFETCH(Arrow, arrow);
        QFETCH(int, eardrop);
        QFETCH(int, eardrop2);
        QFETCH(int, eardropAfter);
        QFETCH(int, eardrop2After);
        EditFixture f;
        TFrmTavix& w = f.w();
        w.State.EditLayer = w.layerOf(CategoryByPrefix("ED"));
        // Only the left edges come from the row. Each drop keeps its own top, which the vertical
        // checks below rely on.
        MoveLayer(w, w.layerOf(CategoryByPrefix("ED")),
                  QPoint(eardrop, w.layerOf(CategoryByPrefix("ED"))->Top()));
        MoveLayer(w, w.twinOf(CategoryByPrefix("ED")),
                  QPoint(eardrop2, w.twinOf(CategoryByPrefix("ED"))->Top()));
        // The twin's top is kept for comparison, since no arrow in the table may change it.
        const int top2 = w.twinOf(CategoryByPrefix("ED"))->Top();
        ClickControl(ArrowButton(w, arrow));
        QCOMPARE(w.layerOf(CategoryByPrefix("ED"))->Left(), eardropAfter);
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->Left(), eardrop2After);
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->Top(), top2);
        // Up takes the ear drop from its laid-out top of 101 to 99 while the twin keeps its
        // height, so a vertical nudge can make the pair uneven.
        if (arrow == Arrow::Up)
            QCOMPARE(w.layerOf(CategoryByPrefix("ED"))->Top(), 99);
    }

    // Left, up and down end the blending of the glasses even when the hair is nudged. Right does
    // so only when the edit layer is the glasses or the photo; with hair or ear drop it keeps the
    // blend. The rows pin this difference down, so do not even it out when changing the arrows.
    void arrowsUnblendTheGlasses_data() {
        QTest::addColumn<Arrow>("arrow");
        QTest::addColumn<QString>("editLayer");
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("unblended");
        QTest::newRow("right with hair keeps the blend") << Arrow::Right << "ImgHair" << 0 << false;
        QTest::newRow("left with hair un-blends") << Arrow::Left << "ImgHair" << 0 << true;
        QTest::newRow("up with hair un-blends") << Arrow::Up << "ImgHair" << 0 << true;
        QTest::newRow("down with hair un-blends") << Arrow::Down << "ImgHair" << 0 << true;
        QTest::newRow("right with the glasses un-blends")
            << Arrow::Right << "ImgGlasses" << 0 << true;
        QTest::newRow("right with the photo un-blends") << Arrow::Right << "ImgPhoto" << 0 << true;
        QTest::newRow("right with the ear drop keeps the blend")
            << Arrow::Right << "ImgEardrop" << 0 << false;
        // At -200 the upward step is refused, and the refusal comes before the un-blending. Zoom
        // behaves the other way round: there a refused step still un-blends.
        QTest::newRow("up at its bound does nothing at all")
            << Arrow::Up << "ImgHair" << -200 << false;
    }
    void arrowsUnblendTheGlasses() {
        QFETCH(Arrow, arrow);
        QFETCH(QString, editLayer);
        QFETCH(int, top);
        QFETCH(bool, unblended);
        EditFixture f;
        TFrmTavix& w = f.w();
        f.blendGlasses();
        w.State.EditLayer = LayerByName(w, editLayer);
        // The row sets the top only, which is what brings the last row to its bound; the left edge
        // stays as laid out.
        MoveLayer(w, w.State.EditLayer, QPoint(w.State.EditLayer->Left(), top));
        ClickControl(ArrowButton(w, arrow));
        QCOMPARE(w.GlassesBlended(), !unblended);
        // Checks the pixels as well as the flag: the layer shows the backup picture exactly when
        // the blend has ended, and a different, blended picture otherwise.
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture() == w.GlassesBackup()->picture,
                 unblended);
    }

    // --- zoom ---

    void zoomArithmetic_data() {
        QTest::addColumn<Zoom>("zoom");
        QTest::addColumn<QRect>("start"); // left, top, width, height
        QTest::addColumn<QRect>("end");
        // Re-centring uses the new size: 110/20 = 5.5 rounds to 6, 90/20 = 4.5 rounds to 5.
        QTest::newRow("quick in") << Zoom::InQuick << QRect(50, 40, 100, 80)
                                  << QRect(44, 36, 110, 88);
        // A tenth of each side goes, giving 90 x 72, and the corner moves in by a twentieth of the
        // new size: 4.5 rounds to 5 and 3.6 to 4, so 50 becomes 55 and 40 becomes 44.
        QTest::newRow("quick out")
            << Zoom::OutQuick << QRect(50, 40, 100, 80) << QRect(55, 44, 90, 72);
        // A hundredth of 49 is 0.49, which rounds to 0. With no change in size there must be no
        // shift of the corner either.
        QTest::newRow("fine in under 50 px changes nothing")
            << Zoom::In << QRect(50, 40, 49, 49) << QRect(50, 40, 49, 49);
        QTest::newRow("fine out under 50 px changes nothing")
            << Zoom::Out << QRect(50, 40, 49, 49) << QRect(50, 40, 49, 49);
        // Each dimension by itself: 150/100 rounds to 2 but 40/100 to 0; 152/200 rounds to 1.
        QTest::newRow("fine in judges width and height apart")
            << Zoom::In << QRect(50, 40, 150, 40) << QRect(49, 40, 152, 40);
        // Halves round up: 2.5 becomes 3 and 3.5 becomes 4, leaving 247 x 346. The corner then
        // moves by a two-hundredth of the new size, 1.235 to 1 and 1.73 to 2.
        QTest::newRow("fine out of 250 x 350")
            << Zoom::Out << QRect(0, 0, 250, 350) << QRect(1, 2, 247, 346);
        QTest::newRow("quick out at width 10 still shrinks")
            << Zoom::OutQuick << QRect(0, 0, 10, 10) << QRect(0, 0, 9, 9);
        // The width alone decides whether shrinking goes on: at 9 the step is refused for both
        // sides, although the height of 40 could still lose 4.
        QTest::newRow("quick out below width 10 stops")
            << Zoom::OutQuick << QRect(0, 0, 9, 40) << QRect(0, 0, 9, 40);
        // Rounding goes by the amount, not by the sign of the position: 46.5 rounds to 47, giving
        // 512, and 25.6 to 26, so -30 becomes -56 and -16 becomes -42.
        QTest::newRow("quick in at negative position")
            << Zoom::InQuick << QRect(-30, -16, 465, 465) << QRect(-56, -42, 512, 512);
        // No side grows past the largest widget, 16,777,215 pixels.
        QTest::newRow("quick in stops short of the widget limit")
            << Zoom::InQuick << QRect(0, 0, 10, 16'000'000) << QRect(0, 0, 10, 16'000'000);
        // A hundredth more is 166,000, which gives 16,766,000 and just fits. The top then rises by
        // a two-hundredth of that, 83,830.
        QTest::newRow("fine in up to the widget limit")
            << Zoom::In << QRect(0, 0, 10, 16'600'000) << QRect(0, -83'830, 10, 16'766'000);
        // 16,700,000 + 167,000 = 16,867,000 is past the limit, so nothing changes.
        QTest::newRow("fine in past the widget limit")
            << Zoom::In << QRect(0, 0, 10, 16'700'000) << QRect(0, 0, 10, 16'700'000);
    }
    void zoomArithmetic() {
        QFETCH(Zoom, zoom);
        QFETCH(QRect, start);
        QFETCH(QRect, end);
        EditFixture f;
        const StageLayer* layer = f.w().layerOf(CategoryByPrefix("HS"));
        f.w().State.EditLayer = layer;
        // The picture is 1000 pixels wide, more than any width in the table, so the growth limit
        // tied to the picture cannot refuse a step here.
        SetLayer(f.w(), layer, SolidPicture(1000, 10, qRgb(0, 0, 0)), start);
        ClickControl(ZoomButton(f.w(), zoom));
        QCOMPARE(Geometry(layer), end);
    }

    // An overlay may grow while it is no wider than its picture; the photo while it is no wider
    // than 2048 or twice its picture's width, whichever is larger. For a picture of 500 the 2048
    // counts, at 1024 both are equal, and at 1500 the limit is 3000. Each pair of rows sits on the
    // limit and one pixel past it.
    void zoomGrowthLimit_data() {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<int>("pictureWidth");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("grows");
        QTest::newRow("overlay at its picture width") << "ImgHair" << 300 << 300 << true;
        QTest::newRow("overlay past its picture width") << "ImgHair" << 300 << 301 << false;
        // With no picture the limit is 0, so any width is already past it.
        QTest::newRow("overlay with an empty picture") << "ImgGlasses" << 0 << 73 << false;
        QTest::newRow("small photo up to 2048") << "ImgPhoto" << 500 << 2048 << true;
        QTest::newRow("small photo past 2048") << "ImgPhoto" << 500 << 2049 << false;
        QTest::newRow("1024 px photo up to 2048") << "ImgPhoto" << 1024 << 2048 << true;
        QTest::newRow("1024 px photo past 2048") << "ImgPhoto" << 1024 << 2049 << false;
        QTest::newRow("large photo up to twice its width") << "ImgPhoto" << 1500 << 3000 << true;
        QTest::newRow("large photo past twice its width") << "ImgPhoto" << 1500 << 3001 << false;
    }
    void zoomGrowthLimit() {
        QFETCH(QString, layer);
        QFETCH(int, pictureWidth);
        QFETCH(int, width);
        QFETCH(bool, grows);
        EditFixture f;
        const StageLayer* l = LayerByName(f.w(), layer);
        SetLayer(f.w(), l,
                 pictureWidth > 0 ? SolidPicture(pictureWidth, 4, qRgb(9, 9, 9)) : QImage(),
                 QRect(0, 0, width, 100));
        f.w().State.EditLayer = l;
        // The expected width below adds a tenth rounded half up in whole numbers: (2048 + 5) / 10
        // = 205, so 2048 becomes 2253.
        ClickControl(f.w().ImgBtZoomInQ);
        // A step is allowed while the width is at most the limit, so it may end above it.
        QCOMPARE(l->Width(), grows ? width + (width + 5) / 10 : width);
        // Shrinking is never limited by the picture.
        ClickControl(f.w().ImgBtZoomOut);
        // Compared with the width after the first click, whether or not that click grew the layer.
        // The narrowest case, 73, still loses one pixel.
        QVERIFY(l->Width() < (grows ? width + (width + 5) / 10 : width));
    }

    void zoomLeavesHiddenLayersAndPicturesAlone() {
        EditFixture f;
        const StageLayer* l = f.w().layerOf(CategoryByPrefix("NT"));
        const QImage pic = MarkedPicture(200, 100);
        SetLayer(f.w(), l, pic);
        f.w().State.EditLayer = l;
        ClickControl(f.w().ImgBtZoomInQ);
        QCOMPARE(Geometry(l), QRect(-4, 251, 78, 80));
        // Zooming resizes the layer only. The picture keeps its own pixels, so repeated steps lose
        // no detail.
        QCOMPARE(l->Picture(), pic);
        SetVisible(f.w(), l, false);
        // One step each way while hidden; both must leave the place and size of the visible step
        // above.
        ClickControl(f.w().ImgBtZoomInQ);
        ClickControl(f.w().ImgBtZoomOutQ);
        QCOMPARE(Geometry(l), QRect(-4, 251, 78, 80));
    }

    // Both drops grow by the same share, but each about its own middle, so their sizes and the gap
    // between them may differ. The ear drop becomes 44 x 132 and shifts by 2 and 7; the twin
    // becomes 22 x 66 and shifts by 1 and 3.
    void zoomOfTheEardropZoomsItsTwinAboutItsOwnCentre() {
        EditFixture f;
        TFrmTavix& w = f.w();
        SetLayer(w, w.layerOf(CategoryByPrefix("ED")), SolidPicture(100, 300, qRgb(1, 1, 1)),
                 QRect(151, 101, 40, 120));
        SetLayer(w, w.twinOf(CategoryByPrefix("ED")), SolidPicture(100, 300, qRgb(1, 1, 1)),
                 QRect(100, 90, 20, 60));
        w.State.EditLayer = w.layerOf(CategoryByPrefix("ED"));
        ClickControl(w.ImgBtZoomInQ);
        QCOMPARE(Geometry(w.layerOf(CategoryByPrefix("ED"))), QRect(149, 94, 44, 132));
        QCOMPARE(Geometry(w.twinOf(CategoryByPrefix("ED"))), QRect(99, 87, 22, 66));
        // Zooming another layer leaves the twin alone.
        w.State.EditLayer = w.layerOf(CategoryByPrefix("SP"));
        ClickControl(w.ImgBtZoomOutQ);
        QCOMPARE(Geometry(w.twinOf(CategoryByPrefix("ED"))), QRect(99, 87, 22, 66));
    }

    // The un-blending depends on which layer is edited, not on whether the zoom succeeds: glasses
    // and photo end the blend, hair leaves it.
    void zoomUnblendsTheGlassesEvenWhenRefused_data() {
        QTest::addColumn<QString>("editLayer");
        QTest::addColumn<bool>("unblended");
        QTest::newRow("glasses") << "ImgGlasses" << true;
        QTest::newRow("photo") << "ImgPhoto" << true;
        QTest::newRow("hair") << "ImgHair" << false;
    }
    void zoomUnblendsTheGlassesEvenWhenRefused() {
        QFETCH(QString, editLayer);
        QFETCH(bool, unblended);
        EditFixture f;
        f.blendGlasses();
        const StageLayer* l = LayerByName(f.w(), editLayer);
        f.w().State.EditLayer = l;
        SetPlace(f.w(), l, QRect(0, 0, 5, 5)); // too narrow to shrink: the zoom refuses
        ClickControl(f.w().ImgBtZoomOutQ);
        // Proves that the step really was refused, so the un-blending below cannot come from a
        // change in size.
        QCOMPARE(Geometry(l), QRect(0, 0, 5, 5));
        QCOMPARE(f.w().GlassesBlended(), !unblended);
    }

    // --- dragging ---

    // Presses on the stage over `layer`, moves and releases, with the pointer's screen position
    // going from `from` to `to` (the fake platform stands for the screen pointer).
    static void Drag(EditFixture& f, const StageLayer* layer, QPoint from, QPoint to) {
        // Events go to the stage widget, not to a layer. The press point is worked out from the
        // layer's present place, 5 pixels inside its corner, so a second drag still hits a layer
        // that has moved.
        QWidget* stage = f.w().ScoBxShow;
        const QPoint at = StagePointOf(layer, QPoint(5, 5));
        // The pointer has to be at its start before the press, because the press records it as the
        // drag's origin.
        f.fake.cursor = from;
        QTest::mousePress(stage, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(stage, at + (to - from));
        // The end position must be set before the release. At the move event the fake pointer is
        // still at the start, so the distance is complete only when the button comes up.
        f.fake.cursor = to;
        QTest::mouseRelease(stage, Qt::LeftButton, Qt::NoModifier, at + (to - from));
    }

    // The layer under the pointer does not choose what moves. Each row presses on another layer
    // while the edit layer stays the same.
    void dragOnAnyLayerMovesTheEditLayer_data() {
        QTest::addColumn<QString>("dragged");
        for (const char* name :
             {"ImgPhoto", "ImgNecktie", "ImgSpare", "ImgNecklace", "ImgBrooch", "ImgEardrop2",
              "ImgEardrop", "ImgGlasses", "ImgHeaddress", "ImgHair"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void dragOnAnyLayerMovesTheEditLayer() {
        QFETCH(QString, dragged);
        EditFixture f;
        TFrmTavix& w = f.w();
        w.State.EditLayer = w.layerOf(CategoryByPrefix("BC"));
        const StageLayer* control = LayerByName(w, dragged);
        const QPoint controlPos = control->pos();
        Drag(f, control, QPoint(1000, 500), QPoint(1030, 480));
        // The pointer went 30 right and 20 up, which takes the layer from (0, 402) to (30, 382).
        QCOMPARE(w.layerOf(CategoryByPrefix("BC"))->pos(), QPoint(30, 382));
        if (control != w.layerOf(CategoryByPrefix("BC")))
            QCOMPARE(control->pos(), controlPos);
        // Each drag measures from its own start.
        Drag(f, control, QPoint(10, 10), QPoint(5, 17));
        // The second drag adds (-5, 7) to where the first one ended. Measured from the first
        // drag's origin it would jump far away.
        QCOMPARE(w.layerOf(CategoryByPrefix("BC"))->pos(), QPoint(25, 389));
        QCOMPARE(w.State.DragStartX, 10);
        QCOMPARE(w.State.DragStartY, 10);
    }

    // Unlike the sideways arrows, a drag moves both drops the same way: (50, -50) is added to (51,
    // 101) and to (0, 101), so their distance stays.
    void dragMovesBothEardrops() {
        EditFixture f;
        TFrmTavix& w = f.w();
        w.State.EditLayer = w.layerOf(CategoryByPrefix("ED"));
        Drag(f, w.layerOf(CategoryByPrefix("HS")), QPoint(300, 300), QPoint(350, 250));
        QCOMPARE(w.layerOf(CategoryByPrefix("ED"))->pos(), QPoint(101, 51));
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->pos(), QPoint(50, 51));
        // With another target the twin stays.
        w.State.EditLayer = w.layerOf(CategoryByPrefix("GL"));
        Drag(f, w.layerOf(CategoryByPrefix("HS")), QPoint(300, 300), QPoint(310, 300));
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->pos(), QPoint(50, 51));
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->pos(), QPoint(10, 73));
    }

    void dragLeavesHiddenLayersWhereTheyAre() {
        EditFixture f;
        TFrmTavix& w = f.w();
        w.State.EditLayer = w.layerOf(CategoryByPrefix("ED"));
        SetVisible(w, w.layerOf(CategoryByPrefix("ED")), false);
        // The press lands on the hair because it only needs some layer to hit; the target is the
        // hidden ear drop.
        Drag(f, w.layerOf(CategoryByPrefix("HS")), QPoint(300, 300), QPoint(350, 250));
        QCOMPARE(w.layerOf(CategoryByPrefix("ED"))->pos(), QPoint(51, 101));
        // The visible twin follows the pointer even though its partner is hidden.
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->pos(), QPoint(50, 51));
        const QPoint hair = w.layerOf(CategoryByPrefix("HS"))->pos();
        // The hair is still where the fixture put it, although the press was on it.
        QCOMPARE(hair, QPoint(76, -16));
    }

    // A press and release without movement counts as an edit of the layer for the blend: glasses
    // or photo end it, even though nothing moves.
    void plainClickOnAStageLayerUnblends_data() {
        QTest::addColumn<QString>("editLayer");
        QTest::addColumn<bool>("unblended");
        QTest::newRow("glasses") << "ImgGlasses" << true;
        QTest::newRow("photo") << "ImgPhoto" << true;
        QTest::newRow("hair") << "ImgHair" << false;
    }
    void plainClickOnAStageLayerUnblends() {
        QFETCH(QString, editLayer);
        QFETCH(bool, unblended);
        EditFixture f;
        f.blendGlasses();
        const StageLayer* l = LayerByName(f.w(), editLayer);
        f.w().State.EditLayer = l;
        const QRect before = Geometry(l);
        // The pointer stays put for the whole click, so the distance is zero and any change of
        // place would be an error.
        f.fake.cursor = QPoint(400, 400);
        ClickLayer(f.w(), f.w().layerOf(CategoryByPrefix("HS")), QPoint(20, 20));
        QCOMPARE(Geometry(l), before);
        QCOMPARE(f.w().GlassesBlended(), !unblended);
    }

    // --- flip ---

    void flipMirrorsTheEditLayerOnly() {
        EditFixture f;
        TFrmTavix& w = f.w();
        // The marked picture is not symmetrical, which is what makes a mirrored copy differ from
        // the original.
        const QImage pic = MarkedPicture(30, 12);
        SetLayer(w, w.layerOf(CategoryByPrefix("ED")), pic, QRect(40, 50, 60, 70));
        SetLayer(w, w.twinOf(CategoryByPrefix("ED")), pic);
        w.State.EditLayer = w.layerOf(CategoryByPrefix("ED"));
        ClickControl(w.ImgBtOver);
        // The red corner pixel at x = 0 ends up at 29, the last column of a picture 30 wide. The
        // next check covers the remaining pixels.
        QCOMPARE(w.layerOf(CategoryByPrefix("ED"))->Picture().pixel(29, 0), qRgb(255, 0, 0));
        QCOMPARE(w.layerOf(CategoryByPrefix("ED"))->Picture(), pic.mirrored(true, false));
        QCOMPARE(Geometry(w.layerOf(CategoryByPrefix("ED"))), QRect(40, 50, 60, 70));
        // The twin got the same picture and must keep it: flip, unlike nudge, zoom and drag, does
        // not reach the partner.
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->Picture(), pic);
        ClickControl(w.ImgBtOver);
        // Mirroring twice gives back the same pixels.
        QCOMPARE(w.layerOf(CategoryByPrefix("ED"))->Picture(), pic);
    }

    void flipOfAHiddenLayerDoesNothing() {
        EditFixture f;
        TFrmTavix& w = f.w();
        const QImage pic = MarkedPicture(30, 12);
        // Shown picture and backup get the same marked picture, so a flip of either would be seen.
        // The change writes through the unblended entry, which must therefore exist on the glasses
        // layer.
        ChangeLayer(w, w.glassesLayer(), [&pic](CompositionLayer& l) {
            l.shown = pic;
            l.unblended->picture = pic;
        });
        w.State.EditLayer = w.layerOf(CategoryByPrefix("GL"));
        SetVisible(w, w.glassesLayer(), false);
        ClickControl(w.ImgBtOver);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture(), pic);
        QCOMPARE(w.GlassesBackup()->picture, pic);
    }

    void flipOfTheGlassesMirrorsTheirBackup() {
        EditFixture f;
        TFrmTavix& w = f.w();
        f.blendGlasses();
        // Taken as a QImage value before the flip. It keeps the old pixels when the window
        // replaces its backup.
        const QImage backup = w.GlassesBackup()->picture;
        w.State.EditLayer = w.layerOf(CategoryByPrefix("GL"));
        ClickControl(w.ImgBtOver);
        QCOMPARE(w.GlassesBackup()->picture, backup.mirrored(true, false));
        // The blended picture gives way to the mirrored unblended one.
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture(), backup.mirrored(true, false));
        // The blend ends because it was made for the unmirrored glasses; showing the mirrored
        // backup keeps picture and backup in step.
        QVERIFY(!w.GlassesBlended());
        // Flipping another layer leaves the backup alone.
        SetLayer(w, w.layerOf(CategoryByPrefix("HS")), MarkedPicture(20, 20));
        w.State.EditLayer = w.layerOf(CategoryByPrefix("HS"));
        ClickControl(w.ImgBtOver);
        QCOMPARE(w.GlassesBackup()->picture, backup.mirrored(true, false));
    }

    // Flip must cope with a layer that has no picture: mirroring nothing gives nothing, and no
    // placeholder may appear.
    void flipOfAnEmptyPictureStaysEmpty() {
        EditFixture f;
        f.w().State.EditLayer = f.w().layerOf(CategoryByPrefix("SP"));
        ClickControl(f.w().ImgBtOver);
        QVERIFY(f.w().layerOf(CategoryByPrefix("SP"))->PictureEmpty());
    }
};

// Supplies main with the application object that the widgets need, then runs the private slots as
// tests. The moc file has to be included after it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(EditTest)
#include "edit_test.moc"
