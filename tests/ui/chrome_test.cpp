/*
 * Drives the main window with synthetic mouse events and checks the dragging band, the look and
 * commands of its buttons, hiding to the tray, the exit paths and the links. Each test function,
 * and each data row, gets new windows on a fake platform, which stands in for the tray, the
 * pointer position and the opening of addresses and records what the window asks of it. Tests send
 * a press, move and release to a control, then compare positions, hint flags and the fake's
 * records. Expected window positions start from the place that init() sets.
 */
#include "forms/TImage.h"
#include "support/UiTestSupport.h"
#include "ui/FrmAbout.h"
#include "ui/FrmTavix.h"
#include "ui/Settings.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

using namespace tavix;

namespace {

// The control that receives a press at a window-relative point (the window itself where no
// control lies there), with the point in its coordinates.
std::pair<QWidget*, QPoint> ReceiverAt(TFrmTavix& w, QPoint windowPos) {
    QWidget* target = w.childAt(windowPos);
    if (target == nullptr)
        target = &w;
    // Mouse events need coordinates local to their receiver. When the window itself is the
    // receiver, the mapping returns the point unchanged.
    return {target, target->mapFrom(&w, windowPos)};
}

// Sends a move with no button held, straight to the target. sendEvent() returns after delivery, so
// callers can check the effect on the next line.
void SendMouseMove(QWidget* target, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

} // namespace

class ChromeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowsOnFakePlatform> setup_;
    // Both pointers are borrowed from setup_ and are valid only between init() and cleanup().
    FakePlatform* fake_ = nullptr;
    TFrmTavix* w_ = nullptr;

private Q_SLOTS:
    // Qt Test runs this before every data row too, so handlers, positions and layer state changed
    // by one row do not reach the next.
    void init() {
        setup_ = std::make_unique<test::WindowsOnFakePlatform>();
        fake_ = &setup_->fake;
        w_ = setup_->windows.FrmTavix.get();
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
        // The move comes after the window is exposed, so that placement at first showing does not
        // override it. Several tests compare with (120, 40) literally.
        w_->move(120, 40);
    }

    void cleanup() {
        setup_.reset();
        fake_ = nullptr;
    }

    // The rows sit on both sides of each edge: x 51 to 799 and y 2 to 29 belong to the band, while
    // x 50, x 800, y 1 and y 30 are the first points outside.
    void bandDragsWindowOnlyInsideItsBounds_data() {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<bool>("moves");
        QTest::newRow("left top corner") << QPoint(51, 2) << true;
        QTest::newRow("right bottom corner") << QPoint(799, 29) << true;
        QTest::newRow("over the title text") << QPoint(80, 15) << true;
        QTest::newRow("left of the band") << QPoint(50, 2) << false;
        QTest::newRow("above the band") << QPoint(51, 1) << false;
        QTest::newRow("right of the band") << QPoint(800, 10) << false;
        QTest::newRow("below the band") << QPoint(100, 30) << false;
    }

    void bandDragsWindowOnlyInsideItsBounds() {
        QFETCH(QPoint, press);
        QFETCH(bool, moves);
        // The pure geometry test takes window coordinates, so it is checked with the unmapped
        // point before any event is sent.
        QCOMPARE(TFrmTavix::InDraggingBand(press), moves);

        int controlPresses = 0;
        // TImage has no meta-object of its own, so qobject_cast cannot tell it from a label.
        for (QWidget* child : w_->findChildren<QWidget*>()) {
            auto* control = dynamic_cast<TImage*>(child);
            if (control == nullptr)
                continue;
            // The old handler is kept and called, so controls outside the band still behave as
            // usual while being counted. The wrapper refers to a local counter, so these controls
            // must get no press after this function returns.
            auto previous = control->OnMouseDown;
            control->OnMouseDown = [&controlPresses, previous](Qt::MouseButton b, QPoint p) {
                ++controlPresses;
                if (previous)
                    previous(b, p);
            };
        }
        const QPoint start = w_->pos();
        auto [target, local] = ReceiverAt(*w_, press);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mouseMove(target, local + QPoint(30, 20));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, local + QPoint(30, 20));

