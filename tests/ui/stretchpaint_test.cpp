// A stretched layer paints the same device pixels as a nearest-pixel stretch of its whole picture
// would, while keeping only the visible part of that stretch.

#include "forms/TImage.h"
#include "support/TestPictures.h"

#include <QPainter>
#include <QTest>
#include <memory>

using namespace tavix;
using tavix::test::DistinctPicture;

namespace {

// Fully opaque, so premultiplied storage keeps it exact and pixels that no layer paints come out
// equal on both canvases.
constexpr QRgb kStageColour = 0xff102030u;

// The canvas is sized in device pixels while painters on it work in logical ones: 623 x 525 at
// ratio 2 gives 1246 x 1050 pixels.
QImage EmptyStage(QSize stage, qreal ratio) {
    QImage canvas((QSizeF(stage) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(kStageColour);
    return canvas;
}

// The stage as painted by stretching the whole picture to the layer's device size first.
QImage FullStretchStage(const QImage& picture, bool transparent, QSize stage, const QRect& layer,
                        const QRect& clip, qreal ratio) {
    QImage source = picture;
    if (transparent) {
        source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The bottom left pixel names the transparent colour. Every pixel equal to it is cleared
        // before the stretch, so the stage colour shows through there.
        const QRgb key = picture.pixel(0, picture.height() - 1);
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x)
                if (source.pixel(x, y) == key)
                    source.setPixel(x, y, 0u);
    }
    // The fast transformation copies source pixels without blending, which is what makes an exact
    // comparison possible. A 131 x 97 layer at ratio 2 is stretched in one go to 262 x 194.
    QPixmap stretched = QPixmap::fromImage(source.scaled(
        (QSizeF(layer.size()) * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // Without the ratio the pixmap would be drawn at twice its logical size on a ratio 2 canvas;
    // with it, one pixmap pixel covers one device pixel.
    stretched.setDevicePixelRatio(ratio);
    QImage canvas = EmptyStage(stage, ratio);
    QPainter painter(&canvas);
    painter.setClipRect(clip);
    painter.drawPixmap(layer.topLeft(), stretched);
    return canvas;
}

// The widget is the layer's parent, so the raw pointer is valid only as long as the widget lives.
struct Stage {
    std::unique_ptr<QWidget> widget;
    TImage* layer = nullptr;
};

Stage MakeStage(QSize size, const QImage& picture, bool transparent, const QRect& geometry) {
    Stage s;
    s.widget = std::make_unique<QWidget>();
    s.widget->resize(size);
    s.layer = new TImage(s.widget.get(), QStringLiteral("ImgLayer"));
    s.layer->setStretch(true);
    s.layer->setTransparent(transparent);
    s.layer->setPicture(picture);
    s.layer->setGeometry(geometry);
    return s;
}

// Only children are drawn, without the widget's own background, so the stage colour stays wherever
// the layer paints nothing, as in the expected image.
QImage RenderStage(QWidget& stage, const QRect& clip, qreal ratio) {
    QImage canvas = EmptyStage(stage.size(), ratio);
    // The region's corner goes to the offset given.
    stage.render(&canvas, clip.topLeft(), QRegion(clip), QWidget::DrawChildren);
    return canvas;
}

// The first differing device pixel, for the failure message.
QString FirstDifference(const QImage& got, const QImage& want) {
    // Checked first, because the loop reads both images at coordinates bounded by the size of one.
    if (got.size() != want.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return QStringLiteral("device pixel (%1, %2): %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y), 8, 16)
                    .arg(want.pixel(x, y), 8, 16);
    return {};
}

} // namespace

class StretchPaintTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void paintsTheFullStretchPixels_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QSize>("stage");
        QTest::addColumn<QRect>("layer");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<qreal>("ratio");

        const QSize stage(623, 525);
        const QRect whole(QPoint(), stage);
        for (const qreal ratio : {1.0, 2.0}) {
            const QByteArray r = ratio == 1.0 ? " @1" : " @2";
            QTest::newRow("odd shrink, all visible" + r)
                << QSize(997, 751) << false << stage << QRect(5, 9, 131, 97) << whole << ratio;
            // The layer starts 3 columns and 7 rows off the stage but ends inside it, so the
            // visible part begins within the stretch and two layer edges still show.
            QTest::newRow("odd growth, cut at the top left" + r)
                << QSize(37, 23) << false << stage << QRect(-3, -7, 613, 419) << whole << ratio;
            // The layer spans -434 to 1083 across and -387 to 824 down, so all four of its edges
            // lie outside the stage.
            QTest::newRow("huge layer, a middle part visible" + r)
                << QSize(300, 200) << false << stage << QRect(-434, -387, 1517, 1211) << whole
                << ratio;
            QTest::newRow("huge layer, small clip" + r)
                << QSize(300, 200) << false << stage << QRect(-434, -387, 1517, 1211)
                << QRect(100, 50, 77, 33) << ratio;
            // Layer and clip share only 79 x 67 logical pixels; the clip's first 21 columns and 33
            // rows must keep the stage colour.
            QTest::newRow("cut at the bottom right, clip across the edge" + r)
                << QSize(211, 173) << false << stage << QRect(401, 333, 457, 389)
                << QRect(380, 300, 100, 100) << ratio;
            QTest::newRow("transparent key, growth" + r)
                << QSize(61, 47) << true << stage << QRect(-20, 30, 509, 377) << whole << ratio;
            QTest::newRow("transparent key, shrink, clipped" + r)
                << QSize(640, 480) << true << stage << QRect(7, 3, 333, 250)
                << QRect(20, 20, 150, 90) << ratio;
            // The only pixel is also the key, so the whole layer is transparent and the stage must
            // stay untouched.
            QTest::newRow("one pixel picture" + r)
                << QSize(1, 1) << true << stage << QRect(10, 10, 50, 3) << whole << ratio;
            QTest::newRow("to one pixel" + r)
                << QSize(90, 80) << false << stage << QRect(10, 10, 1, 1) << whole << ratio;
        }
        // The largest stretches the raster blit does itself, and just past them, where it samples
        // at the pixel centres.
        QTest::newRow("just under 32767 device pixels @2")
            << QSize(4000, 3) << false << QSize(300, 20) << QRect(-16000, 2, 16383, 9)
            << QRect(0, 0, 300, 20) << 2.0;
        QTest::newRow("32768 device pixels wide @1")
            << QSize(4000, 3) << false << QSize(300, 20) << QRect(-30000, 2, 32768, 9)
            << QRect(0, 0, 300, 20) << 1.0;
        // Stage column 0 is column 4000 of the stretch, inside source pixel 7 (4000 / 511.9 =
        // 7.8), so several source pixel borders are visible.
        QTest::newRow("511.9 times @1") << QSize(10, 3) << true << QSize(623, 20)
                                        << QRect(-4000, 2, 5119, 9) << QRect(0, 0, 623, 20) << 1.0;
        QTest::newRow("512 times @1") << QSize(10, 3) << true << QSize(623, 20)
                                      << QRect(-4000, 2, 5120, 9) << QRect(0, 0, 623, 20) << 1.0;
    }

    void paintsTheFullStretchPixels() {
        QFETCH(QSize, picture);
        QFETCH(bool, transparent);
        QFETCH(QSize, stage);
        QFETCH(QRect, layer);
        QFETCH(QRect, clip);
        QFETCH(qreal, ratio);
        const QImage pixels = DistinctPicture(picture, transparent ? 7 : 0);
        Stage s = MakeStage(stage, pixels, transparent, layer);
        // Both sides start from the same pixels, but this one never touches TImage, so an error in
        // the layer's painting cannot cancel itself out.
        const QImage want = FullStretchStage(pixels, transparent, stage, layer, clip, ratio);
        const QImage got = RenderStage(*s.widget, clip, ratio);
        QVERIFY2(got == want, qPrintable(FirstDifference(got, want)));
    }

    // Zoomed to about 8800 x 6600 on a stage of 623 x 525, the layer keeps no more than the
    // stage's worth of device pixels: on a shown window, in a render at twice the ratio, and
    // after a zoom step, which shows at once.
    void hugeLayerKeepsOnlyTheVisiblePart() {
        const QImage pixels = DistinctPicture(QSize(400, 300), 0);
        // Each picture pixel grows 22 times. A whole stretch would hold about 58 million pixels at
        // ratio 1 and 232 million at ratio 2.
        Stage s = MakeStage(QSize(623, 525), pixels, false, QRect(-4088, -3037, 8800, 6600));
        s.widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.widget.get()));
        // Paints at once instead of through the event loop, so the cache size read next comes from
        // a finished paint.
        s.widget->repaint();
        // expandedTo takes the larger value on each axis, so the result equals device only if the
        // cache exceeds it on neither. An empty cache fails too, since it would otherwise pass
        // without anything having been kept.
        const auto keepsAtMost = [&s](QSize device) {
            const QSize kept = s.layer->displayCacheSize();
            return !kept.isEmpty() && device.expandedTo(kept) == device;
        };
        QVERIFY(keepsAtMost((QSizeF(623, 525) * s.widget->devicePixelRatioF()).toSize()));

        const QRect stageRect(0, 0, 623, 525);
        const QImage before = RenderStage(*s.widget, stageRect, 2.0);
        QVERIFY(keepsAtMost(QSize(1246, 1050)));
        // The factor drops from 22 to 21.78 while the layer's bottom right corner stays at (4712,
        // 3563), so the visible pixels move.
        s.layer->setGeometry(-4000, -2971, 8712, 6534);
        const QImage after = RenderStage(*s.widget, stageRect, 2.0);
        QVERIFY(keepsAtMost(QSize(1246, 1050)));
        // Would fail if the second render reused the stretch kept for the old geometry.
        QVERIFY(after != before);
    }
};

QTEST_MAIN(StretchPaintTest)
#include "stretchpaint_test.moc"
