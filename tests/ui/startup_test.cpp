// The start-up sequence on small application directories: an album, an empty one, a missing
// package, a package with its own about picture, an unwritable settings folder.

#include "catalog/PageLoaders.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/UiTestSupport.h"
#include "ui/FrmAbout.h"
#include "ui/FrmTavix.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <sys/stat.h>

using namespace tavix;
using namespace tavix::test;

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void albumComesUpOnTheStage() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/bob.bmp"), SolidPicture(320, 240, Qt::red));
        dir.writePicture(QStringLiteral("photo/anna.jpg"), SolidPicture(64, 64, Qt::blue));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        QCOMPARE(program.platform.errors, QStringList());
        QCOMPARE(w.State.AppDir, dir.path());
        QCOMPARE(*w.State.PhotoFiles, (QStringList{"bob.bmp", "anna.jpg"}));
        QCOMPARE(SlotHints(w), (QStringList{"bob.bmp", "anna.jpg", kNoImage, kNoImage, kNoImage}));
        // The first photo on the stage at the photo layer's width, in its own proportions.
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), Qt::red));
        QCOMPARE(w.ImgPhoto->Picture().size(), QSize(320, 240));
        QCOMPARE(w.ImgPhoto->size(), QSize(489, 367));
        QCOMPARE(w.ImgPhoto->data().itemKey, w.SlotItemImage[0]->Hint());
        QCOMPARE(w.EdMembName->text(), QStringLiteral("bob"));
        QCOMPARE(w.EdMembName->toolTip(), QStringLiteral("bob.bmp"));

        QCOMPARE(w.State.EditLayer, w.ImgPhoto);
        QCOMPARE(w.State.BrowseLayer, w.ImgPhoto);
        QCOMPARE(w.ImgActLayer->Picture(), LayerItemIcon(QStringLiteral("MItemPhoto")));
        QCOMPARE(w.State.PageStart, 1);
        QCOMPARE(w.State.SaveScale, 2);
        QVERIFY(w.GlassesBackup() != nullptr);
        QVERIFY(!w.GlassesBlended());
        for (const auto& item : w.SlotItemImage)
            QVERIFY(item != nullptr);

        const QList<int> tops{10, 140, 270, 400, 530};
        for (std::size_t i = 0; i < w.ImgScobox.size(); ++i)
            QCOMPARE(w.ImgScobox[i]->Top(), tops[static_cast<int>(i)]);
        QCOMPARE(w.ImgBackGrd->geometry(), QRect(0, 0, 145, 561));
        // The hidden logo starts as a copy of the banner's picture.
        QCOMPARE(w.ImgLogo->Picture(), w.ImgAD->Picture());
        QVERIFY(!w.ImgLogo->Visible());
    }

    // A pipe or a device in the program's folders reads as an unreadable file: the loaders do
    // not wait on the pipe and do not read the device without end.
    void pipesAndDevicesReadAsUnreadableFiles() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/bob.bmp"), SolidPicture(32, 24, Qt::red));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("dat")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sys")));
        for (const char* pipe : {"photo/x.jpg", "dat/pic.dat", "sys/config.ini"}) {
            const QByteArray path = QFile::encodeName(dir.path() + u'/' + QLatin1String(pipe));
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        }
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"),
                            dir.path() + QStringLiteral("/photo/zero.jpg")));

        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QCOMPARE(*w.State.PhotoFiles, (QStringList{"bob.bmp", "x.jpg", "zero.jpg"}));
        QCOMPARE(SlotHints(w), (QStringList{"bob.bmp", kNoImage, kNoImage, kNoImage, kNoImage}));
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), Qt::red));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("bob"));
        // The package is missing: the about window keeps its built-in picture.
        QCOMPARE(program.windows().FrmAbout->ImgAbout->artworkName(),
                 QStringLiteral("AboutPicture"));
        QVERIFY(w.State.BackgroundFile.isEmpty());
    }

    // Showing the window again (back from the tray) runs nothing a second time.
    void laterShowingsChangeNothing() {
        AppDirFixture dir;
        for (int n = 1; n <= 7; ++n)
            dir.writePicture(QStringLiteral("photo/p%1.bmp").arg(n), SolidPicture(20, 20, Qt::red));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        ClickControl(w.ImgBtMovDn);
        QCOMPARE(w.State.PageStart, 2);
        w.EdMembName->setText(QStringLiteral("carol"));
        // A photo added now is not seen until the next start.
        dir.writePicture(QStringLiteral("photo/p8.bmp"), SolidPicture(20, 20, Qt::red));

        w.hide();
        w.show();
        QCOMPARE(w.State.PageStart, 2);
        QCOMPARE(w.State.PhotoFiles->size(), 7);
        QCOMPARE(w.ImgScobox[0]->Hint(), QStringLiteral("p2.bmp"));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("carol"));
        QCOMPARE(program.platform.errors, QStringList());
    }

    // No album, no package, no folders: the window still opens, every list exists and the
    // first slot's click applies nothing.
    void emptyTreeOpensQuietly() {
        AppDirFixture dir;
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        QCOMPARE(program.platform.errors, QStringList());
        QVERIFY(!w.State.AppDir.isEmpty());
        for (const auto* list :
             {&w.State.PhotoFiles, &w.State.CategoryFiles[QStringLiteral("Headdress")],
              &w.State.CategoryFiles[QStringLiteral("HairStyle")],
              &w.State.CategoryFiles[QStringLiteral("Glasses")],
              &w.State.CategoryFiles[QStringLiteral("Eardrop")],
              &w.State.CategoryFiles[QStringLiteral("Necklace")],
              &w.State.CategoryFiles[QStringLiteral("Brooch")],
              &w.State.CategoryFiles[QStringLiteral("Necktie")],
              &w.State.CategoryFiles[QStringLiteral("Spare")], &w.State.BackgroundFiles}) {
            QVERIFY(list->has_value());
            QVERIFY((*list)->isEmpty());
        }
        QVERIFY(w.ImgPhoto->PictureEmpty());
        QCOMPARE(w.ImgPhoto->size(), QSize(489, 506));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("Mirel"));
        QCOMPARE(w.EdMembName->toolTip(), QStringLiteral("Mirel"));
        QCOMPARE(w.State.BrowseLayer, w.ImgPhoto);
        QCOMPARE(w.State.EditLayer, w.ImgPhoto);
        QVERIFY(w.ImgBackGrd->Picture().isNull());
        // The slots were never filled, and clicking them stays harmless.
        ClickControl(w.ImgScobox[0]);
        QVERIFY(w.ImgPhoto->PictureEmpty());
        // Without a package the about window keeps its built-in picture.
        QCOMPARE(program.windows().FrmAbout->ImgAbout->artworkName(),
                 QStringLiteral("AboutPicture"));
    }

    void packageAboutPictureReplacesTheBuiltInOne() {
        AppDirFixture dir;
        AppDirFixture::Package package = AppDirFixture::CategoryPackage(QStringLiteral("HS"), 1);
        package.bitmaps.append({QStringLiteral("ABOUT"), SolidPicture(40, 30, Qt::green)});
        QVERIFY(dir.writePackage(package));
        StartedProgram program(dir.path());
        const QImage about = program.windows().FrmAbout->ImgAbout->Picture();
        QCOMPARE(about.size(), QSize(40, 30));
        QVERIFY(AllPixelsNear(about, Qt::green));
    }

    // .jpeg files are listed after the .jpg ones (each mask sorted on its own), in the album and
    // in the item folders, and their pictures fill the strip's slots.
    void jpegFilesAreListedAfterTheJpgOnes() {
        AppDirFixture dir;
        for (const char* name : {"photo/c.jpeg", "photo/b.jpg", "photo/A.JPEG", "photo/z.bmp"})
            dir.writePicture(QString::fromLatin1(name), SolidPicture(64, 64, Qt::blue));
        dir.writePicture(QStringLiteral("pic/Spare/ring.jpeg"), SolidPicture(40, 40, Qt::green));
        dir.writePicture(QStringLiteral("pic/Spare/pin.jpg"), SolidPicture(40, 40, Qt::green));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QCOMPARE(program.platform.errors, QStringList());
        QCOMPARE(*w.State.PhotoFiles, (QStringList{"z.bmp", "b.jpg", "a.jpeg", "c.jpeg"}));
        QCOMPARE(*w.State.CategoryFiles[QStringLiteral("Spare")],
                 (QStringList{"pin.jpg", "ring.jpeg"}));
        QCOMPARE(SlotHints(w), (QStringList{"z.bmp", "b.jpg", "a.jpeg", "c.jpeg", kNoImage}));
        QVERIFY(AllPixelsNear(w.SlotItemImage[3]->Picture(), Qt::blue, 8));
        // Applying a .jpeg photo names the customer without the extension.
        ClickControl(w.ImgScobox[3]);
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), Qt::blue, 8));
        QCOMPARE(w.EdMembName->toolTip(), QStringLiteral("c.jpeg"));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("c"));
        QVERIFY(!w.ImgRename->Visible());
    }

    // Item folders list .png items after the other names and show them on white, and a click
    // puts the item with its transparency on a transparent layer; the album lists no .png.
    void pngItemsAreListedLastInItemFolders() {
        AppDirFixture dir;
        QImage ring(40, 40, QImage::Format_ARGB32);
        ring.fill(qRgba(0, 0, 0, 0));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                ring.setPixel(x, y, qRgba(0, 0, 255, 255));
        dir.writePicture(QStringLiteral("photo/z.bmp"), SolidPicture(64, 64, Qt::blue));
        dir.writeFile(QStringLiteral("photo/a.png"), QByteArray());
        QDir().mkpath(dir.path() + QStringLiteral("/pic/Spare"));
        QVERIFY(ring.save(dir.path() + QStringLiteral("/pic/Spare/Ring.PNG"), "PNG"));
        dir.writePicture(QStringLiteral("pic/Spare/pin.jpeg"), SolidPicture(40, 40, Qt::green));
        dir.writePicture(QStringLiteral("pic/Spare/tie.bmp"), SolidPicture(40, 40, Qt::green));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QCOMPARE(program.platform.errors, QStringList());
        QCOMPARE(*w.State.PhotoFiles, (QStringList{"z.bmp"}));
        QCOMPARE(*w.State.CategoryFiles[QStringLiteral("Spare")],
                 (QStringList{"tie.bmp", "pin.jpeg", "ring.png"}));
        w.CategoryClick(CategoryByPrefix("SP"));
        QCOMPARE(SlotHints(w),
                 (QStringList{"tie.bmp", "pin.jpeg", "ring.png", kNoImage, kNoImage}));
        const QImage slot = w.ImgScobox[2]->Picture();
        QCOMPARE(slot.format(), QImage::Format_RGB32);
        QVERIFY(AllPixelsNear(slot.copy(0, 0, 40, 20), Qt::blue, 0));
        QVERIFY(AllPixelsNear(slot.copy(0, 20, 40, 20), Qt::white, 0));
        const QImage item = w.SlotItemImage[2]->Picture();
        QCOMPARE(item.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(item.pixel(0, 0), qRgb(0, 0, 255));
        QCOMPARE(item.pixel(0, 39), 0u);
        ClickControl(w.ImgScobox[2]);
        const CompositionLayer& spare = w.layerOf(CategoryByPrefix("SP"))->data();
        QVERIFY(spare.transparent);
        QCOMPARE(spare.chosen, item);
    }

    // The member name follows the first album entry even when its picture cannot be read; a
    // name holding both extensions loses only the first ".bmp".
    void memberNameFromTheFirstEntry_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("onStage");
        QTest::newRow("bmp") << "anna.bmp" << false << "anna" << true;
        QTest::newRow("double extension") << "a.bmp.jpg" << false << "a.jpg" << true;
        QTest::newRow("jpeg") << "anna.jpeg" << false << "anna" << true;
        QTest::newRow("damaged first photo") << "bob.bmp" << true << "bob" << false;
    }
    void memberNameFromTheFirstEntry() {
        QFETCH(QString, file);
        QFETCH(bool, damaged);
        QFETCH(QString, text);
        QFETCH(bool, onStage);
        AppDirFixture dir;
        if (damaged)
            dir.writeFile(QStringLiteral("photo/") + file, QByteArray("BM not a bitmap"));
        else
            dir.writePicture(QStringLiteral("photo/") + file, SolidPicture(30, 40, Qt::darkRed));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QCOMPARE(program.platform.errors, QStringList());
        QCOMPARE(w.EdMembName->toolTip(), file);
        QCOMPARE(w.EdMembName->text(), text);
        QCOMPARE(!w.ImgPhoto->PictureEmpty(), onStage);
    }

    // Backgrounds but no settings folder: the write fails and is reported once the sequence has
    // finished; everything after step 11 still happened.
    void unwritableSettingsAreReportedAndStartUpCompletes() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("pic/BackGround/a.bmp"), SolidPicture(10, 10, Qt::yellow));
        dir.writePicture(QStringLiteral("pic/BackGround/b.bmp"), SolidPicture(10, 10, Qt::cyan));
        dir.writePicture(QStringLiteral("photo/bob.bmp"), SolidPicture(100, 100, Qt::red));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        QCOMPARE(program.platform.errors.size(), 1);
        QVERIFY2(program.platform.errors[0].startsWith(QStringLiteral("Unable to write to ")),
                 qPrintable(program.platform.errors[0]));
        QVERIFY(program.platform.errors[0].contains(QStringLiteral("config.ini")));
        // Tiled and named, but the index did not move.
        QVERIFY(AllPixelsNear(w.ImgBackGrd->Picture(), Qt::yellow));
        QCOMPARE(w.State.BackgroundFile, QStringLiteral("a.bmp"));
        QCOMPARE(w.State.BackgroundIndex, 0);
        // Steps 12 to 16.
        for (const auto& item : w.SlotItemImage)
            QVERIFY(item != nullptr);
        QCOMPARE(w.State.EditLayer, w.ImgPhoto);
        QCOMPARE(w.State.BrowseLayer, w.ImgPhoto);
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), Qt::red));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("bob"));
        QVERIFY(!QDir(dir.path() + QStringLiteral("/sys")).exists());
    }

    // Layers are moved by hand, so a drag never shows a drag-and-drop pointer.
    void layerDragKeepsTheArrow() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/bob.bmp"), SolidPicture(100, 100, Qt::red));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        const QPoint at = StagePointOf(w.ImgPhoto, QPoint(10, 10));
        QTest::mousePress(w.ScoBxShow, Qt::LeftButton, {}, at);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QCOMPARE(w.ScoBxShow->cursor().shape(), Qt::ArrowCursor);
        QTest::mouseRelease(w.ScoBxShow, Qt::LeftButton, {}, at);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
