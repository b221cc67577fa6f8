// The sheet of looks (PDF and print) and the camera, through the platform seam.
#include "doc/LookFile.h"
#include "forms/TImage.h"
#include "imaging/Jpeg.h"
#include "support/AppDirFixture.h"
#include "support/SaveAlbumSupport.h"
#include "support/UiTestSupport.h"
#include "ui/EditHistory.h"
#include "ui/FrmCamera.h"
#include "ui/FrmCompare.h"
#include "ui/Sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tavix;
using namespace tavix::test;

namespace {

const QRgb kGreen = qRgb(40, 170, 60);
const QRgb kRed = qRgb(210, 30, 30);
const QRgb kBlue = qRgb(30, 40, 200);
const QRgb kGrey = qRgb(128, 128, 128);

// Runs one of the PDF tools on `pdf`; the tool's standard output.
QByteArray RunTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

QString PdfText(const QString& pdf) {
    return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
}

// The page rendered at `dpi`.
QImage PdfPage(const QString& pdf, int dpi) {
    QTemporaryDir out;
    const QString prefix = out.filePath(QStringLiteral("page"));
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"),
             QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

QString WriteTemp(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    WriteBytes(path, bytes);
    return path;
}

// The pixel of a rendered page at a point given in millimetres.
QRgb PageAt(const QImage& page, QPointF mm, int dpi) {
    return page.pixel(static_cast<int>(mm.x() / 25.4 * dpi), static_cast<int>(mm.y() / 25.4 * dpi));
}

// A shop's program: a green album photo, hair, glasses and ear drops in the package, a
// necklace folder whose picture takes the package's first page over.
struct SheetFixture {
    SheetFixture() {
        AppDirFixture::Package package;
        for (const char* id : {"HS1", "HS2", "GL1", "ED1", "NL1"}) {
            package.bitmaps.append({QString::fromLatin1(id), SolidPicture(45, 55, kBlue)});
            package.bitmaps.append(
                {QString::fromLatin1(id) + QStringLiteral("_1"), SolidPicture(60, 40, kRed)});
        }
        package.bitmaps.append({QStringLiteral("logo"), SolidPicture(80, 30, kBlue)});
        package.goodsinfo = QStringLiteral("HS1=波浪长发|第二行\r\nHS2=短发\r\nGL1=金丝眼镜\r\n"
                                           "ED1=珍珠耳坠\r\nNL1=不该出现的项链\r\n");
        ok = dir.writePackage(package);
        dir.writePicture(QStringLiteral("photo/anna.jpg"), SolidPicture(300, 300, kGreen));
        dir.writePicture(QStringLiteral("pic/Necklace/rose.bmp"), SolidPicture(50, 50, kBlue));
        dir.makeFolder(QStringLiteral("Vorsel"));
        program = std::make_unique<StartedProgram>(dir.path());
    }
    TFrmTavix& w() const { return program->w(); }
    FakePlatform& fake() const { return program->platform; }
    void apply(TImage* categoryButton) const {
        ClickControl(categoryButton);
        ClickControl(w().ImgScobox[0]);
    }
    QStringList saved() const {
        return QDir(dir.path() + QStringLiteral("/Vorsel"))
            .entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    AppDirFixture dir;
    bool ok = false;
    std::unique_ptr<StartedProgram> program;
};

// The composition box and a point in it for a composite of `compositeSize`: where the
// composite's pixel `at` lands on the page.
QPointF CompositionPoint(QSize compositeSize, QPointF at, const QRectF& box) {
    const QRectF placed = FitInBox(compositeSize, box);
    return {placed.x() + at.x() * placed.width() / compositeSize.width(),
            placed.y() + at.y() * placed.height() / compositeSize.height()};
}

class CounterTest : public QObject {
    Q_OBJECT

private slots:
    // The PDF lists every visible item with its number, kind and description (line breaks
    // kept), a folder item by its file name, leaves hidden items out, and shows the composition
    // at its place beside the bare photo on an A4 page.
    void sheetAsPdf() {
        SheetFixture f;
        QVERIFY(f.ok);
        TFrmTavix& w = f.w();
        f.apply(w.buttonOf(CategoryByPrefix("HS")));
        f.apply(w.buttonOf(CategoryByPrefix("GL")));
        f.apply(w.buttonOf(CategoryByPrefix("ED")));
        f.apply(w.buttonOf(CategoryByPrefix("NL"))); // the folder's rose.bmp, not the package's NL1
        QCOMPARE(w.layerOf(CategoryByPrefix("NL"))->data().itemKey,
                 QStringLiteral("NL1_1")); // the stale hint
        w.MItemCategoryClick(CategoryByPrefix("ED"));
        ClickControl(w.ImgBtEye); // hides both ear drops
        QVERIFY(!w.layerOf(CategoryByPrefix("ED"))->Visible());
        MoveLayer(w, w.layerOf(CategoryByPrefix("HS")),
                  QPoint(w.ImgPhoto->Left() + 100, w.ImgPhoto->Top() + 100));
        w.EdMembName->setText(QStringLiteral("王小明"));

        f.fake().sheetOutput = Platform::SheetOutput::Pdf;
        ClickControl(w.ImgBtPrintSheet);
        QCOMPARE(f.saved(), QStringList{QStringLiteral("Vorsel_1.pdf")});
        QCOMPARE(f.fake().questions.size(), 1);
        const QString pdf = f.dir.path() + QStringLiteral("/Vorsel/Vorsel_1.pdf");

        const QString text = PdfText(pdf);
        for (const char* expected :
             {"HS1", "波浪长发", "第二行", "GL1", "金丝眼镜", "rose.bmp", "王小明", "发型", "项链"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        for (const char* absent : {"ED1", "珍珠耳坠", "NL1", "不该出现"})
            QVERIFY2(!text.contains(QString::fromUtf8(absent)), absent);
        const QStringList lines = text.split(u'\n');
        const auto lineOf = [&lines](const QString& needle) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].contains(needle))
                    return i;
            return qsizetype(-1);
        };
        QVERIFY(lineOf(QStringLiteral("第二行")) > lineOf(QStringLiteral("波浪长发")));

        QVERIFY(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains("(A4)"));
        constexpr int dpi = 100;
        const QImage page = PdfPage(pdf, dpi);
        // A4 at 100 dpi: 826.8 x 1169.3 pixels, rounded up.
        QCOMPARE(page.size(), QSize(827, 1170));
        // The hair (red, 60 x 40 on screen) lies 100 pixels right and below the photo's corner:
        // at twice that in the composite; the bare photo beside it is green there.
        const QSize composite = w.ImgPhoto->size() * 2;
        const QPointF hair = CompositionPoint(composite, {260, 240}, sheet::kCompositionBox);
        const QPointF photo = CompositionPoint(composite, {260, 240}, sheet::kPhotoBox);
        const QPointF plain = CompositionPoint(composite, {600, 600}, sheet::kCompositionBox);
        QVERIFY(Near(PageAt(page, hair, dpi), kRed, 40));
        QVERIFY(Near(PageAt(page, photo, dpi), kGreen, 40));
        QVERIFY(Near(PageAt(page, plain, dpi), kGreen, 40));
    }

    // Printing draws the same sheet on the printer the dialog gave (one with margins) and writes
    // no file. The ear drops, shown as a pair, are one item.
    void sheetPrinted() {
        SheetFixture f;
        QVERIFY(f.ok);
        TFrmTavix& w = f.w();
        f.apply(w.buttonOf(CategoryByPrefix("HS")));
        f.apply(w.buttonOf(CategoryByPrefix("ED")));
        QVERIFY(w.twinOf(CategoryByPrefix("ED"))->Visible() &&
                !w.twinOf(CategoryByPrefix("ED"))->PictureEmpty());
        MoveLayer(w, w.layerOf(CategoryByPrefix("HS")),
                  QPoint(w.ImgPhoto->Left() + 100, w.ImgPhoto->Top() + 100));
        f.fake().sheetOutput = Platform::SheetOutput::Print;
        ClickControl(w.ImgBtPrintSheet);
        QVERIFY(f.saved().isEmpty());
        QVERIFY(!f.fake().printedPdf.isEmpty());
        QTemporaryDir tmp;
        const QString pdf = WriteTemp(tmp, f.fake().printedPdf);
        const QString text = PdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("波浪长发")));
        QCOMPARE(text.count(QStringLiteral("珍珠耳坠")), 1);
        QCOMPARE(text.count(QStringLiteral("ED1")), 1);
        const QImage page = PdfPage(pdf, 100);
        const QPointF hair =
            CompositionPoint(w.ImgPhoto->size() * 2, {260, 240}, sheet::kCompositionBox);
        QVERIFY(Near(PageAt(page, hair, 100), kRed, 40));
    }

