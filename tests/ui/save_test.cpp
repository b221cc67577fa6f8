/*
 * Checks saving a photo from the main window, mostly by clicking the save button and decoding the
 * JPEG that lands in the save folder. The save scale picks the path: 0 copies the stage as it is
 * seen, while 1 to 4 build a composite of the photo's area, enlarged that many times, with its own
 * layer order, shadows and logo. Around that, the tests cover file naming, the condition for
 * saving at all, the question and the opening afterwards, folders that cannot be written, the
 * preview button and the scale slider. Questions, errors and opened addresses are recorded by a
 * fake and read back from there.
 */
#include "forms/TImage.h"
#include "imaging/Jpeg.h"
#include "support/SaveAlbumSupport.h"
#include "support/UiTestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace tavix;
using namespace tavix::test;

namespace {

// Apart from white, which layers treat as see-through, these are plain test colours. Saved files
// are compared with Near, because JPEG does not keep colours exactly.
const QRgb kGreen = qRgb(40, 170, 60);
const QRgb kRed = qRgb(210, 30, 30);
const QRgb kBlue = qRgb(30, 40, 200);
const QRgb kNavy = qRgb(0, 0, 110);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);

// A window set up for saving: the save folder, a green photo at its designed place and size.
struct SaveFixture : AppFolderWindow {
    SaveFixture() {
        // The folder has to be made here, since saving does not create it: the test for unwritable
        // folders expects an error when it is missing.
        QDir(appDir()).mkdir(QStringLiteral("Vorsel"));
        SetLayer(w, w.ImgPhoto, SolidPicture(489, 506, kGreen));
        // The default for tests that do not choose a scale, giving pictures of 978 x 1012.
        w.State.SaveScale = 2;
    }
    // Ends in a slash, so file names can be appended directly.
    QString folder() const { return appDir() + QStringLiteral("/Vorsel/"); }
    QStringList saved() const { return entries(QStringLiteral("Vorsel")); }
    void save() { ClickControl(w.ImgBtSavePhoto); }
    QImage savedPicture(const QString& name) const { return LoadJpegFile(folder() + name); }
};

QRgb PixelAt(const QImage& img, int x, int y) {
    return img.pixel(x, y);
}

} // namespace

class SaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Scale 0 gives the size of the stage, 623 x 525. The others multiply the photo's 489 x 506,
    // so x3 is 1467 x 1518.
    void savedSizeForEveryScale_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QSize>("size");
        QTest::newRow("screen copy") << 0 << QSize(623, 525);
        QTest::newRow("x1") << 1 << QSize(489, 506);
        QTest::newRow("x2") << 2 << QSize(978, 1012);
        QTest::newRow("x3") << 3 << QSize(1467, 1518);
        QTest::newRow("x4") << 4 << QSize(1956, 2024);
    }
    void savedSizeForEveryScale() {
        QFETCH(int, scale);
        QFETCH(QSize, size);
        SaveFixture f;
        f.w.State.SaveScale = scale;
        f.save();
        // Checked first, so that a failed save shows its message instead of just a missing file.
        QCOMPARE(f.fake.errors, QStringList());
        QCOMPARE(f.saved(), (QStringList{"Vorsel_1.jpg", "Vorsel_1.look"}));
        QCOMPARE(f.savedPicture(QStringLiteral("Vorsel_1.jpg")).size(), size);
    }

    void nameSeriesIgnoresCaseAndLeadingZeros() {
        SaveFixture f;
        // The files hold only their own names as text, so the numbering can go by nothing but the
        // file names.
        for (const char* name : {"Vorsel_1.jpg", "VORSEL_3.JPG", "vorsel_01.jpg"})
            WriteBytes(f.folder() + QLatin1String(name), name);
        // 1 and 3 are taken, so the gap at 2 is filled instead of going on after the highest
        // number. The next save finds 3 taken by the upper-case name and uses 4.
        f.save();
        QCOMPARE(f.saved(), QStringList({"VORSEL_3.JPG", "Vorsel_1.jpg", "Vorsel_2.jpg",
                                         "Vorsel_2.look", "vorsel_01.jpg"}));
        QCOMPARE(f.savedPicture(QStringLiteral("Vorsel_2.jpg")).size(), QSize(978, 1012));
        f.save();
        QVERIFY(f.saved().contains(QStringLiteral("Vorsel_4.jpg")));
    }

    // The photo must be visible and cover stage point (300, 300), both edges included. With left
    // -189 the right edge is -189 + 489 = 300 and it saves; at -190 it is 299 and it does not.
    // Likewise the bottom: -206 + 506 = 300.
    void gateAtStagePoint300_data() {
        QTest::addColumn<QRect>("photo");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("saves");
        QTest::newRow("designed place") << QRect(88, 7, 489, 506) << true << true;
        QTest::newRow("right edge at 300") << QRect(-189, 7, 489, 506) << true << true;
        QTest::newRow("right edge at 299") << QRect(-190, 7, 489, 506) << true << false;
        QTest::newRow("left at 300") << QRect(300, 7, 489, 506) << true << true;
        QTest::newRow("left at 301") << QRect(301, 7, 489, 506) << true << false;
        QTest::newRow("bottom edge at 300") << QRect(88, -206, 489, 506) << true << true;
        QTest::newRow("bottom edge at 299") << QRect(88, -207, 489, 506) << true << false;
        QTest::newRow("top at 301") << QRect(88, 301, 489, 506) << true << false;
        QTest::newRow("photo hidden") << QRect(88, 7, 489, 506) << false << false;
    }
    void gateAtStagePoint300() {
        QFETCH(QRect, photo);
        QFETCH(bool, visible);
        QFETCH(bool, saves);
        for (int scale = 0; scale <= 4; ++scale) {
            // A new window and folder for each scale, so that files and questions are counted from
            // zero.
            SaveFixture f;
            SetPlace(f.w, f.w.ImgPhoto, photo);
            SetVisible(f.w, f.w.ImgPhoto, visible);
            f.w.State.SaveScale = scale;
            f.save();
            QCOMPARE(f.saved().size(), saves ? 2 : 0); // the photo and its look
            QCOMPARE(f.fake.questions.size(), saves ? 1 : 0);
            // When the condition is not met, the click is ignored silently: no file, no question
            // and no error.
            QCOMPARE(f.fake.errors, QStringList());
        }
    }

    void answerDecidesWhetherTheFileIsOpened() {
        SaveFixture f;
        // The answer concerns only the opening. The photo and its look are on disk either way.
        f.fake.answerYes = false;
        f.save();
        QCOMPARE(f.fake.questions, QStringList{QStringLiteral("相片保存成功，是否浏览？")});
        QVERIFY(f.fake.openedUrls.isEmpty());
        QCOMPARE(f.saved(), (QStringList{"Vorsel_1.jpg", "Vorsel_1.look"}));

        f.fake.answerYes = true;
        f.save();
        // Two saves but one opened address, so the first answer must not have opened anything
        // later on.
        QCOMPARE(f.fake.openedUrls.size(), 1);
        QCOMPARE(f.fake.openedUrls.first(),
                 QUrl::fromLocalFile(f.folder() + QStringLiteral("Vorsel_2.jpg")));
        QVERIFY(QFile::exists(f.fake.openedUrls.first().toLocalFile()));
    }

    void saveFolderIsFoundWithoutCase() {
        SaveFixture f;
        // File names are case-sensitive here, so a plain lookup of "Vorsel" would fail. The saved
        // files keep their usual spelling whatever the folder's case.
        QVERIFY(QDir(f.appDir()).rename(QStringLiteral("Vorsel"), QStringLiteral("VORSEL")));
        f.save();
        QCOMPARE(f.fake.errors, QStringList());
        QCOMPARE(f.entries(QStringLiteral("VORSEL")),
                 (QStringList{"Vorsel_1.jpg", "Vorsel_1.look"}));
    }

    // The headdress covers the hair in the composite; on the stage the hair covers it.
    void compositeOrderDiffersFromTheStage_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<QRgb>("overlap");
        QTest::newRow("screen copy: stage order") << 0 << kRed;
        QTest::newRow("composite x1: fixed order") << 1 << kBlue;
        QTest::newRow("composite x2: fixed order") << 2 << kBlue;
    }
    void compositeOrderDiffersFromTheStage() {
        QFETCH(int, scale);
        QFETCH(QRgb, overlap);
        SaveFixture f;
        // Hair: red with a white (transparent) border, so its bottom-left pixel is white.
        QImage hair = SolidPicture(100, 100, kWhite);
        hair.fill(kWhite);
        for (int y = 10; y < 90; ++y)
            for (int x = 10; x < 90; ++x)
                hair.setPixel(x, y, kRed);
        // Its red part covers stage x 198 to 277 and y 117 to 196.
        SetLayer(f.w, f.w.layerOf(CategoryByPrefix("HS")), hair, QRect(188, 107, 100, 100));
        QImage headdress = SolidPicture(60, 60, kWhite);
        for (int y = 10; y < 50; ++y)
            for (int x = 10; x < 50; ++x)
                headdress.setPixel(x, y, kBlue);
        // Its blue part covers stage x 238 to 277 and y 157 to 196, wholly inside the hair's red.
        // The composite starts at the photo's corner (88, 7), so stage point (258, 177) is read at
        // (170, 170) for x1 and at (340, 340) for x2.
        SetLayer(f.w, f.w.layerOf(CategoryByPrefix("HD")), headdress, QRect(228, 147, 60, 60));
        f.w.State.SaveScale = scale;
        f.save();
        const QImage out = f.savedPicture(QStringLiteral("Vorsel_1.jpg"));
        // Stage point (258, 177): inside both layers' coloured parts.
        const QPoint p =
            scale == 0 ? QPoint(258, 177) : QPoint((258 - 88) * scale, (177 - 7) * scale);
        QVERIFY2(Near(PixelAt(out, p.x(), p.y()), overlap),
                 qPrintable(QString::number(PixelAt(out, p.x(), p.y()), 16)));
        // The hair's white border lets the photo through.
        const QPoint border =
            scale == 0 ? QPoint(193, 112) : QPoint((193 - 88) * scale, (112 - 7) * scale);
        // Stage point (193, 112) is 5 pixels into the hair's border and outside the headdress, so
        // only the photo can show there.
        QVERIFY(Near(PixelAt(out, border.x(), border.y()), kGreen));
    }

    void hiddenNecklaceIsLeftOutAndHiddenLogoIsStamped() {
        SaveFixture f;
        SetLayer(f.w, f.w.layerOf(CategoryByPrefix("NL")), SolidPicture(40, 40, kBlack),
                 QRect(288, 307, 40, 40));
        SetVisible(f.w, f.w.layerOf(CategoryByPrefix("NL")), false);
        f.w.liveComposition().setLogo(SolidPicture(100, 30, kNavy));
        // The logo's layer stays hidden on the stage, yet the composite must carry the logo.
        QVERIFY(!f.w.ImgLogo->Visible());
        QCOMPARE(f.w.ImgLogo->size(), QSize(100, 30));
        f.w.State.SaveScale = 3;
        f.save();
        const QImage out = f.savedPicture(QStringLiteral("Vorsel_1.jpg"));
        QCOMPARE(out.size(), QSize(1467, 1518));
        // The necklace would lie at ((288 - 88) * 3, (307 - 7) * 3) = (600, 900).
        QVERIFY(Near(PixelAt(out, 660, 960), kGreen));
        // The logo at its own size: 15 from the left, its bottom 15 above the bottom.
        QVERIFY(Near(PixelAt(out, 65, 1518 - 15 - 15), kNavy));
        QVERIFY(Near(PixelAt(out, 20, 1518 - 15 - 27), kNavy));
        QVERIFY(Near(PixelAt(out, 110, 1518 - 15 - 3), kNavy));
        QVERIFY(Near(PixelAt(out, 65, 1518 - 15 - 40), kGreen));
        QVERIFY(Near(PixelAt(out, 130, 1518 - 15 - 15), kGreen));
        QVERIFY(Near(PixelAt(out, 65, 1518 - 6), kGreen));

        // The screen copy shows the stage as it is: no logo.
        f.w.State.SaveScale = 0;
        f.save();
        const QImage screen = f.savedPicture(QStringLiteral("Vorsel_2.jpg"));
        // Left of the photo, which starts at x 88. A logo placed by the same rule on the 525 high
        // stage would cover y 480 to 509 and so this point.
        QVERIFY(Near(PixelAt(screen, 40, 487), kWhite));
    }

    void whiteLayerPixelsNeverReachTheComposite() {
        SaveFixture f;
        // The left quarter becomes red, including the bottom-left pixel. White must drop out all
        // the same, so the see-through colour is white itself and not whatever the corner holds.
        QImage spare = SolidPicture(64, 64, kWhite);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 16; ++x)
                spare.setPixel(x, y, kRed);
        SetLayer(f.w, f.w.layerOf(CategoryByPrefix("SP")), spare, QRect(188, 107, 64, 64));
        f.w.State.SaveScale = 1;
        f.save();
        const QImage out = f.savedPicture(QStringLiteral("Vorsel_1.jpg"));
        // The layer's corner (188, 107) is (100, 100) in the composite. The first point falls in
        // the red columns, the second in the white part, where the photo shows.
        QVERIFY(Near(PixelAt(out, 100 + 8, 100 + 32), kRed));
        QVERIFY(Near(PixelAt(out, 100 + 40, 100 + 32), kGreen));
    }

    // The shadow under necklace and brooch only, checked on the picture before encoding.
    void shadowUnderNecklaceAndBroochOnly() {
        SaveFixture f;
        QImage jewel = SolidPicture(40, 40, kWhite);
        // One coloured pixel alone, so its shadow can be followed pixel by pixel without another
        // one overlapping it.
        jewel.setPixel(5, 5, kBlue);
        // Blends 90 parts of shade with 165 parts of photo out of 255, cut to whole numbers. With
        // shade 0, the photo's (40, 170, 60) becomes (25, 110, 38).
        const auto mix = [](int shade, int base) { return (shade * 90 + base * 165) / 255; };
        for (const StageLayer* layer :
             {f.w.layerOf(CategoryByPrefix("NL")), f.w.layerOf(CategoryByPrefix("BC")),
              f.w.layerOf(CategoryByPrefix("HS")), f.w.layerOf(CategoryByPrefix("SP"))}) {
            // Empties all four layers first, so that the shadow of the layer tested before cannot
            // reach this round's picture.
            for (const StageLayer* other :
                 {f.w.layerOf(CategoryByPrefix("NL")), f.w.layerOf(CategoryByPrefix("BC")),
                  f.w.layerOf(CategoryByPrefix("HS")), f.w.layerOf(CategoryByPrefix("SP"))})
                SetLayer(f.w, other, QImage());
            SetLayer(f.w, layer, jewel, QRect(188, 107, 40, 40));
            const QImage before = layer->Picture();
            // Taken straight from the composite, not from a file, because the exact comparisons
            // below would not survive JPEG encoding.
            const QImage c = f.w.SaveComposite(1);
            QCOMPARE(c.size(), QSize(489, 506));
            // 188 - 88 + 5 = 105 across and 107 - 7 + 5 = 105 down: the jewel pixel itself, which
            // its own shadow must not darken.
            QCOMPARE(QColor(c.pixel(105, 105)), QColor(kBlue));
            const bool shadowed = layer == f.w.layerOf(CategoryByPrefix("NL")) ||
                                  layer == f.w.layerOf(CategoryByPrefix("BC"));
            // The shadow runs 15 pixels diagonally down and to the right, its shade rising by 8
            // each step from 0 to 112. At the last step the photo's (40, 170, 60) becomes (65,
            // 149, 78). Hair and spare layer must leave the plain green.
            for (int k = 1; k <= 15; ++k) {
                const int s = 8 * (k - 1);
                const QRgb expected = shadowed ? qRgb(mix(s, qRed(kGreen)), mix(s, qGreen(kGreen)),
                                                      mix(s, qBlue(kGreen)))
                                               : kGreen;
                QCOMPARE(QColor(c.pixel(105 + k, 105 + k)), QColor(expected));
            }
            // The sixteenth step is already outside the shadow.
            QCOMPARE(QColor(c.pixel(121, 121)), QColor(kGreen));
            // The layer itself keeps its picture.
            QCOMPARE(layer->Picture(), before);
        }
    }

    void savingChangesNoLayer() {
        SaveFixture f;
        QImage jewel = SolidPicture(40, 40, kWhite);
        jewel.setPixel(5, 5, kBlue);
        SetLayer(f.w, f.w.layerOf(CategoryByPrefix("NL")), jewel);
        SetLayer(f.w, f.w.layerOf(CategoryByPrefix("GL")), SolidPicture(73, 22, kBlack));
        f.w.liveComposition().setLogo(SolidPicture(100, 30, kNavy));
        // Picture, place and visibility are noted for each stage layer in list order, and compared
        // by the same index after the saves.
        QList<QImage> pictures;
        QList<QRect> places;
        QList<bool> shown;
        for (const StageLayer* l : f.w.stageLayers()) {
            pictures << l->Picture();
            places << l->geometry();
            shown << l->Visible();
        }
        // All five scales run on the same window, so a change left behind by any of them is found
        // at the end.
        for (int scale = 0; scale <= 4; ++scale) {
            f.w.State.SaveScale = scale;
            f.save();
        }
        QCOMPARE(f.saved().size(), 10); // five photos, each with its look
        for (int i = 0; i < f.w.stageLayers().size(); ++i) {
            const StageLayer* l = f.w.stageLayers().at(i);
            QCOMPARE(l->Picture(), pictures.at(i));
            QCOMPARE(l->geometry(), places.at(i));
            QCOMPARE(l->Visible(), shown.at(i));
        }
    }

    void unwritableSaveFolderIsReported_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("a file where the folder should be") << "file";
        QTest::newRow("read-only folder") << "readonly";
    }
    void unwritableSaveFolderIsReported() {
        QFETCH(QString, kind);
        SaveFixture f;
        // Declared after the fixture, so it is destroyed before it, even when a check ends the
        // test early.
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (kind == QLatin1String("missing")) {
            QVERIFY(QDir(f.folder()).removeRecursively());
        } else if (kind == QLatin1String("file")) {
            // The folder has to go first, because a file of the same name cannot exist beside it.
            QVERIFY(QDir(f.folder()).removeRecursively());
            WriteBytes(f.appDir() + QStringLiteral("/Vorsel"), "not a folder");
        } else {
            readOnly = std::make_unique<ReadOnlyFolder>(f.folder());
            if (!readOnly->ok())
                QSKIP("the folder cannot be made read-only here (no permission bits for the "
                      "superuser and no immutable attribute on this file system)");
        }
        const QImage photoBefore = f.w.ImgPhoto->Picture();
        const QRect placeBefore = f.w.ImgPhoto->geometry();
        // One screen copy and one composite, so both ways of making the picture meet the folder
        // that cannot be written.
        for (int scale : {0, 2}) {
            f.w.State.SaveScale = scale;
            f.save();
        }
        // Released before the results are read, so the folder is looked at in its ordinary state.
        readOnly.reset();
        // Each of the two saves must report once, and neither may go on to the question or open
        // anything.
        QCOMPARE(f.fake.errors.size(), 2);
        QVERIFY(f.fake.errors.first().contains(QStringLiteral("Vorsel")));
        QVERIFY(f.fake.questions.isEmpty());
        QVERIFY(f.fake.openedUrls.isEmpty());
        // Saving must not create the missing folder, replace the file in its place, or leave
        // anything else in the program's folder.
        QCOMPARE(QDir(f.appDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 kind == QLatin1String("missing") ? QStringList() : QStringList{"Vorsel"});
        // No partly written photo and no look without its photo may be left behind.
        if (kind == QLatin1String("readonly"))
            QCOMPARE(f.saved(), QStringList());
        QCOMPARE(f.w.ImgPhoto->Picture(), photoBefore);
        QCOMPARE(f.w.ImgPhoto->geometry(), placeBefore);
    }

    void previewOpensTheNewestSavedPhoto() {
        SaveFixture f;
        // With nothing saved yet, the click must do nothing.
        ClickControl(f.w.ImgBtPreview);
        QVERIFY(f.fake.openedUrls.isEmpty());

        const QDateTime now = QDateTime::currentDateTime();
        // Ages are in seconds relative to now. Number 2 is the most recent although 3 is the
        // highest number, so the choice must go by modification time and not by name.
        const QList<QPair<QString, int>> files = {
            {"Vorsel_1.jpg", -300}, {"Vorsel_2.jpg", -10}, {"Vorsel_3.jpg", -200}};
        for (const auto& [name, age] : files) {
            WriteBytes(f.folder() + name, "x");
            QFile file(f.folder() + name);
            // setFileTime needs an open file, and ReadWrite opens it without emptying it.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addSecs(age), QFileDevice::FileModificationTime));
        }
        // Written last and never back-dated, this is the newest file in the folder, so it would
        // win if other types were considered.
        WriteBytes(f.folder() + "newer.png", "x"); // not a match
        ClickControl(f.w.ImgBtPreview);
        QCOMPARE(f.fake.openedUrls.size(), 1);
        QCOMPARE(f.fake.openedUrls.first(), QUrl::fromLocalFile(f.folder() + "Vorsel_2.jpg"));
    }

    void trackBarSetsScaleAndHint() {
        SaveFixture f;
        // The slider runs opposite to the scale: position 0 is x4, and 4 is scale 0, the copy of
        // the stage. QSlider reports only a change of value, so 2 comes last, where it surely
        // differs from the 4 before it.
        const QList<QPair<int, QString>> cases = {
            {0, "x4"}, {1, "x3"}, {3, "x1"}, {4, "局部"}, {2, "x2"}};
        for (const auto& [position, hint] : cases) {
            f.w.TrackSizeN->setValue(position);
            QCOMPARE(f.w.State.SaveScale, 4 - position);
            QCOMPARE(f.w.TrackSizeN->toolTip(), hint);
        }
    }
};

QTEST_MAIN(SaveTest)
#include "save_test.moc"
