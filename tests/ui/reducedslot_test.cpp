// Album photos larger than the strip needs are kept reduced in their slots; a click puts the full
// photo on the stage, and still puts the slot's own picture there when the file has gone since.

#include "catalog/PageLoaders.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "ui/FrmTavix.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

using namespace tavix;
using namespace tavix::test;

class ReducedSlotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clickAppliesTheFullPhoto() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/big.jpg"), SolidPicture(1600, 1200, Qt::blue));
        dir.writePicture(QStringLiteral("photo/wide.jpg"), SolidPicture(2000, 1000, Qt::green));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        // The folder's own order decides which photo heads the page.
        const QStringList hints = SlotHints(w);
        const qsizetype bigAt = hints.indexOf("big.jpg");
        const qsizetype wideAt = hints.indexOf("wide.jpg");
        QVERIFY(bigAt >= 0 && wideAt >= 0);
        TImage* big = w.ImgScobox.at(static_cast<std::size_t>(bigAt));
        TImage* wide = w.ImgScobox.at(static_cast<std::size_t>(wideAt));

        // Start-up applied slot 1 in full; the slots themselves hold less.
        QCOMPARE(w.ImgPhoto->Picture().size(),
                 hints[0] == "big.jpg" ? QSize(1600, 1200) : QSize(2000, 1000));
        QVERIFY(big->Picture().width() < 1600);
        QVERIFY(wide->Picture().width() < 2000);

        QTest::mouseClick(wide, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w.ImgPhoto->Picture().size(), QSize(2000, 1000));
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), Qt::green, 4));
        QCOMPARE(w.ImgPhoto->size(), QSize(489, 245));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("wide"));

        QTest::mouseClick(big, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w.ImgPhoto->Picture().size(), QSize(1600, 1200));
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), Qt::blue, 4));

        // The file is deleted behind the program's back: the reduced picture, same proportions.
        QVERIFY(QFile::remove(dir.path() + QStringLiteral("/photo/big.jpg")));
        QTest::mouseClick(wide, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(big, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w.ImgPhoto->Picture(), big->Picture());
        QCOMPARE(w.ImgPhoto->size(), QSize(489, 367));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("big"));
    }

    // Renaming the photo keeps its slot decoding the full picture from the renamed file.
    void renamedPhotoStillAppliesInFull() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/big.jpg"), SolidPicture(1600, 1200, Qt::blue));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QCOMPARE(w.EdMembName->toolTip(), QStringLiteral("big.jpg"));
        w.EdMembName->setText(QStringLiteral("Big"));
        QTest::mouseClick(w.ImgRename, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/photo/Big.jpg")));
        QCOMPARE(QFileInfo(w.SlotItemImage[0]->sourceFile()).fileName(), QStringLiteral("Big.jpg"));
        SetLayer(w, w.ImgPhoto, QImage());
        QTest::mouseClick(w.ImgScobox[0], Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(w.ImgPhoto->Picture().size(), QSize(1600, 1200));
    }

    // A package page after an album page: no slot goes on standing for an album file.
    void packagePageForgetsTheFiles() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/big.jpg"), SolidPicture(1600, 1200, Qt::blue));
        QVERIFY(dir.writePackage(AppDirFixture::CategoryPackage(QStringLiteral("HS"), 6)));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QVERIFY(!w.SlotItemImage[0]->sourceFile().isEmpty());
        QTest::mouseClick(w.buttonOf(CategoryByPrefix("HS")), Qt::LeftButton, {}, QPoint(5, 5));
        for (int i = 1; i <= kSlotCount; ++i)
            QVERIFY(w.SlotItemImage.at(i - 1)->sourceFile().isEmpty());
    }
};

QTEST_MAIN(ReducedSlotTest)
#include "reducedslot_test.moc"