    // The save gate and the choice: nothing is asked while the photo misses the stage point
    // (300, 300); cancelling writes nothing; PDFs have their own series beside the saves.
    void sheetGateAndSeries() {
        SheetFixture f;
        QVERIFY(f.ok);
        TFrmTavix& w = f.w();
        WriteBytes(f.dir.path() + QStringLiteral("/Vorsel/Vorsel_1.jpg"), "x");
        WriteBytes(f.dir.path() + QStringLiteral("/Vorsel/VORSEL_1.PDF"), "x");

        f.fake().sheetOutput = Platform::SheetOutput::Pdf;
        MoveLayer(w, w.ImgPhoto, QPoint(301, w.ImgPhoto->Top()));
        ClickControl(w.ImgBtPrintSheet);
        QCOMPARE(f.fake().sheetChoiceCount, 0);
        MoveLayer(w, w.ImgPhoto,
                  QPoint(300 - w.ImgPhoto->Width(), w.ImgPhoto->Top())); // right edge on 300
        SetVisible(w, w.ImgPhoto, false);
        ClickControl(w.ImgBtPrintSheet);
        QCOMPARE(f.fake().sheetChoiceCount, 0);
        SetVisible(w, w.ImgPhoto, true);

        f.fake().sheetOutput = Platform::SheetOutput::Cancel;
        ClickControl(w.ImgBtPrintSheet);
        QCOMPARE(f.fake().sheetChoiceCount, 1);
        f.fake().sheetOutput = Platform::SheetOutput::Pdf;
        f.fake().answerYes = true;
        ClickControl(w.ImgBtPrintSheet);
        ClickControl(w.ImgBtPrintSheet);
        QCOMPARE(f.saved(),
                 (QStringList{"VORSEL_1.PDF", "Vorsel_1.jpg", "Vorsel_2.pdf", "Vorsel_3.pdf"}));
        QCOMPARE(f.fake().openedUrls.size(), 2);
        QCOMPARE(f.fake().openedUrls.last().toLocalFile(),
                 f.dir.path() + QStringLiteral("/Vorsel/Vorsel_3.pdf"));
    }

