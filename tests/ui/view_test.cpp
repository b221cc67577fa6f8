/*
 * Tests the window that shows an item's picture enlarged, opened through the main window's button.
 * Before a case, init puts a fake platform in place, packs three solid bitmaps, opens the windows
 * and moves the main window to a known spot. The cases then give the edit layer an item key, click
 * the button and compare the view's position, picture box, colours and visibility with exact
 * numbers. The box arithmetic and the drawn frame are also tested directly through FitPictureBox
 * and ViewFrameImage, without a click.
 */
#include "forms/TImage.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"
#include "ui/FrmView.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tavix;
using tavix::test::SolidPicture;

namespace {

// An application folder whose dat/pic.dat holds the given bitmaps, made by the packer.
bool MakeAppDirWithPackage(const QString& appDir, const QList<std::pair<QString, QImage>>& items,
                           QString* error) {
    // The bitmaps are first written to a src folder inside the application folder, because the
    // packer takes a folder as its input. Both folders must exist before the saves and the packer
    // run, as neither QImage::save nor QFile makes parent folders.
    const QString source = appDir + QStringLiteral("/src");
    QDir().mkpath(source);
    QDir().mkpath(appDir + QStringLiteral("/dat"));
    for (const auto& [name, image] : items)
        if (!image.save(source + QLatin1Char('/') + name + QStringLiteral(".bmp"), "BMP")) {
            *error = QStringLiteral("cannot write ") + name;
            return false;
        }
    // The packer's path comes from the environment, so the test must be started with TAVIX_PACK
    // set. An unset variable gets its own message rather than a failed process start.
    const QString packer = qEnvironmentVariable("TAVIX_PACK");
    if (packer.isEmpty()) {
        *error = QStringLiteral("TAVIX_PACK is not set");
        return false;
    }
    QProcess pack;
    pack.start(packer, {QStringLiteral("build"), appDir + QStringLiteral("/dat/pic.dat"), source});
    // waitForFinished also returns false when the program could not start, so one condition covers
    // no start, more than 60 seconds, a crash and a nonzero exit code.
    if (!pack.waitForFinished(60000) || pack.exitStatus() != QProcess::NormalExit ||
        pack.exitCode() != 0) {
        *error = QStringLiteral("tavix-pack failed: ") +
                 QString::fromLocal8Bit(pack.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

class ViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> appDir_;
    std::unique_ptr<TavixWindows> windows_;
    std::unique_ptr<FakePlatform> fake_;
    // Built from *fake_, so it is made after the fake and released before it.
    std::unique_ptr<ScopedPlatform> scoped_;
    // w_ and view_ are borrowed from windows_: init sets them again for the next case, and they
    // dangle once cleanup has reset windows_.
    TFrmTavix* w_ = nullptr;
    TFrmView* view_ = nullptr;

    // The edit layer holds the item `hint` and is visible.
    void editLayerWith(const QString& hint) {
        // The button acts on State.EditLayer, so the HS layer is made the edit layer whatever the
        // item is. That lets a case put an NL item on it and still expect the NL picture.
        w_->State.EditLayer = w_->layerOf(CategoryByPrefix("HS"));
        test::ChangeLayer(*w_, w_->layerOf(CategoryByPrefix("HS")), [&hint](CompositionLayer& l) {
            l.visible = true;
            l.itemKey = hint;
        });
    }

private Q_SLOTS:
    // Qt Test calls init before every test function and every data row, so a row starts with a
    // closed view, empty error lists and its own package.
    void init() {
        fake_ = std::make_unique<FakePlatform>();
        scoped_ = std::make_unique<ScopedPlatform>(*fake_);
        appDir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(appDir_->isValid());
        QString error;
        QVERIFY2(
            MakeAppDirWithPackage(appDir_->path(),
                                  {{QStringLiteral("HS1"), SolidPicture(100, 100, 0xFF2040C0u)},
                                   {QStringLiteral("HS12"), SolidPicture(1000, 540, 0xFF30A030u)},
                                   {QStringLiteral("NL3"), SolidPicture(1000, 500, 0xFFC03020u)}},
                                  &error),
            qPrintable(error));
        // The windows are made only after the scoped platform, so that whatever they ask of the
        // platform from their construction on reaches the fake.
        windows_ = std::make_unique<TavixWindows>();
        w_ = windows_->FrmTavix.get();
        view_ = windows_->FrmView.get();
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
        w_->State.AppDir = appDir_->path();
        // The view's expected place follows from this one: (112, 9) plus (70, 125) gives the (182,
        // 134) compared below.
        w_->move(112, 9);
    }

    void cleanup() {
        // The order is spelled out because members would otherwise be destroyed in reverse of
        // their declaration, which takes the platform away before the windows.
        windows_.reset();
        scoped_.reset();
        fake_.reset();
        appDir_.reset();
    }

    void pictureFitsTheBoxByTheExactRule_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("box");
        // The full box is 500 x 270 at (22, 64). A square is scaled to 270 x 270 and centred: 22 +
        // (500 - 270) / 2 = 137.
        QTest::newRow("square: as high as the box") << QSize(100, 100) << QRect(137, 64, 270, 270);
        QTest::newRow("box proportions: as wide as the box")
            << QSize(1000, 540) << QRect(22, 64, 500, 270);
        QTest::newRow("wider: centred vertically") << QSize(1000, 500) << QRect(22, 74, 500, 250);
        // 50 x 270 / 400 = 33.75 is cut to 33, not rounded to 34, and the left edge is 22 + 467 /
        // 2 = 255, cut again.
        QTest::newRow("tall: width truncated") << QSize(50, 400) << QRect(255, 64, 33, 270);
        QTest::newRow("just taller than the box") << QSize(499, 270) << QRect(22, 64, 499, 270);
        QTest::newRow("one pixel") << QSize(1, 1) << QRect(137, 64, 270, 270);
        // 500 / 3000 is cut to a height of 0, so the top is 64 + 270 / 2 = 199. An empty box is
        // the expected result here, while a picture of 0 x 0 gets the full box, with no division
        // by its size.
        QTest::newRow("a line") << QSize(3000, 1) << QRect(22, 199, 500, 0);
        QTest::newRow("no pixels") << QSize(0, 0) << QRect(22, 64, 500, 270);
    }

    void pictureFitsTheBoxByTheExactRule() {
        QFETCH(QSize, picture);
        QFETCH(QRect, box);
        QCOMPARE(TFrmView::FitPictureBox(picture), box);
    }

    void viewButtonOpensTheEditLayersItem_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("HS1_1, square") << "HS1_1" << QRect(137, 64, 270, 270) << 0xFF2040C0u;
        QTest::newRow("HS12_3, box proportions")
            << "HS12_3" << QRect(22, 64, 500, 270) << 0xFF30A030u;
        // The bitmap's name is the key up to the first underscore, matched without case: nl3_1_x
        // gives nl3 and finds NL3. Cutting at the last underscore would look for nl3_1, which the
        // package does not hold.
        QTest::newRow("nl3_1_x, lower case, wider")
            << "nl3_1_x" << QRect(22, 74, 500, 250) << 0xFFC03020u;
    }

    void viewButtonOpensTheEditLayersItem() {
        QFETCH(QString, hint);
        QFETCH(QRect, box);
        QFETCH(QRgb, colour);
        editLayerWith(hint);
        test::ClickControl(w_->ImgBtSelLayer2);
        QVERIFY(view_->isVisible());
        QCOMPARE(view_->pos(), QPoint(182, 134));
        QCOMPARE(view_->ImgView->geometry(), box);
        QCOMPARE(view_->ImgView->Picture().pixel(0, 0), colour);
        QVERIFY(fake_->errors.isEmpty());
        QVERIFY(fake_->messages.isEmpty());

        // The picture lies above the frame in what the window shows.
        const QImage shown = view_->grab().toImage();
        // Window coordinates serve as pixel positions in the grabbed image, which holds at a
        // device pixel ratio of 1.
        QCOMPARE(shown.pixel(box.center()), colour);
        QCOMPARE(shown.pixel(8, 55), qRgb(0, 128, 128));
    }

    void viewButtonDoesNothingWithoutAnItem_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("layerVisible");
        QTest::addColumn<bool>("packagePresent");
        // The rows fail at different steps: no underscore to cut at, nothing before the
        // underscore, an id without a bitmap, a hidden layer and a folder without a package. The
        // outcome is the same for them: no window, no error and no message.
        QTest::newRow("hint without underscore") << "HS1" << true << true;
        QTest::newRow("empty item id") << "_HS1" << true << true;
        QTest::newRow("no such bitmap") << "HS9_1" << true << true;
        QTest::newRow("layer hidden") << "HS1_1" << false << true;
        QTest::newRow("no package") << "HS1_1" << true << false;
    }

