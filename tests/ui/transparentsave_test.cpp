// Glasses with transparency, from a PNG in the category's folder and from a package, applied
// over a dark photo and saved: the lenses let the photo through with their tint, and no light rim
// is left around the frame (as flattening the item onto white would leave).

#include "catalog/PageLoaders.h"
#include "doc/Categories.h"
#include "forms/TImage.h"
#include "imaging/Jpeg.h"
#include "support/AppDirFixture.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"
#include "ui/Stage.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavix;
using namespace tavix::test;

namespace {

const QColor kDarkPhoto(24, 28, 36);

// Two gold rings with lenses of a faint blue tint, clear all round, antialiased.
QImage SeeThroughGlasses() {
    QImage glasses(120, 48, QImage::Format_ARGB32_Premultiplied);
    glasses.fill(Qt::transparent);
    QPainter p(&glasses);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 160, 60), 4));
    p.setBrush(QColor(140, 180, 230, 50));
    p.drawEllipse(QPointF(30, 24), 22, 18);
    p.drawEllipse(QPointF(90, 24), 22, 18);
    p.drawLine(QPointF(52, 24), QPointF(68, 24));
    return glasses;
}

// A package of one glasses item whose layer picture is `layer`, packed by our packer from a PNG.
bool WriteGlassesPackage(const AppDirFixture& dir, const QImage& layer) {
    QTemporaryDir source;
    if (!SolidPicture(45, 55, Qt::darkGray)
             .save(source.filePath(QStringLiteral("GL1.bmp")), "BMP") ||
        !layer.save(source.filePath(QStringLiteral("GL1_1.png")), "PNG") ||
        !SolidPicture(120, 36, Qt::darkBlue)
             .save(source.filePath(QStringLiteral("logo.bmp")), "BMP"))
        return false;
    QFile text(source.filePath(QStringLiteral("goodsinfo.txt")));
    if (!text.open(QIODevice::WriteOnly) || text.write("GL1=round glasses\r\n") <= 0)
        return false;
    text.close();
    QDir().mkpath(dir.path() + QStringLiteral("/dat"));
    QProcess packer;
    packer.start(
        qEnvironmentVariable("TAVIX_PACK"),
        {QStringLiteral("build"), dir.path() + QStringLiteral("/dat/pic.dat"), source.path()});
    return packer.waitForFinished(60000) && packer.exitStatus() == QProcess::NormalExit &&
           packer.exitCode() == 0;
}

} // namespace

class TransparentSaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seeThroughLensesAndNoLightRim_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("a PNG in the glasses folder") << QStringLiteral("folder");
        QTest::newRow("a package item") << QStringLiteral("package");
    }

    void seeThroughLensesAndNoLightRim() {
        QFETCH(QString, source);
        const QImage glasses = SeeThroughGlasses();
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/dark.bmp"), SolidPicture(489, 506, kDarkPhoto));
        dir.makeFolder(QStringLiteral("Vorsel"));
        if (source == QLatin1String("folder")) {
            QDir().mkpath(dir.path() + QStringLiteral("/pic/Glasses"));
            QVERIFY(glasses.save(dir.path() + QStringLiteral("/pic/Glasses/round.png"), "PNG"));
        } else {
            QVERIFY(WriteGlassesPackage(dir, glasses));
        }
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        w.CategoryClick(CategoryByPrefix(QStringLiteral("GL")));
        QVERIFY(w.ImgScobox[0]->Hint() != kNoImage);
        ClickControl(w.ImgScobox[0]);
        const StageLayer* layer = w.glassesLayer();
        QVERIFY(layer->data().transparent);
        const QRect photo = w.ImgPhoto->geometry();
        const QRect place(photo.left() + 150, photo.top() + 200, glasses.width(), glasses.height());
        SetPlace(w, layer, place);

        ClickControl(w.ImgBtSavePhoto);
        const QString saved = dir.path() + QStringLiteral("/Vorsel/Vorsel_1.jpg");
        QVERIFY(QFile::exists(saved));
        const QImage picture = LoadJpegFile(saved);
        QVERIFY(!picture.isNull());
        const double scale = static_cast<double>(picture.width()) / photo.width();
        const auto at = [&](QPoint stage) {
            const QPoint p((stage - photo.topLeft()) * scale);
            return QColor(picture.pixel(p));
        };

        // The middle of a lens: the dark photo with a little of the tint, nothing like a lens
        // flattened onto white.
        for (const QPoint lens : {QPoint(30, 24), QPoint(90, 24)}) {
            const QColor c = at(place.topLeft() + lens);
            QVERIFY2(c.red() < 60 && c.green() < 70 && c.blue() < 90,
                     qPrintable(QStringLiteral("lens %1, %2").arg(c.red()).arg(c.blue())));
            QVERIFY2(c.blue() > kDarkPhoto.blue() + 15, qPrintable(QString::number(c.blue())));
        }
        // Nowhere in the glasses' box is lighter blue than the lenses' tint over the photo: a
        // light rim of white would be.
        int bluest = 0;
        for (int y = 0; y < place.height(); ++y)
            for (int x = 0; x < place.width(); ++x)
                bluest = std::max(bluest, at(place.topLeft() + QPoint(x, y)).blue());
        QVERIFY2(bluest < 100, qPrintable(QString::number(bluest)));
        // Clear around the frame: the photo itself.
        const QColor outside = at(place.topLeft() + QPoint(3, 2));
        QVERIFY(qAbs(outside.red() - kDarkPhoto.red()) <= 4 &&
                qAbs(outside.blue() - kDarkPhoto.blue()) <= 4);
        QCOMPARE(program.platform.errors, QStringList());
    }
};

QTEST_MAIN(TransparentSaveTest)
#include "transparentsave_test.moc"