    // An undo puts back where the layer's item came from with the item itself, so the sheet
    // never names an item the stage no longer shows.
    void sheetFollowsUndo() {
        SheetFixture f;
        QVERIFY(f.ok);
        TFrmTavix& w = f.w();
        ClickControl(w.buttonOf(CategoryByPrefix("HS")));
        ClickControl(w.ImgScobox[0]); // HS1
        ClickControl(w.ImgScobox[1]); // HS2 over it
        const auto numbers = [&w] {
            QStringList list;
            for (const SheetItem& item : w.CollectSheet().items)
                list.append(item.number);
            return list;
        };
        QCOMPARE(numbers(), QStringList{QStringLiteral("HS2")});
        w.History->undo();
        QCOMPARE(numbers(), QStringList{QStringLiteral("HS1")});
        w.History->redo();
        QCOMPARE(numbers(), QStringList{QStringLiteral("HS2")});
        w.History->undo();
        w.History->undo();
        QVERIFY(numbers().isEmpty());
    }

    // The shop's contact text comes from the settings file, "|" breaking its lines.
    void sheetContactFromSettings() {
        SheetFixture f;
        QVERIFY(f.ok);
        f.dir.writeFile(QStringLiteral("sys/config.ini"),
                        QStringLiteral("[sys]\r\ncontact=金饰小店|电话 123\r\n").toUtf8());
        const SheetContent c = f.w().CollectSheet();
        QCOMPARE(c.contact, QStringLiteral("金饰小店\n电话 123"));
        QCOMPARE(c.logo.size(), QSize(80, 30)); // the package's logo picture
        QVERIFY(c.items.isEmpty());
    }

