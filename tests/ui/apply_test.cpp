// Clicking a thumbnail: the item's picture onto the browse layer at the layer's width (or the
// item's, when narrower) in the item's proportions, and the extra work for the photo, the
// glasses and the ear drop.

#include "catalog/PageLoaders.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

using namespace tavix;
using namespace tavix::test;

namespace {

// A package with one item of `prefix` whose layer picture is `layer` (no "_1" when null).
AppDirFixture::Package OneItem(const QString& prefix, const QImage& layer,
                               const QImage& thumbnail = SolidPicture(90, 110, Qt::gray)) {
    AppDirFixture::Package package;
    package.bitmaps.append({prefix + QStringLiteral("1"), thumbnail});
    if (!layer.isNull())
        package.bitmaps.append({prefix + QStringLiteral("1_1"), layer});
    package.goodsinfo = prefix + QStringLiteral("1=one\r\n");
    return package;
}

// Three columns a, b, c in every row.
QImage ThreeColumns() {
    QImage picture(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        row[0] = qRgb(255, 0, 0);
        row[1] = qRgb(0, 255, 0);
        row[2] = qRgb(0, 0, 255);
    }
    return picture;
}

} // namespace

class ApplyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The hair layer starts 465 wide.
    void overlayWidthAndHeight_data() {
        QTest::addColumn<QSize>("item");
        QTest::addColumn<QSize>("layer");
        QTest::newRow("narrower keeps its own width") << QSize(200, 100) << QSize(200, 100);
        QTest::newRow("wider is narrowed, half rounds up") << QSize(600, 300) << QSize(465, 233);
        QTest::newRow("as wide as the layer") << QSize(465, 10) << QSize(465, 10);
        QTest::newRow("tall and thin") << QSize(1, 700) << QSize(1, 700);
    }
    void overlayWidthAndHeight() {
        QFETCH(QSize, item);
        QFETCH(QSize, layer);
        AppDirFixture dir;
        QVERIFY(dir.writePackage(
            OneItem(QStringLiteral("HS"), SolidPicture(item.width(), item.height(), Qt::black))));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        const QPoint place = w.layerOf(CategoryByPrefix("HS"))->pos();

        ClickControl(w.buttonOf(CategoryByPrefix("HS")));
        ClickControl(w.ImgScobox[0]);
        QCOMPARE(w.layerOf(CategoryByPrefix("HS"))->size(), layer);
        QCOMPARE(w.layerOf(CategoryByPrefix("HS"))->Picture().size(), item);
        QCOMPARE(w.layerOf(CategoryByPrefix("HS"))->pos(), place);
        QCOMPARE(w.layerOf(CategoryByPrefix("HS"))->data().itemKey, QStringLiteral("HS1_1"));
        // The layer holds a copy: editing it leaves the item image alone.
        QImage shown = w.layerOf(CategoryByPrefix("HS"))->Picture();
        shown.fill(Qt::white);
        QVERIFY(AllPixelsNear(w.SlotItemImage[0]->Picture(), Qt::black));
    }

    // A photo always takes the photo layer's width, larger or smaller than its own.
    void photoTakesTheLayerWidth() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/big.bmp"), SolidPicture(640, 480, Qt::red));
        dir.writePicture(QStringLiteral("photo/small.bmp"), SolidPicture(320, 240, Qt::blue));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QCOMPARE(w.ImgPhoto->size(), QSize(489, 367));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("big"));

        ClickControl(w.ImgScobox[1]);
        QCOMPARE(w.ImgPhoto->size(), QSize(489, 367));
        QCOMPARE(w.ImgPhoto->Picture().size(), QSize(320, 240));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("small"));
        QCOMPARE(w.EdMembName->toolTip(), QStringLiteral("small.bmp"));
    }

    // A layer's height is the picture's height scaled to the layer's width; it must stay within
    // the largest widget (16,777,215 pixels). The photo layer is 489 wide, so a 1-pixel-wide
    // photo makes it 489 times taller; an overlay keeps the picture's own width of 1.
    void tooTallLayerIsRefused_data() {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<int>("pictureHeight");
        QTest::addColumn<bool>("applied");
        QTest::newRow("photo just over the limit") << "ImgPhoto" << 34'310 << false;
        QTest::newRow("photo beyond an int") << "ImgPhoto" << 100'000'000 << false;
        QTest::newRow("overlay at the limit") << "ImgHair" << 16'777'215 << true;
        QTest::newRow("overlay just over the limit") << "ImgHair" << 16'777'216 << false;
    }
    void tooTallLayerIsRefused() {
        QFETCH(QString, layer);
        QFETCH(int, pictureHeight);
        QFETCH(bool, applied);
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/p.bmp"), SolidPicture(10, 10, Qt::blue));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        const StageLayer* l = w.layerNamed(layer);
        QVERIFY(l != nullptr);
        SetVisible(w, l, true);
        w.State.BrowseLayer = l;
        const QRect place = l->geometry();
        const QSize picture = l->Picture().size();
        w.SlotItemImage[0]->setPicture(SolidPicture(1, pictureHeight, Qt::red));

        ClickControl(w.ImgScobox[0]);
        if (applied) {
            QCOMPARE(program.platform.errors, QStringList());
            QCOMPARE(l->size(), QSize(1, pictureHeight));
            QCOMPARE(l->Picture().height(), pictureHeight);
            return;
        }
        QCOMPARE(program.platform.errors.size(), 1);
        QVERIFY2(program.platform.errors.constFirst().contains(QStringLiteral("16777215")),
                 qPrintable(program.platform.errors.constFirst()));
        // The layer keeps what it showed.
        QCOMPARE(l->geometry(), place);
        QCOMPARE(l->Picture().size(), picture);
    }

    // A hidden browse layer or a "No Image" slot makes the click do nothing.
    void clicksThatApplyNothing() {
        AppDirFixture dir;
        QVERIFY(dir.writePackage(OneItem(QStringLiteral("GL"), SolidPicture(60, 20, Qt::black))));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        ClickControl(w.buttonOf(CategoryByPrefix("GL")));

        SetVisible(w, w.layerOf(CategoryByPrefix("GL")), false);
        ClickControl(w.ImgScobox[0]);
        QVERIFY(w.layerOf(CategoryByPrefix("GL"))->PictureEmpty());
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->size(), QSize(73, 22));

        SetVisible(w, w.layerOf(CategoryByPrefix("GL")), true);
        QCOMPARE(w.ImgScobox[1]->Hint(), kNoImage);
        ClickControl(w.ImgScobox[1]);
        QVERIFY(w.layerOf(CategoryByPrefix("GL"))->PictureEmpty());
        QCOMPARE(program.platform.errors, QStringList());
    }

    // New glasses refresh the unblended copy and clear the blend flag.
    void glassesRefreshTheirBackup() {
        AppDirFixture dir;
        QVERIFY(dir.writePackage(OneItem(QStringLiteral("GL"), SolidPicture(60, 20, Qt::black))));
        dir.writePicture(QStringLiteral("photo/p.bmp"), SolidPicture(100, 100, Qt::white));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        ClickControl(w.buttonOf(CategoryByPrefix("GL")));
        w.menuItemOf(CategoryByPrefix("GL"))->trigger();
        ChangeLayer(w, w.glassesLayer(), [](CompositionLayer& l) { l.blended = true; });

        ClickControl(w.ImgScobox[0]);
        QCOMPARE(w.layerOf(CategoryByPrefix("GL"))->size(), QSize(60, 20));
        QCOMPARE(w.GlassesBackup()->picture, w.layerOf(CategoryByPrefix("GL"))->Picture());
        QCOMPARE(w.GlassesBackup()->place.size(), QSize(60, 20));
        QVERIFY(!w.GlassesBlended());
    }

    // The ear drop's twin shows the picture mirrored, at the ear drop's size and in its own
    // place.
    void earDropFillsItsMirroredTwin() {
        AppDirFixture dir;
        QVERIFY(dir.writePackage(OneItem(QStringLiteral("ED"), ThreeColumns())));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        const QPoint twinPlace = w.twinOf(CategoryByPrefix("ED"))->pos();
        ClickControl(w.buttonOf(CategoryByPrefix("ED")));
        ClickControl(w.ImgScobox[0]);

        QCOMPARE(w.layerOf(CategoryByPrefix("ED"))->size(), QSize(3, 2));
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->size(), QSize(3, 2));
        QCOMPARE(w.twinOf(CategoryByPrefix("ED"))->pos(), twinPlace);
        const QImage twin = w.twinOf(CategoryByPrefix("ED"))->Picture();
        for (int y = 0; y < 2; ++y) {
            QCOMPARE(PixelAt(twin, 0, y), QColor(0, 0, 255));
            QCOMPARE(PixelAt(twin, 1, y), QColor(0, 255, 0));
            QCOMPARE(PixelAt(twin, 2, y), QColor(255, 0, 0));
        }
        QVERIFY(w.twinOf(CategoryByPrefix("ED"))->Visible());
    }

    // An item without a layer picture puts its letterboxed thumbnail on the layer, key "0".
    void itemWithoutLayerPicture() {
        AppDirFixture dir;
        QVERIFY(dir.writePackage(
            OneItem(QStringLiteral("BC"), QImage(), SolidPicture(20, 20, Qt::darkGreen))));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        ClickControl(w.buttonOf(CategoryByPrefix("BC")));
        ClickControl(w.ImgScobox[0]);
        QCOMPARE(w.layerOf(CategoryByPrefix("BC"))->data().itemKey, QStringLiteral("0"));
        QCOMPARE(w.layerOf(CategoryByPrefix("BC"))->Picture().size(), QSize(20, 24));
        QCOMPARE(w.layerOf(CategoryByPrefix("BC"))->size(), QSize(20, 24));
        QCOMPARE(PixelAt(w.layerOf(CategoryByPrefix("BC"))->Picture(), 0, 0), QColor(Qt::white));
        QCOMPARE(PixelAt(w.layerOf(CategoryByPrefix("BC"))->Picture(), 0, 2),
                 QColor(Qt::darkGreen));
    }
};

QTEST_MAIN(ApplyTest)
#include "apply_test.moc"
