/*
 * Drives the about window of the real form set on a fake platform and checks its texts, its
 * placing over the main window, its links and its picture. Each test gets freshly built windows
 * from init(), with the main window shown at a fixed corner, and reads effects either from the
 * widgets or from what the fake recorded, such as opened URLs. The placing is checked twice: as
 * pure arithmetic through FirstPlace, and through real openings, where only the first one computes
 * a place and later ones reuse it.
 */
#include "forms/TImage.h"
#include "support/UiTestSupport.h"
#include "ui/FrmAbout.h"
#include "ui/FrmTavix.h"
#include "ui/Settings.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTest>

using namespace tavix;

class AboutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowsOnFakePlatform> setup_;
    FakePlatform* fake_ = nullptr;
    TFrmTavix* w_ = nullptr;
    TFrmAbout* about_ = nullptr;

private Q_SLOTS:
    // Qt Test calls this before each test and each data row, so no test sees a place or picture
    // left by another.
    void init() {
        setup_ = std::make_unique<test::WindowsOnFakePlatform>();
        fake_ = &setup_->fake;
        w_ = setup_->windows.FrmTavix.get();
        about_ = setup_->windows.FrmAbout.get();
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
        // Moved after the window is exposed, to the corner used by the first row of
        // firstPlace_data; the opening tests rely on it for their expected 355, 213.
        w_->move(112, 9);
    }

    // Destroying the setup destroys the windows too, so w_ and about_ must not be used until
    // init() assigns them again.
    void cleanup() {
        setup_.reset();
        fake_ = nullptr;
    }

    void createdWithVersionAndContactText() {
        QVERIFY(!about_->isVisible());
        QCOMPARE(about_->size(), QSize(391, 303));
        QCOMPARE(about_->LabVer->text(), QStringLiteral("Tavix v2.16"));
        QCOMPARE(about_->LabVer->palette().color(QPalette::WindowText), QColor(100, 166, 185));
        QCOMPARE(about_->LabVer->font().pixelSize(), 21);
        QCOMPARE(about_->LabVer->pos(), QPoint(264, 10));
        // The label breaks its lines with a bare line feed while the setting uses CR LF, so both
        // are split and compared as lists.
        const QStringList lines = about_->LabAbout->text().split(QLatin1Char('\n'));
        QCOMPARE(lines, settings::ContactText().split(QStringLiteral("\r\n")));
        QCOMPARE(lines.size(), 4);
        // The labels grow from their designed corner to hold their text.
        QCOMPARE(about_->LabAbout->pos(), QPoint(12, 236));
        QVERIFY(about_->LabAbout->width() >= about_->LabAbout->sizeHint().width());
        QVERIFY(about_->LabAbout->height() >= about_->LabAbout->sizeHint().height());
    }

    void firstPlace_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QPoint>("place");
        // Half the spare room is added to the owner's corner: 112 + (877 - 391) / 2 = 355 and 9 +
        // (711 - 303) / 2 = 213. In the next two rows one sum is negative (-57 and -46) and
        // becomes 0, while the other coordinate is kept.
        QTest::newRow("main at 112, 9") << QRect(112, 9, 877, 711) << QPoint(355, 213);
        QTest::newRow("left off screen") << QRect(-300, 9, 877, 711) << QPoint(0, 213);
        QTest::newRow("above the screen") << QRect(5, -250, 877, 711) << QPoint(248, 0);
        // Here the halves are negative: 100 - 145 = -45 and 100 - 101 = -1, and both end at 0. The
        // next row starts further out, so 500 - 145 = 355 and 400 - 101 = 299 survive; rounding
        // down would give 354 and 298.
        QTest::newRow("smaller owner") << QRect(100, 100, 100, 100) << QPoint(0, 0);
        // Negative odd differences are halved toward zero.
        QTest::newRow("smaller owner, far") << QRect(500, 400, 100, 100) << QPoint(355, 299);
    }

    void firstPlace() {
        QFETCH(QRect, owner);
        QFETCH(QPoint, place);
        QCOMPARE(TFrmAbout::FirstPlace(owner, QSize(391, 303)), place);
    }

    void firstOpeningCentresOverMainAndLaterOnesKeepIt() {
        test::ClickControl(w_->ImgAbout);
        QVERIFY(about_->isVisible());
        QCOMPARE(about_->pos(), QPoint(355, 213));

        // Opening again while open changes nothing.
        w_->move(10, 10);
        // Calls the menu handler directly, a second way to open the same window besides clicking
        // the picture.
        w_->PopMini3Click();
        QVERIFY(about_->isVisible());
        QCOMPARE(about_->pos(), QPoint(355, 213));

        // Closed by its picture; opened again after the main window moved: the first place.
        test::ClickControl(about_->ImgAbout);
        QVERIFY(!about_->isVisible());
        // Far enough from the first corner that centring again would give a different place, so an
        // unchanged 355, 213 proves that the first one is kept.
        w_->move(300, 250);
        test::ClickControl(w_->ImgAbout);
        QVERIFY(about_->isVisible());
        QCOMPARE(about_->pos(), QPoint(355, 213));
    }

    void contactTextLinksToTheWebSiteAndStaysOpen() {
        w_->PopMini3Click();
        test::ClickControl(about_->LabAbout);
        QCOMPARE(fake_->openedUrls.size(), 1);
        QCOMPARE(fake_->openedUrls.constFirst().toString(), settings::WebSiteUrl());
        QVERIFY(about_->isVisible());

        // A press on the text released elsewhere opens nothing.
        QTest::mousePress(about_->LabAbout, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(about_->LabAbout, Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
        QCOMPARE(fake_->openedUrls.size(), 1);

        // The version does nothing.
        test::ClickControl(about_->LabVer);
        QVERIFY(about_->isVisible());
        QCOMPARE(fake_->openedUrls.size(), 1);

        // The cursor is set on the first mouse move over the text, so the attribute must still be
        // off here. The move is sent straight to the label and handled before sendEvent returns,
        // which keeps the result independent of the real pointer.
        QVERIFY(!about_->LabAbout->testAttribute(Qt::WA_SetCursor));
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5),
                         about_->LabAbout->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(about_->LabAbout, &move);
        QVERIFY(about_->LabAbout->testAttribute(Qt::WA_SetCursor));
        QVERIFY(about_->LabAbout->cursor().shape() != Qt::ArrowCursor);
    }

    void packagePictureReplacesTheBuiltInOne() {
        QImage picture(391, 305, QImage::Format_RGB32);
        picture.fill(qRgb(30, 90, 150));
        about_->ImgAbout->setPicture(picture);
        QVERIFY(about_->ImgAbout->artworkName().isEmpty());
        QCOMPARE(about_->ImgAbout->Picture().pixel(200, 200), qRgb(30, 90, 150));
        w_->PopMini3Click();
        // Pixel 200, 150 lies left of the version label (x from 264) and above the contact text (y
        // from 236), so the grab shows the picture itself there.
        const QImage shown = about_->grab().toImage();
        QCOMPARE(shown.pixel(200, 150), qRgb(30, 90, 150));
    }
};

QTEST_MAIN(AboutTest)
#include "about_test.moc"