    // Kept looks: two kept, compared, one brought back (one undo step), both on the sheet; a
    // fifth asks which to replace; a rename keeps them, another customer's photo empties the
    // tray.
    void keptLooksCompareAndPrint() {
        SheetFixture f;
        QVERIFY(f.ok);
        TFrmTavix& w = f.w();
        const StageLayer* hair = w.layerOf(CategoryByPrefix("HS"));
        const StageLayer* glasses = w.layerOf(CategoryByPrefix("GL"));
        f.apply(w.buttonOf(CategoryByPrefix("HS")));
        MoveLayer(w, hair, {w.ImgPhoto->Left() + 100, w.ImgPhoto->Top() + 100});
        QTest::keyClick(&w, Qt::Key_K, Qt::ControlModifier);
        f.apply(w.buttonOf(CategoryByPrefix("GL")));
        MoveLayer(w, hair, {w.ImgPhoto->Left() + 20, w.ImgPhoto->Top() + 30});
        ClickControl(w.ImgBtKeepLook);
        QCOMPARE(w.Tray.size(), 2);
        QCOMPARE(w.Tray.at(0).items.size(), 1);
        QCOMPARE(w.Tray.at(1).items.size(), 2);

        QTest::keyClick(&w, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(w.FrmCompare != nullptr && w.FrmCompare->isVisible());
        QCOMPARE(w.FrmCompare->View->count(), 2);
        const int steps = w.History->count();
        QTest::mouseClick(w.FrmCompare->View, Qt::LeftButton, {},
                          w.FrmCompare->View->pictureRect(0).center());
        QCOMPARE(hair->pos(), QPoint(w.ImgPhoto->Left() + 100, w.ImgPhoto->Top() + 100));
        QVERIFY(glasses->PictureEmpty() || !glasses->Visible());
        QCOMPARE(w.History->count(), steps + 1);
        w.ImgBtUndoClick();
        QCOMPARE(hair->pos(), QPoint(w.ImgPhoto->Left() + 20, w.ImgPhoto->Top() + 30));
        QVERIFY(!glasses->PictureEmpty() && glasses->Visible());

        f.fake().sheetOutput = Platform::SheetOutput::Pdf;
        ClickControl(w.ImgBtPrintSheet);
        QCOMPARE(f.saved(), QStringList{QStringLiteral("Vorsel_1.pdf")});
        const QString text = PdfText(f.dir.path() + QStringLiteral("/Vorsel/Vorsel_1.pdf"));
        for (const char* expected : {"造型 1", "造型 2", "金丝眼镜"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(text.count(QStringLiteral("波浪长发")), 2);
        QVERIFY(!text.contains(QStringLiteral("原始相片")));

        // Full: the fifth asks, Cancel keeps the four, a choice replaces that one.
        ClickControl(w.ImgBtKeepLook);
        ClickControl(w.ImgBtKeepLook);
        QCOMPARE(w.Tray.size(), 4);
        QVERIFY(f.fake().choices.isEmpty());
        const QImage second = w.Tray.at(1).picture;
        f.fake().chosen = -1;
        ClickControl(w.ImgBtKeepLook);
        QCOMPARE(f.fake().choices.size(), 1);
        QCOMPARE(f.fake().choices.front().size(), 4);
        QCOMPARE(w.Tray.size(), 4);
        QCOMPARE(w.Tray.at(1).picture.cacheKey(), second.cacheKey());
        f.fake().chosen = 1;
        ClickControl(w.ImgBtKeepLook);
        QVERIFY(w.Tray.at(1).picture.cacheKey() != second.cacheKey());
        QTest::mouseClick(w.FrmCompare->View->dropButtons()[3], Qt::LeftButton);
        QCOMPARE(w.Tray.size(), 3);
        QCOMPARE(w.FrmCompare->View->count(), 3);

        // The same customer renamed keeps the tray and their saved looks; another customer's
        // photo empties the tray.
        f.fake().answerYes = false;
        ClickControl(w.ImgBtSavePhoto);
        const QString look = f.dir.path() + QStringLiteral("/Vorsel/Vorsel_1.look");
        QCOMPARE(ReadLookHeader(look).memberName, QStringLiteral("anna"));
        w.EdMembName->setText(QStringLiteral("anna2"));
        ClickControl(w.ImgRename);
        QCOMPARE(w.EdMembName->toolTip(), QStringLiteral("anna2.jpg"));
        QCOMPARE(w.Tray.size(), 3);
        QCOMPARE(ReadLookHeader(look).memberName, QStringLiteral("anna2"));
        f.dir.writePicture(QStringLiteral("photo/bob.jpg"), SolidPicture(300, 300, kBlue));
        w.State.PhotoFiles->append(QStringLiteral("bob.jpg"));
        w.EdMembName->setText(QStringLiteral("bob"));
        QCOMPARE(w.Tray.size(), 3); // typing alone changes nothing
        QTest::keyClick(w.EdMembName, Qt::Key_Return);
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), QColor(kBlue), 12)); // Bob's photo
        QVERIFY(w.Tray.empty());
        QVERIFY(w.FrmCompare->LabEmpty->isVisibleTo(w.FrmCompare));
    }

