// The edit target: the layer menu, the eye button with the glasses blend, and RestoreGlasses.

#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/UiTestSupport.h"
#include "ui/EditHistory.h"
#include "ui/FrmTavix.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <functional>
#include <vector>

using namespace tavix;
using namespace tavix::test;

namespace {

struct LayerState {
    QRect geometry;
    bool visible;
    friend bool operator==(const LayerState&, const LayerState&) = default;
};

QList<LayerState> Snapshot(const TFrmTavix& w) {
    QList<LayerState> states;
    for (const StageLayer* l : w.stageLayers())
        states.append({l->geometry(), l->Visible()});
    return states;
}

// Opens the layer menu with the button and clicks one of its items.
void ChooseLayer(TFrmTavix& w, QAction* item) {
    ClickControl(w.ImgBtSelLayer);
    QTRY_VERIFY(w.PopMeuSelLayer->isVisible());
    QTest::mouseClick(w.PopMeuSelLayer, Qt::LeftButton, {},
                      w.PopMeuSelLayer->actionGeometry(item).center());
    QTRY_VERIFY(!w.PopMeuSelLayer->isVisible());
}

// A photo whose left half is red and right half blue, and black glasses with a white frame
// column on the left.
QImage TwoHalves() {
    QImage photo = SolidPicture(100, 100, Qt::red);
    for (int y = 0; y < 100; ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 50; x < 100; ++x)
            row[x] = qRgb(0, 0, 255);
    }
    return photo;
}

QImage Glasses() {
    QImage glasses = SolidPicture(60, 20, Qt::black);
    for (int y = 0; y < 20; ++y)
        reinterpret_cast<QRgb*>(glasses.scanLine(y))[0] = qRgb(255, 255, 255);
    return glasses;
}

// A program with the two-halves photo on the stage and the black glasses applied.
struct GlassesOnPhoto {
    AppDirFixture dir;
    std::unique_ptr<StartedProgram> program;
    explicit GlassesOnPhoto(bool withPhoto = true) {
        AppDirFixture::Package package;
        package.bitmaps.append({QStringLiteral("GL1"), SolidPicture(60, 20, Qt::gray)});
        package.bitmaps.append({QStringLiteral("GL1_1"), Glasses()});
        package.bitmaps.append({QStringLiteral("ED1"), SolidPicture(10, 20, Qt::gray)});
        package.bitmaps.append({QStringLiteral("ED1_1"), SolidPicture(10, 20, Qt::darkBlue)});
        package.bitmaps.append({QStringLiteral("HS1"), SolidPicture(60, 20, Qt::gray)});
        package.bitmaps.append({QStringLiteral("HS1_1"), SolidPicture(60, 20, Qt::darkRed)});
        package.goodsinfo = QStringLiteral("GL1=g\nED1=e\nHS1=h\n");
        if (!dir.writePackage(package))
            qFatal("no package");
        if (withPhoto)
            dir.writePicture(QStringLiteral("photo/p.bmp"), TwoHalves());
        program = std::make_unique<StartedProgram>(dir.path());
        TFrmTavix& w = program->w();
        ClickControl(w.buttonOf(CategoryByPrefix("GL")));
        ClickControl(w.ImgScobox[0]);
    }
};

// Every layer widget, the glasses' backup and the blend flag show what the composition holds.
QString StageMismatch(const TFrmTavix& w) {
    const Composition c = w.CaptureComposition();
    const QList<const StageLayer*> stage = w.stageLayers();
    if (c.size() != stage.size())
        return QStringLiteral("%1 layers for %2 widgets").arg(c.size()).arg(stage.size());
    for (int i = 0; i < c.size(); ++i) {
        const CompositionLayer& l = c.layer(i);
        const StageLayer* image = stage.at(i);
        if (image->Picture().cacheKey() != l.shown.cacheKey() || image->geometry() != l.place ||
            image->Visible() != l.visible)
            return image->objectName();
    }
    const CompositionLayer& glasses = c.layer(w.stageIndexOf(w.glassesLayer()));
    if (!glasses.unblended ||
        w.GlassesBackup()->picture.cacheKey() != glasses.unblended->picture.cacheKey() ||
        w.GlassesBlended() != glasses.blended)
        return QStringLiteral("the glasses' backup");
    return {};
}

} // namespace

class LayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The menu opens 44 px left of the button and 34 px below its top; each item makes its
    // layer the edit target, shows the item's picture and changes nothing else.
    void layerMenu() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/p.bmp"), SolidPicture(40, 40, Qt::red));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        w.move(100, 50);
        ClickControl(w.buttonOf(
            CategoryByPrefix("GL"))); // the strip's choice, which the menu must not touch
        QCOMPARE(w.State.BrowseLayer, w.layerOf(CategoryByPrefix("GL")));

        ClickControl(w.ImgBtSelLayer);
        QTRY_VERIFY(w.PopMeuSelLayer->isVisible());
        QCOMPARE(w.PopMeuSelLayer->pos(), QPoint(100 + 55 - 44, 50 + 38 + 34));
        w.PopMeuSelLayer->hide();

        const QList<QPair<QAction*, const StageLayer*>> items{
            {w.menuItemOf(CategoryByPrefix("HD")), w.layerOf(CategoryByPrefix("HD"))},
            {w.menuItemOf(CategoryByPrefix("HS")), w.layerOf(CategoryByPrefix("HS"))},
            {w.menuItemOf(CategoryByPrefix("GL")), w.layerOf(CategoryByPrefix("GL"))},
            {w.menuItemOf(CategoryByPrefix("ED")), w.layerOf(CategoryByPrefix("ED"))},
            {w.menuItemOf(CategoryByPrefix("NL")), w.layerOf(CategoryByPrefix("NL"))},
            {w.menuItemOf(CategoryByPrefix("BC")), w.layerOf(CategoryByPrefix("BC"))},
            {w.menuItemOf(CategoryByPrefix("NT")), w.layerOf(CategoryByPrefix("NT"))},
            {w.menuItemOf(CategoryByPrefix("SP")), w.layerOf(CategoryByPrefix("SP"))},
            {w.MItemPhoto, w.ImgPhoto}};
        const QList<LayerState> before = Snapshot(w);
        for (const auto& [item, layer] : items) {
            ChooseLayer(w, item);
            QCOMPARE(w.State.EditLayer, layer);
            QCOMPARE(w.State.BrowseLayer, w.layerOf(CategoryByPrefix("GL")));
            QCOMPARE(w.ImgActLayer->Picture(), LayerItemIcon(item->objectName()));
            QCOMPARE(w.ImgActLayer->size(), QSize(32, 32));
            QVERIFY(Snapshot(w) == before);
        }
        QCOMPARE(program.platform.errors, QStringList());
    }

    // Pressing the eye on visible, unblended glasses: blend; hide; show (still blended); hide.
    void eyeBlendCycle() {
        GlassesOnPhoto f;
        TFrmTavix& w = f.program->w();
        // Over the blue half of the photo, which is shown 489 wide for 100 picture pixels.
        MoveLayer(w, w.layerOf(CategoryByPrefix("GL")),
                  QPoint(w.ImgPhoto->Left() + 300, w.ImgPhoto->Top() + 100));
        const QRect place = w.layerOf(CategoryByPrefix("GL"))->geometry();
        const QImage plain = w.layerOf(CategoryByPrefix("GL"))->Picture();
        ChooseLayer(w, w.menuItemOf(CategoryByPrefix("GL")));

        ClickControl(w.ImgBtEye);
        QVERIFY(w.GlassesBlended());
        QVERIFY(w.layerOf(CategoryByPrefix("GL"))->Visible());
        const QImage blended = w.layerOf(CategoryByPrefix("GL"))->Picture();
        QCOMPARE(blended.size(), plain.size());
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->geometry(), place);
        // Black at 220/255 over blue; the white frame column stays white.
        const QColor mixed = PixelAt(blended, 30, 10);
        QCOMPARE(mixed.red(), 0);
        QCOMPARE(mixed.green(), 0);
        QVERIFY2(std::abs(mixed.blue() - 35) <= 1, qPrintable(QString::number(mixed.blue())));
        QCOMPARE(PixelAt(blended, 0, 10), QColor(Qt::white));
        // The unblended picture is kept.
        QCOMPARE(w.GlassesBackup()->picture, plain);

        ClickControl(w.ImgBtEye);
        QVERIFY(!w.layerOf(CategoryByPrefix("GL"))->Visible());
        QVERIFY(w.GlassesBlended());
        ClickControl(w.ImgBtEye);
        QVERIFY(w.layerOf(CategoryByPrefix("GL"))->Visible());
        QVERIFY(w.GlassesBlended());
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture(), blended);
        ClickControl(w.ImgBtEye);
        QVERIFY(!w.layerOf(CategoryByPrefix("GL"))->Visible());

        // While the edit layer is hidden a new photo leaves the blend in place …
        ClickControl(w.ImgBtAlmb);
        ClickControl(w.ImgScobox[0]);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture(), blended);
        QVERIFY(w.GlassesBlended());
        // … and once it is visible the next photo puts the plain glasses back.
        ClickControl(w.ImgBtEye);
        ClickControl(w.ImgScobox[0]);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture(), plain);
        QVERIFY(!w.GlassesBlended());
        QCOMPARE(f.program->platform.errors, QStringList());
    }

    // Glasses over a hidden photo are simply hidden, never blended.
    void glassesOverHiddenPhotoJustHide() {
        GlassesOnPhoto f;
        TFrmTavix& w = f.program->w();
        ClickControl(w.ImgBtEye); // the edit layer is the photo
        QVERIFY(!w.ImgPhoto->Visible());
        const QImage plain = w.layerOf(CategoryByPrefix("GL"))->Picture();
        ChooseLayer(w, w.menuItemOf(CategoryByPrefix("GL")));
        ClickControl(w.ImgBtEye);
        QVERIFY(!w.layerOf(CategoryByPrefix("GL"))->Visible());
        QVERIFY(!w.GlassesBlended());
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->Picture(), plain);
    }

    // With an empty album the photo layer has no picture and shows blank: the glasses blend
    // with white, as one step, and the next press hides them.
    void glassesOverAnEmptyPhotoBlendWithWhite() {
        GlassesOnPhoto f(false);
        TFrmTavix& w = f.program->w();
        QVERIFY(w.ImgPhoto->PictureEmpty());
        const StageLayer* glasses = w.layerOf(CategoryByPrefix("GL"));
        const QImage plain = glasses->Picture();
        QCOMPARE(plain, Glasses());
        ChooseLayer(w, w.menuItemOf(CategoryByPrefix("GL")));
        const int steps = w.History->count();

        ClickControl(w.ImgBtEye);
        QVERIFY(glasses->Visible());
        QVERIFY(w.GlassesBlended());
        const QImage blended = glasses->Picture();
        QCOMPARE(blended.size(), plain.size());
        // Black at 220/255 over white; the white frame column stays white.
        QCOMPARE(PixelAt(blended, 30, 10), QColor(35, 35, 35));
        QCOMPARE(PixelAt(blended, 0, 10), QColor(Qt::white));
        QCOMPARE(w.GlassesBackup()->picture, plain);
        QCOMPARE(w.History->count(), steps + 1);

        w.History->undo();
        QCOMPARE(glasses->Picture(), plain);
        QVERIFY(!w.GlassesBlended());
        w.History->redo();
        QCOMPARE(glasses->Picture(), blended);
        QVERIFY(w.GlassesBlended());

        ClickControl(w.ImgBtEye);
        QVERIFY(!glasses->Visible());
        QVERIFY(w.GlassesBlended());
        QCOMPARE(f.program->platform.errors, QStringList());
    }

    // The composition is what the stage shows, after each tool and after undo and redo.
    void theStageFollowsTheComposition() {
        GlassesOnPhoto f;
        TFrmTavix& w = f.program->w();
        QCOMPARE(StageMismatch(w), QString());
        ChooseLayer(w, w.menuItemOf(CategoryByPrefix("GL")));
        const std::vector<std::function<void()>> steps{
            [&] { ClickControl(w.ImgBtEye); },  [&] { ClickControl(w.ImgBtZoomInQ); },
            [&] { ClickControl(w.ImgBtOver); }, [&] { ClickControl(w.ImgBtNarrowL); },
            [&] { ClickControl(w.ImgBtAlmb); }, [&] { ClickControl(w.ImgScobox[0]); },
            [&] { w.History->undo(); },         [&] { w.History->undo(); },
            [&] { w.History->redo(); },
        };
        for (const auto& step : steps) {
            step();
            QCOMPARE(StageMismatch(w), QString());
        }
        QCOMPARE(f.program->platform.errors, QStringList());
    }

    // The ear drop's twin follows the ear drop, and only the ear drop; a layer without a
    // picture ignores the eye.
    void eyeOnOtherLayers() {
        GlassesOnPhoto f;
        TFrmTavix& w = f.program->w();
        ClickControl(w.buttonOf(CategoryByPrefix("ED")));
        ClickControl(w.ImgScobox[0]);

        ChooseLayer(w, w.menuItemOf(CategoryByPrefix("NL"))); // no picture
        ClickControl(w.ImgBtEye);
        QVERIFY(w.layerOf(CategoryByPrefix("NL"))->Visible());

        ChooseLayer(w, w.menuItemOf(CategoryByPrefix("ED")));
        ClickControl(w.ImgBtEye);
        QVERIFY(!w.layerOf(CategoryByPrefix("ED"))->Visible());
        QVERIFY(!w.twinOf(CategoryByPrefix("ED"))->Visible());
        ClickControl(w.ImgBtEye);
        QVERIFY(w.layerOf(CategoryByPrefix("ED"))->Visible());
        QVERIFY(w.twinOf(CategoryByPrefix("ED"))->Visible());

        ClickControl(w.buttonOf(CategoryByPrefix("HS")));
        ClickControl(w.ImgScobox[0]);
        ChooseLayer(w, w.menuItemOf(CategoryByPrefix("HS")));
        ClickControl(w.ImgBtEye);
        QVERIFY(!w.layerOf(CategoryByPrefix("HS"))->Visible());
        QVERIFY(w.twinOf(CategoryByPrefix("ED"))->Visible());
        QVERIFY(w.layerOf(CategoryByPrefix("ED"))->Visible());
        // A thumbnail click fills the browse layer, whatever the edit layer.
        QCOMPARE(w.State.BrowseLayer, w.layerOf(CategoryByPrefix("HS")));
        ClickControl(w.buttonOf(CategoryByPrefix("ED")));
        ClickControl(w.ImgBtEye);
        QVERIFY(w.layerOf(CategoryByPrefix("HS"))->Visible());
        QVERIFY(w.twinOf(CategoryByPrefix("ED"))->Visible());
    }
};

QTEST_MAIN(LayersTest)
#include "layers_test.moc"