        // Both the move and the release carry (30, 20), but the offset counts once: from (120, 40)
        // the window ends at (150, 60).
        QCOMPARE(w_->pos(), moves ? start + QPoint(30, 20) : start);
        // Controls lying in the band never hear of the press; elsewhere they do as before.
        if (moves)
            QCOMPARE(controlPresses, 0);
        else
            QCOMPARE(controlPresses, target == w_ ? 0 : 1);

        // Once released, moving the pointer no longer drags.
        QTest::mouseMove(target, local + QPoint(60, 60));
        QCOMPARE(w_->pos(), moves ? start + QPoint(30, 20) : start);
    }

    void controlsInTheBandGetNoMouseEvents() {
        // The title band and the title text lie in the band; the tray button does not.
        int bandEvents = 0;
        w_->ImgTopHLine->OnMouseDown = [&](Qt::MouseButton, QPoint) { ++bandEvents; };
        w_->ImgTopHLine->OnMouseUp = [&](Qt::MouseButton, QPoint) { ++bandEvents; };
        w_->ImgTopHLine->OnMouseMove = [&](QPoint) { ++bandEvents; };
        // The right button is used here to show that the band holds back presses of that button as
        // well, not just the left one that drags.
        QTest::mouseClick(w_->ImgTopHLine, Qt::RightButton, Qt::NoModifier, QPoint(400, 15));
        SendMouseMove(w_->ImgTopHLine, QPoint(410, 16));
        QCOMPARE(bandEvents, 0);
        // The picture reaches below the band. This move at y 31 arrives, which proves that the
        // handlers work and that the zero above came from the band.
        SendMouseMove(w_->ImgTopHLine, QPoint(410, 31));
        QCOMPARE(bandEvents, 1);

        QTest::mouseClick(w_->LabLogo, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QVERIFY(w_->isVisible());

        // The tray button at x 839 keeps its events.
        QTest::mouseClick(w_->ImgSysCls, Qt::LeftButton);
        QVERIFY(fake_->trayIsShown);
    }

    void releaseElsewhereShowsPressedLookAndRunsNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Qt::MouseButton>("mouseButton");
        // These are object names, resolved with findChild() in the test. The tray button is not
        // among them because a press does not shift it; trayButtonNeverMoves() covers it.
        for (const char* name : {"ImgBtHairStyle", "ImgBtGlas", "ImgBtPagUp", "ImgBtNarrowL",
                                 "ImgBtZoomIn", "ImgAbout", "ImgBtF", "ImgBtS", "ImgBtB"})
            QTest::newRow(name) << QString::fromLatin1(name) << Qt::LeftButton;
        QTest::newRow("ImgBtHairStyle, right button")
            << QStringLiteral("ImgBtHairStyle") << Qt::RightButton;
    }

    void releaseElsewhereShowsPressedLookAndRunsNothing() {
        QFETCH(QString, button);
        QFETCH(Qt::MouseButton, mouseButton);
        auto* b = dynamic_cast<TImage*>(w_->findChild<QWidget*>(button));
        QVERIFY(b != nullptr);
        const QPoint designed = b->pos();
        const QString hint = b->Hint();
        int clicks = 0;
        auto command = b->OnClick;
        // The real command still runs inside the counter, so the complete clicks further down
        // exercise the button's actual work as well.
        b->OnClick = [&clicks, command] {
            ++clicks;
            if (command)
                command();
        };
        const StageLayer* browseBefore = w_->State.BrowseLayer;

        // A press moves the button by (1, 1) and turns its hint off. The release at x -30 lies
        // left of the button, so it must undo both without running the command.
        QTest::mousePress(b, mouseButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(b->pos(), designed + QPoint(1, 1));
        QVERIFY(!b->ShowHint());
        QTest::mouseRelease(b, mouseButton, Qt::NoModifier, QPoint(-30, 10));
        QCOMPARE(b->pos(), designed);
        QVERIFY(b->ShowHint());
        QCOMPARE(b->Hint(), hint);
        QCOMPARE(clicks, 0);
        // The browse layer and the about window are what some of these buttons would change, so
        // they show that no command ran by another route than OnClick.
        QCOMPARE(w_->State.BrowseLayer, browseBefore);
        QVERIFY(!w_->FrmAbout->isVisible());

        // Any number of complete clicks leave it where it was designed.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(b, mouseButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(b->pos(), designed);
        QVERIFY(b->ShowHint());
        // The right button gives the pressed look but runs no command, so three complete clicks
        // count 3 for the left button and 0 for the right.
        QCOMPARE(clicks, mouseButton == Qt::LeftButton ? 3 : 0);
    }

    // --- a press that began on a control keeps its release, also over the dragging band ---

    void toolButtonReleasedOverTheBandIsLifted_data() {
        QTest::addColumn<QString>("button");
        for (const char* name : {"ImgBtZoomIn", "ImgBtOver", "ImgBtTurn"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void toolButtonReleasedOverTheBandIsLifted() {
        QFETCH(QString, button);
        auto* b = dynamic_cast<TImage*>(w_->findChild<QWidget*>(button));
        QVERIFY(b != nullptr);
        const QPoint designed = b->pos();
        int clicks = 0;
        // The command is replaced, not wrapped: only the count matters here.
        b->OnClick = [&clicks] { ++clicks; };
        // Just above the button: inside the band.
        const QPoint above(10, -10);
        // Checks the precondition: if the layout changed and this point left the band, the test
        // would no longer cover a release over it.
        QVERIFY(TFrmTavix::InDraggingBand(b->mapTo(w_, above)));

        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(b->pos(), designed + QPoint(1, 1));
        QTest::mouseMove(b, above);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, above);
        QCOMPARE(b->pos(), designed);
        QVERIFY(b->ShowHint());
        QCOMPARE(clicks, 0);
        // The window is still where init() put it, so entering the band with a button already held
        // does not start a window drag.
        QCOMPARE(w_->pos(), QPoint(120, 40));
    }

    // Unlike the buttons that need the release inside them, the tray button hides the window even
    // when the pointer has left it.
    void trayButtonSlidOntoTheBandStillHides() {
        const QPoint overBand = w_->ImgSysCls->mapFrom(w_, QPoint(700, 15));
        QTest::mousePress(w_->ImgSysCls, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseMove(w_->ImgSysCls, overBand);
        QTest::mouseRelease(w_->ImgSysCls, Qt::LeftButton, Qt::NoModifier, overBand);
        QVERIFY(!w_->isVisible());
        QVERIFY(fake_->trayIsShown);
    }

    void layerDragEndingOverTheBandKeepsItsMove() {
        const StageLayer* layer = w_->layerOf(CategoryByPrefix("HS"));
        // The layer must be visible and be the edit layer for the drag below to act on it.
        test::SetVisible(*w_, layer, true);
        w_->State.EditLayer = layer;
        const QPoint start = layer->pos();
        QWidget* stage = w_->ScoBxShow;
        const QPoint overBand = stage->mapFrom(w_, QPoint(300, 15));
        QVERIFY(TFrmTavix::InDraggingBand(stage->mapTo(w_, overBand)));
        // The layer's shift follows the pointer position reported by the platform, not the event
        // positions: (500, 500) to (520, 470) gives (20, -30).
        fake_->cursor = QPoint(500, 500);
        // The stage receives the press, not the layer, so the layer's point (5, 5) is converted to
        // stage coordinates.
        QTest::mousePress(stage, Qt::LeftButton, Qt::NoModifier, test::StagePointOf(layer, {5, 5}));
        QTest::mouseMove(stage, overBand);
        fake_->cursor = QPoint(520, 470);
        QTest::mouseRelease(stage, Qt::LeftButton, Qt::NoModifier, overBand);
        QCOMPARE(layer->pos(), start + QPoint(20, -30));
        QCOMPARE(w_->pos(), QPoint(120, 40));

        // The band still drags the window from its own presses afterwards.
        auto [target, local] = ReceiverAt(*w_, QPoint(300, 15));
        // A fresh press in the band shows that the layer drag left no state behind: the window
        // goes from (120, 40) to (130, 45) and the layer stays.
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mouseMove(target, local + QPoint(10, 5));
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, local + QPoint(10, 5));
        QCOMPARE(w_->pos(), QPoint(130, 45));
        QCOMPARE(layer->pos(), start + QPoint(20, -30));
    }

    void releaseOfAButtonThatIsNotDownLeavesItAlone() {
        for (TImage* b : {w_->ImgBtF, w_->ImgSysCls, w_->ImgBtClose, w_->ImgBtChgBg}) {
            const QPoint designed = b->pos();
            const bool showHint = b->ShowHint();
            // Releasing shifts a button back by (1, 1), so without a record of being down an
            // unmatched release would push it up and left of its designed place.
            w_->ReleaseButton(b);
            QCOMPARE(b->pos(), designed);
            QCOMPARE(b->ShowHint(), showHint);
        }
        // A second release after one press lifts it only once.
        const QPoint designed = w_->ImgBtS->pos();
        w_->PressButton(w_->ImgBtS);
        w_->ReleaseButton(w_->ImgBtS);
        w_->ReleaseButton(w_->ImgBtS);
        QCOMPARE(w_->ImgBtS->pos(), designed);
        // A second press while down presses only once.
        w_->PressButton(w_->ImgBtS);
        w_->PressButton(w_->ImgBtS);
        QCOMPARE(w_->ImgBtS->pos(), designed + QPoint(1, 1));
        w_->ReleaseButton(w_->ImgBtS);
        QCOMPARE(w_->ImgBtS->pos(), designed);
    }

    void trayButtonNeverMoves() {
        const QPoint designed(839, 6);
        QCOMPARE(w_->ImgSysCls->pos(), designed);
        // Repeated uses would reveal a drift of one pixel per use that a single round could miss.
        for (int use = 0; use < 3; ++use) {
            QTest::mousePress(w_->ImgSysCls, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QCOMPARE(w_->ImgSysCls->pos(), designed);
            QTest::mouseRelease(w_->ImgSysCls, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
            QCOMPARE(w_->ImgSysCls->pos(), designed);
            QVERIFY(!w_->ImgSysCls->ShowHint());
            QVERIFY(!w_->isVisible());
            // Restores the window, so the next round starts from a visible button.
            w_->PopMini1Click();
            QVERIFY(w_->isVisible());
        }
    }

    void hidingToTrayAndRestoring() {
        fake_->cursor = QPoint(300, 200);
        QTest::mouseClick(w_->ImgSysCls, Qt::LeftButton);
        QVERIFY(!w_->isVisible());
        QVERIFY(fake_->trayIsShown);
        QCOMPARE(fake_->trayTip, QStringLiteral("Tavix v2.16\r\n") + settings::ProductSlogan());
        QCOMPARE(fake_->trayMenu, w_->PopMeuMin);
        QVERIFY(!fake_->trayIcon.isNull());
        QStringList items;
        for (QAction* a : w_->PopMeuMin->actions())
            items << a->text();
        // The list comparison fixes the order as well as the texts: restore, about, exit.
        QCOMPARE(items, (QStringList{QStringLiteral("还原"), QStringLiteral("关于"),
                                     QStringLiteral("退出")}));

        // A right click opens the menu at the pointer; it changes nothing else.
        QVERIFY(fake_->trayClick);
        fake_->trayClick(Platform::TrayClick::Right);
        QVERIFY(w_->PopMeuMin->isVisible());
        QCOMPARE(w_->PopMeuMin->pos(), fake_->cursor);
        QVERIFY(!w_->isVisible());
        // Closes the popup so that it is not still open during the clicks that follow.
        w_->PopMeuMin->hide();

        // A left click restores the window and removes the icon.
        fake_->trayClick(Platform::TrayClick::Left);
        QVERIFY(w_->isVisible());
        QVERIFY(!fake_->trayIsShown);

        // So does "还原" after hiding by another mouse button.
        QTest::mouseClick(w_->ImgSysCls, Qt::RightButton);
        QVERIFY(!w_->isVisible());
        w_->PopMini1->trigger();
        QVERIFY(w_->isVisible());
        QVERIFY(!fake_->trayIsShown);
    }

    void withoutTrayHidingMinimisesInstead() {
        fake_->trayIsAvailable = false;
        QTest::mouseClick(w_->ImgSysCls, Qt::LeftButton);
        QVERIFY(!fake_->trayIsShown);
        // With no tray icon a hidden window would offer no way back, so it is minimised. Qt does
        // not count a minimised window as hidden, hence the isHidden() check.
        QVERIFY(w_->windowState().testFlag(Qt::WindowMinimized));
        QVERIFY(!w_->isHidden());
    }

    void aboutFromTrayWhileHidden() {
        QTest::mouseClick(w_->ImgSysCls, Qt::LeftButton);
        QVERIFY(!w_->isVisible());
        // The about window must open on its own, without bringing the hidden main window back.
        w_->PopMini3->trigger();
        QVERIFY(w_->FrmAbout->isVisible());
        QVERIFY(!w_->isVisible());
    }

    void exitFromTrayMenuAndFromButton() {
        QTest::mouseClick(w_->ImgSysCls, Qt::LeftButton);
        // The about window is opened first so that the exit has a second window to close, besides
        // removing the tray icon.
        w_->PopMini3->trigger();
        w_->PopMini2->trigger();
        QVERIFY(!w_->isVisible());
        QVERIFY(!fake_->trayIsShown);
        QVERIFY(!w_->FrmAbout->isVisible());

        // Exit leaves the window object alive, so it can be shown again to try the close button.
        w_->show();
        QTest::mouseClick(w_->ImgBtClose, Qt::LeftButton);
        QVERIFY(!w_->isVisible());
    }

    void linksOpenTheirAddressesWithHandCursors() {
        QTest::mouseClick(w_->ImgURL, Qt::LeftButton);
        QCOMPARE(fake_->openedUrls.size(), 1);
        const QUrl forum = fake_->openedUrls.constFirst();
        QCOMPARE(forum.toString(), settings::ForumUrl());
        // Path and query are also compared with literals, so a wrong value in the settings cannot
        // pass by matching itself.
        QCOMPARE(forum.path(), QStringLiteral("/bbs/Forums.asp"));
        QCOMPARE(forum.query(), QStringLiteral("ForumID=3"));
        QVERIFY(forum.host().endsWith(QStringLiteral("example.com")));

        w_->ImgAD->setVisibleFlag(true);
        QTest::mouseClick(w_->ImgAD, Qt::LeftButton);
        QCOMPARE(fake_->openedUrls.size(), 2);
        QCOMPARE(fake_->openedUrls.at(1).toString(), settings::WebSiteUrl());

        for (TImage* link : {w_->ImgURL, w_->ImgAD, w_->ImgBtSelLayer2}) {
            // WA_SetCursor tells a widget's own cursor from one inherited from its parent. It is
            // unset until the first move, even after the clicks above.
            QVERIFY(!link->testAttribute(Qt::WA_SetCursor));
            SendMouseMove(link, QPoint(5, 5));
            QVERIFY2(link->testAttribute(Qt::WA_SetCursor), qPrintable(link->objectName()));
            QVERIFY(link->cursor().shape() != Qt::ArrowCursor);
        }
        QCOMPARE(w_->ImgAD->Hint(), settings::AdHint());
        QVERIFY(w_->ImgAD->Hint().contains(QStringLiteral("\r\n")));
    }
};

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(ChromeTest)
#include "chrome_test.moc"