    // Two to four looks side by side, each picture in its box with its own items below it, in
    // place of the one composition, its photo and its list.
    void sheetOfLooks_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("two in a row") << 2;
        QTest::newRow("three in a grid") << 3;
        QTest::newRow("four in a grid") << 4;
    }
    void sheetOfLooks() {
        QFETCH(int, count);
        const QRgb colours[] = {kRed, kGreen, kBlue, kGrey};
        const char* names[] = {"波浪长发", "金丝眼镜", "珍珠项链", "红宝石胸针"};
        SheetContent c;
        c.member = QStringLiteral("王小明");
        c.date = QDate(2026, 12, 18);
        for (int i = 0; i < count; ++i) {
            SheetLook look;
            look.composition = SolidPicture(489 * 2, 506 * 2, QColor::fromRgb(colours[i]));
            look.items = {{QStringLiteral("HS%1").arg(i + 1), QStringLiteral("发型"),
                           QString::fromUtf8(names[i]) + QStringLiteral("\n第二行")}};
            c.looks.append(look);
        }
        QTemporaryDir tmp;
        const QString pdf = WriteTemp(tmp, SheetToPdf(c));
        const QString text = PdfText(pdf);
        for (int i = 0; i < count; ++i) {
            QVERIFY(text.contains(QStringLiteral("造型 %1").arg(i + 1)));
            QVERIFY(text.contains(QString::fromUtf8(names[i])));
            QVERIFY(text.contains(QStringLiteral("HS%1").arg(i + 1)));
        }
        QVERIFY(text.contains(QStringLiteral("王小明")));
        QVERIFY(!text.contains(QStringLiteral("原始相片")));
        QCOMPARE(text.count(QStringLiteral("第二行")), count);
        constexpr int dpi = 60;
        const QImage page = PdfPage(pdf, dpi);
        for (int i = 0; i < count; ++i) {
            const QRectF box = sheet::LookPictureBox(i, count);
            QVERIFY2(Near(PageAt(page, box.center(), dpi), colours[i], 40),
                     qPrintable(QString::number(i)));
            // Each look's items lie below its own picture, inside the page.
            const QRectF items = sheet::LookItemsBox(i, count);
            QVERIFY(items.top() > box.bottom() && items.bottom() <= 281.0 && items.height() > 20.0);
            for (int j = 0; j < count; ++j)
                QVERIFY(i == j || !sheet::LookPictureBox(j, count).intersects(items));
        }
    }
};