    void viewButtonDoesNothingWithoutAnItem() {
        QFETCH(QString, hint);
        QFETCH(bool, layerVisible);
        QFETCH(bool, packagePresent);
        editLayerWith(hint);
        test::SetVisible(*w_, w_->layerOf(CategoryByPrefix("HS")), layerVisible);
        if (!packagePresent) {
            // The package cache keeps what it opened, so a fresh folder stands for a lost file.
            QTemporaryDir empty;
            w_->State.AppDir = empty.path();
            // Clicked inside this block, while the temporary folder still exists; it is deleted
            // when empty goes out of scope.
            test::ClickControl(w_->ImgBtSelLayer2);
        } else {
            test::ClickControl(w_->ImgBtSelLayer2);
        }
        QVERIFY(!view_->isVisible());
        QVERIFY(fake_->errors.isEmpty());
        QVERIFY(fake_->messages.isEmpty());
    }

    void viewButtonDoesNothingWhileOpen() {
        editLayerWith(QStringLiteral("HS1_1"));
        test::ClickControl(w_->ImgBtSelLayer2);
        QVERIFY(view_->isVisible());
        w_->move(300, 200);
        editLayerWith(QStringLiteral("HS12_1"));
        test::ClickControl(w_->ImgBtSelLayer2);
        // Both the old place and the square's box are compared, since the main window has moved
        // and the layer now holds the wide HS12: a click that reopened or refreshed the view would
        // change one of them.
        QCOMPARE(view_->pos(), QPoint(182, 134));
        QCOMPARE(view_->ImgView->geometry(), QRect(137, 64, 270, 270));

        // Closed, the next opening takes the new place and picture, from the full box again.
        test::ClickControl(view_->ImgView);
        QVERIFY(!view_->isVisible());
        test::ClickControl(w_->ImgBtSelLayer2);
        // (300, 200) plus the same offset of (70, 125).
        QCOMPARE(view_->pos(), QPoint(370, 325));
        QCOMPARE(view_->ImgView->geometry(), QRect(22, 64, 500, 270));
    }

