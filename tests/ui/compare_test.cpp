// Comparing looks: the tray's four places, the compare window's cells, and what a click, a key
// and a drop button ask of the main window.
#include "support/UiTestSupport.h"
#include "ui/CompareTray.h"
#include "ui/FrmCompare.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tavix;
using tavix::test::SolidPicture;

namespace {

const QColor kColours[] = {QColor(210, 30, 30), QColor(40, 170, 60), QColor(30, 40, 200),
                           QColor(230, 180, 40), QColor(120, 40, 160)};

KeptLook Look(int i) {
    KeptLook look;
    look.picture = SolidPicture(489 * 2, 506 * 2, kColours[i]);
    look.items = {{QStringLiteral("HS%1").arg(i + 1), QStringLiteral("发型"),
                   QStringLiteral("造型说明 %1").arg(i + 1)}};
    return look;
}

// Which looks a tray holds, by their item numbers.
QStringList Held(const CompareTray& tray) {
    QStringList held;
    for (const KeptLook& l : tray.looks())
        held << l.items.front().number;
    return held;
}

bool Near(QRgb a, QColor b) {
    return std::abs(qRed(a) - b.red()) <= 8 && std::abs(qGreen(a) - b.green()) <= 8 &&
           std::abs(qBlue(a) - b.blue()) <= 8;
}

} // namespace

class CompareTest : public QObject {
    Q_OBJECT

private slots:
    // Four places: a fifth is refused until it replaces one; drops close the gap.
    void trayHoldsFour() {
        CompareTray tray;
        for (int i = 0; i < 4; ++i)
            QVERIFY(tray.keep(Look(i)));
        QVERIFY(tray.full());
        QVERIFY(!tray.keep(Look(4)));
        QCOMPARE(Held(tray), QStringList({"HS1", "HS2", "HS3", "HS4"}));
        tray.replace(2, Look(4));
        QCOMPARE(Held(tray), QStringList({"HS1", "HS2", "HS5", "HS4"}));
        tray.drop(0);
        tray.drop(7);
        tray.replace(-1, Look(0));
        QCOMPARE(Held(tray), QStringList({"HS2", "HS5", "HS4"}));
        QVERIFY(tray.keep(Look(0)));
        QCOMPARE(Held(tray), QStringList({"HS2", "HS5", "HS4", "HS1"}));
        tray.clear();
        QVERIFY(tray.empty());
    }

    // One or two looks in a row, three or four in a 2 x 2 grid; cells apart and inside.
    void cells_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::newRow("one") << 1 << 1 << 1;
        QTest::newRow("two") << 2 << 2 << 1;
        QTest::newRow("three") << 3 << 2 << 2;
        QTest::newRow("four") << 4 << 2 << 2;
    }
    void cells() {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, rows);
        const QSize area(880, 660);
        const QList<QRect> cells = TCompareView::Cells(area, count);
        QCOMPARE(cells.size(), count);
        QSet<int> lefts, tops;
        for (int i = 0; i < count; ++i) {
            QVERIFY(QRect(QPoint(), area).contains(cells[i]));
            lefts << cells[i].left();
            tops << cells[i].top();
            for (int j = i + 1; j < count; ++j)
                QVERIFY(!cells[i].intersects(cells[j]));
            const QRect picture = TCompareView::PictureBox(cells[i]);
            const QRect items = TCompareView::ItemsBox(cells[i]);
            QVERIFY(cells[i].contains(picture) && cells[i].contains(items));
            QVERIFY(items.top() > picture.bottom() && items.height() >= 40);
            // Large enough to judge: in the window's first size, four looks each get at least
            // two fifths of the stage's photo height (506).
            QVERIFY(picture.height() >= 200 && picture.width() >= 200);
        }
        QCOMPARE(lefts.size(), columns);
        QCOMPARE(tops.size(), rows);
        QVERIFY(TCompareView::Cells(area, 0).isEmpty());
    }

    // Each look painted in its own cell; a click on a picture, a number key and a drop button
    // each name their look; an empty tray shows the note instead of the view.
    void windowShowsAndAnswers() {
        TFrmCompare window(nullptr);
        std::vector<KeptLook> looks;
        for (int i = 0; i < 3; ++i)
            looks.push_back(Look(i));
        window.setLooks(looks);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.View->isVisible() && !window.LabEmpty->isVisible());
        const QImage shot = window.View->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        for (int i = 0; i < 3; ++i) {
            const QPoint centre = window.View->pictureRect(i).center();
            QVERIFY2(Near(shot.pixel((centre * ratio)), kColours[i]),
                     qPrintable(QString::number(i)));
        }

        QList<int> chosen, dropped;
        window.OnChoose = [&](int i) { chosen << i; };
        window.OnDrop = [&](int i) { dropped << i; };
        QTest::mouseClick(window.View, Qt::LeftButton, {}, window.View->pictureRect(2).center());
        QTest::mouseClick(window.View, Qt::RightButton, {}, window.View->pictureRect(1).center());
        QTest::keyClick(&window, Qt::Key_2);
        QTest::keyClick(&window, Qt::Key_4); // no fourth look
        QCOMPARE(window.View->dropButtons().size(), 3);
        QTest::mouseClick(window.View->dropButtons()[0], Qt::LeftButton);
        QCOMPARE(chosen, QList<int>({2, 1}));
        QCOMPARE(dropped, QList<int>({0}));
        // The drop buttons sit in their cells, above nothing but their own look's caption line.
        for (int i = 0; i < 3; ++i)
            QVERIFY(TCompareView::Cells(window.View->size(), 3)[i].contains(
                window.View->dropButtons()[i]->geometry()));

        window.setLooks({});
        QVERIFY(!window.View->isVisible() && window.LabEmpty->isVisible());
        QVERIFY(window.View->dropButtons().isEmpty());
    }
};

QTEST_MAIN(CompareTest)
#include "compare_test.moc"