// A window with an album folder (a.jpg, b.bmp, c.jpg), a grey photo on the stage and the album in
// the strip; the camera is the fake's.
struct CameraFixture : AppFolderWindow {
    CameraFixture() {
        QDir(appDir()).mkdir(QStringLiteral("photo"));
        for (const char* name : {"a.jpg", "b.bmp", "c.jpg"})
            WritePictureFile(album() + QString::fromLatin1(name), SolidPicture(40, 30, kRed));
        w.State.PhotoFiles = QStringList{"b.bmp", "a.jpg", "c.jpg"};
        SetLayer(w, w.ImgPhoto, SolidPicture(489, 506, kGrey));
        w.State.BrowseLayer = w.ImgPhoto;
        w.State.PageStart = 1;
        w.EdMembName->setToolTip(QStringLiteral("a.jpg"));
        w.EdMembName->setText(QStringLiteral("a"));
        fake.nextCamera->deviceList = {{"cam0", QStringLiteral("Front camera")}};
        fake.nextCamera->frame = SolidPicture(640, 480, kBlue);
    }
    QString album() const { return appDir() + QStringLiteral("/photo/"); }
    QStringList files() const { return entries(QStringLiteral("photo")); }
    TFrmCamera& window() const { return *w.FrmCamera; }
    FakeCamera& camera() const { return *fake.camera; }
    void open() { ClickControl(w.ImgBtCamera); }
    QString message() const { return window().LabMessage->text(); }
    // Nothing written, the stage and the album list as they were.
    void verifyUnchanged() const {
        QCOMPARE(files(), (QStringList{"a.jpg", "b.bmp", "c.jpg"}));
        QCOMPARE(*w.State.PhotoFiles, (QStringList{"b.bmp", "a.jpg", "c.jpg"}));
        QCOMPARE(w.ImgPhoto->Picture().pixel(0, 0), kGrey);
        QCOMPARE(w.EdMembName->toolTip(), QStringLiteral("a.jpg"));
    }
};

class CameraTest : public QObject {
    Q_OBJECT

private slots:
    // Take, retake, take, keep: the photo is stored under the typed member name, joins the
    // album list among the JPEG names in order, shows on the stage and in the strip, and Enter
    // on its name finds it.
    void keptPictureBecomesAlbumPhoto() {
        CameraFixture f;
        f.w.EdMembName->setText(QStringLiteral(" Bob "));
        f.open();
        QVERIFY(f.window().isVisible());
        QCOMPARE(f.window().phase(), TFrmCamera::Phase::Live);
        QVERIFY(f.window().CbCamera->isHidden()); // one camera: no list
        QCOMPARE(f.camera().startedId, QByteArray("cam0"));
        QCOMPARE(f.window().View->picture().pixel(0, 0), kBlue);

        QTest::mouseClick(f.window().BtTake, Qt::LeftButton);
        QCOMPARE(f.window().phase(), TFrmCamera::Phase::Taken);
        QTest::mouseClick(f.window().BtRetake, Qt::LeftButton);
        QCOMPARE(f.window().phase(), TFrmCamera::Phase::Live);
        QVERIFY(f.files().size() == 3);
        QTest::mouseClick(f.window().BtTake, Qt::LeftButton);
        QTest::mouseClick(f.window().BtKeep, Qt::LeftButton);

        QVERIFY(!f.window().isVisible());
        QVERIFY(!f.camera().running);
        QCOMPARE(f.files(), (QStringList{"Bob.jpg", "a.jpg", "b.bmp", "c.jpg"}));
        QCOMPARE(*f.w.State.PhotoFiles, (QStringList{"b.bmp", "a.jpg", "Bob.jpg", "c.jpg"}));
        QCOMPARE(LoadJpegFile(f.album() + QStringLiteral("Bob.jpg")).size(), QSize(640, 480));
        QVERIFY(Near(f.w.ImgPhoto->Picture().pixel(10, 10), kBlue));
        QCOMPARE(f.w.ImgPhoto->size(), QSize(489, 367));
        QCOMPARE(f.w.EdMembName->toolTip(), QStringLiteral("Bob.jpg"));
        QCOMPARE(f.w.EdMembName->text(), QStringLiteral("Bob"));
        QCOMPARE(SlotHints(f.w), (QStringList{"b.bmp", "a.jpg", "Bob.jpg", "c.jpg", kNoImage}));

        SetLayer(f.w, f.w.ImgPhoto, SolidPicture(489, 506, kGrey));
        QTest::keyClick(f.w.EdMembName, Qt::Key_Return);
        QVERIFY(Near(f.w.ImgPhoto->Picture().pixel(10, 10), kBlue));
    }