    void clickOnTheSurfaceClosesOnlyInThePictureBand_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("closes");
        // The band runs from y 56 to 329 with both ends included, so the rows stand on either side
        // of each edge. x 15 lies left of the square's box, which starts at 137, so the picture
        // itself does not take the click.
        QTest::newRow("y 55, header edge") << QPoint(15, 55) << false;
        QTest::newRow("y 56, first in the band") << QPoint(15, 56) << true;
        QTest::newRow("y 329, last in the band") << QPoint(15, 329) << true;
        QTest::newRow("y 330, caption edge") << QPoint(15, 330) << false;
        QTest::newRow("header") << QPoint(300, 20) << false;
        QTest::newRow("caption area") << QPoint(300, 420) << false;
    }

    void clickOnTheSurfaceClosesOnlyInThePictureBand() {
        QFETCH(QPoint, at);
        QFETCH(bool, closes);
        editLayerWith(QStringLiteral("HS1_1"));
        test::ClickControl(w_->ImgBtSelLayer2);
        QVERIFY(view_->isVisible());
        // Makes sure the point belongs to the window's bare surface; a label or the picture there
        // would get the click and the row would test something else.
        QCOMPARE(view_->childAt(at), nullptr);
        // The fake pointer is put, in screen coordinates, on the very point that is clicked, so
        // both ways of learning the position agree.
        fake_->cursor = view_->pos() + at;
        QTest::mouseClick(view_, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(view_->isVisible(), !closes);
    }

    void clicksOnLabelsDoNotClose() {
        editLayerWith(QStringLiteral("HS1_1"));
        test::ClickControl(w_->ImgBtSelLayer2);
        // A pointer inside the band must not matter for a click on a label.
        fake_->cursor = view_->pos() + QPoint(15, 200);
        for (QLabel* label : {view_->LabLOGO, view_->Label2, view_->Label3, view_->Label7})
            test::ClickControl(label);
        QVERIFY(view_->isVisible());
        test::ClickControl(view_->ImgView);
        QVERIFY(!view_->isVisible());
    }

    void frameAndShadowBands() {
        const QImage f = TFrmView::ViewFrameImage(QSize(546, 453));
        // The shadow's grey gets lighter by 0x12 a step: i = 0 gives 0x80 and i = 5 gives 0x80 +
        // 0x5A = 0xDA.
        const auto shade = [](int i) {
            return qRgb(0x80 + 0x12 * i, 0x80 + 0x12 * i, 0x80 + 0x12 * i);
        };
        const QRgb white = qRgb(255, 255, 255);
        const QRgb silver = qRgb(192, 192, 192);
        const QRgb teal = qRgb(0, 128, 128);
        // Right band: pixel (540 + i, r + i), leaning down.
        for (int i = 0; i <= 5; ++i) {
            QCOMPARE(f.pixel(540 + i, i), shade(i));
            QCOMPARE(f.pixel(540 + i, 447 + i), shade(i));
        }
        // A point above the slanted band's first row: (541, 0) would need i = 1 and r = -1, so it
        // stays white. (545, 4) is the same case for i = 5.
        QCOMPARE(f.pixel(541, 0), white);
        QCOMPARE(f.pixel(545, 4), white);
        // Bottom band: pixel (c + i, 447 + i), leaning right.
        for (int i = 0; i <= 5; ++i)
            QCOMPARE(f.pixel(i, 447 + i), shade(i));
        QCOMPARE(f.pixel(0, 448), white);
        QCOMPARE(f.pixel(544, 452), shade(5));
        // The corner pixel, where the bands meet: c = 540 with i = 5 in the bottom band, r = 447
        // with i = 5 in the right one. Both give the same shade.
        QCOMPARE(f.pixel(545, 452), shade(5));
        // Silver outline from (0, 0) to (539, 446), white inside.
        QCOMPARE(f.pixel(0, 0), silver);
        QCOMPARE(f.pixel(539, 0), silver);
        QCOMPARE(f.pixel(0, 446), silver);
        QCOMPARE(f.pixel(539, 446), silver);
        QCOMPARE(f.pixel(1, 1), white);
        // Teal outline from (8, 55) to (531, 346), white inside and outside.
        QCOMPARE(f.pixel(8, 55), teal);
        QCOMPARE(f.pixel(531, 55), teal);
        QCOMPARE(f.pixel(8, 346), teal);
        QCOMPARE(f.pixel(531, 346), teal);
        QCOMPARE(f.pixel(532, 347), white);
        QCOMPARE(f.pixel(9, 56), white);
        QCOMPARE(f.pixel(7, 54), white);
    }

    void frameSurvivesRepaints() {
        editLayerWith(QStringLiteral("HS12_1"));
        test::ClickControl(w_->ImgBtSelLayer2);
        view_->repaint();
        const QImage shown = view_->grab().toImage();
        QCOMPARE(shown.pixel(540, 0), qRgb(0x80, 0x80, 0x80));
        QCOMPARE(shown.pixel(0, 0), qRgb(192, 192, 192));
        QCOMPARE(shown.pixel(8, 200), qRgb(0, 128, 128));
        // x 15 lies between the teal outline at 8 and the picture's left edge at 22, so the white
        // ground must show there even with the widest picture.
        QCOMPARE(shown.pixel(15, 200), qRgb(255, 255, 255));
    }
};

QTEST_MAIN(ViewTest)
#include "view_test.moc"