    // Keeping a picture is one step: undo brings back the photo before it as it was (picture,
    // size, member name), the kept file stays in the album; redo shows it again.
    void keepingAPictureIsOneUndoStep() {
        CameraFixture f;
        SetPlace(f.w, f.w.ImgPhoto, QRect(10, 20, 489, 506));
        f.w.History->clear();
        const QImage before = f.w.ImgPhoto->Picture();
        f.open();
        QTest::mouseClick(f.window().BtTake, Qt::LeftButton);
        QTest::mouseClick(f.window().BtKeep, Qt::LeftButton);
        QCOMPARE(f.w.History->count(), 1);
        const QRect kept = f.w.ImgPhoto->geometry();
        QCOMPARE(kept.size(), QSize(489, 367));
        const QString name = f.w.EdMembName->toolTip(); // "a" is taken: customer_1.jpg
        QCOMPARE(name, QStringLiteral("customer_1.jpg"));

        QTest::keyClick(f.w.TrackSizeN, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.w.ImgPhoto->Picture(), before);
        QCOMPARE(f.w.ImgPhoto->geometry(), QRect(10, 20, 489, 506));
        QCOMPARE(f.w.EdMembName->toolTip(), QStringLiteral("a.jpg"));
        QCOMPARE(f.w.EdMembName->text(), QStringLiteral("a"));
        QVERIFY(f.files().contains(name));
        QVERIFY(f.w.State.PhotoFiles->contains(name));

        f.w.ImgBtRedoClick();
        QVERIFY(Near(f.w.ImgPhoto->Picture().pixel(10, 10), kBlue));
        QCOMPARE(f.w.ImgPhoto->geometry(), kept);
        QCOMPARE(f.w.EdMembName->toolTip(), name);
    }

    // A name that is taken (in any case, as JPEG or BMP) or empty gives the next customer_N.
    void takenNameGivesCustomerNumber() {
        CameraFixture f;
        WritePictureFile(f.album() + QStringLiteral("customer_1.JPG"), SolidPicture(4, 4, kRed));
        f.w.EdMembName->setText(QStringLiteral("B"));
        f.open();
        QTest::mouseClick(f.window().BtTake, Qt::LeftButton);
        QTest::mouseClick(f.window().BtKeep, Qt::LeftButton);
        QVERIFY(f.files().contains(QStringLiteral("customer_2.jpg")));
        QCOMPARE(f.w.EdMembName->text(), QStringLiteral("customer_2"));
        QVERIFY(f.w.State.PhotoFiles->contains(QStringLiteral("customer_2.jpg")));
    }

    // Every device problem is a message in the window: nothing written, the stage unchanged.
    void deviceProblems_data() {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("phase");
        QTest::newRow("no camera") << "none"
                                   << "没有找到摄像头。" << int(TFrmCamera::Phase::NoCamera);
        QTest::newRow("busy") << "busy"
                              << "摄像头无法打开，可能正被其他程序使用。"
                              << int(TFrmCamera::Phase::Failed);
        QTest::newRow("shot fails") << "capture"
                                    << "拍照失败，请重试。" << int(TFrmCamera::Phase::Live);
        QTest::newRow("shot never comes") << "silent"
                                          << "拍照失败，请重试。" << int(TFrmCamera::Phase::Live);
        QTest::newRow("unplugged while taking")
            << "unplug"
            << "摄像头已断开。" << int(TFrmCamera::Phase::Failed);
    }
    void deviceProblems() {
        QFETCH(QString, problem);
        QFETCH(QString, message);
        QFETCH(int, phase);
        CameraFixture f;
        FakeCamera& next = *f.fake.nextCamera;
        next.deviceList = problem == u"none" ? QList<CameraDevice>() : next.deviceList;
        next.failStart = problem == u"busy";
        next.failCapture = problem == u"capture";
        next.answerCapture = problem != u"silent" && problem != u"unplug";
        f.open();
        f.window().setDeviceTimeout(50);
        QTest::mouseClick(f.window().BtTake, Qt::LeftButton);
        if (problem == u"unplug")
            f.camera().unplug();
        QTRY_COMPARE(f.message(), message);
        QCOMPARE(int(f.window().phase()), phase);
        QVERIFY(!f.window().BtKeep->isEnabled());
        QCOMPARE(f.window().BtTake->isEnabled(), phase == int(TFrmCamera::Phase::Live));
        f.verifyUnchanged();
    }

    // A photo that cannot be written is reported in the window, which keeps the picture.
    void unwritableAlbum() {
        CameraFixture f;
        QVERIFY(QDir(f.album()).removeRecursively());
        f.open();
        QTest::mouseClick(f.window().BtTake, Qt::LeftButton);
        QTest::mouseClick(f.window().BtKeep, Qt::LeftButton);
        QVERIFY(f.window().isVisible());
        QVERIFY(f.message().startsWith(QStringLiteral("相片无法保存：")));
        QCOMPARE(f.window().phase(), TFrmCamera::Phase::Taken);
        QCOMPARE(f.w.ImgPhoto->Picture().pixel(0, 0), kGrey);
        QCOMPARE(*f.w.State.PhotoFiles, (QStringList{"b.bmp", "a.jpg", "c.jpg"}));
    }

    // Several cameras: a list, and choosing another one starts it.
    void chooseAmongCameras() {
        CameraFixture f;
        f.fake.nextCamera->deviceList.append({"cam1", QStringLiteral("USB camera")});
        f.open();
        QVERIFY(!f.window().CbCamera->isHidden());
        QCOMPARE(f.window().CbCamera->count(), 2);
        f.window().CbCamera->setCurrentIndex(1);
        emit f.window().CbCamera->activated(1);
        QCOMPARE(f.camera().startedId, QByteArray("cam1"));
        QCOMPARE(f.window().phase(), TFrmCamera::Phase::Live);
    }

    // The real back end on a machine without a camera: the window opens and says so.
    void realBackEndWithoutCamera() {
        TFrmCamera window(nullptr);
        window.OpenCamera();
        QVERIFY(window.isVisible());
        if (window.phase() != TFrmCamera::Phase::NoCamera)
            QSKIP("this machine has a camera");
        QCOMPARE(window.LabMessage->text(), QStringLiteral("没有找到摄像头。"));
        QVERIFY(!window.BtTake->isEnabled());
        window.close();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        CounterTest sheet;
        status |= QTest::qExec(&sheet, argc, argv);
    }
    {
        CameraTest camera;
        status |= QTest::qExec(&camera, argc, argv);
    }
    return status;
}

#include "counter_test.moc"
