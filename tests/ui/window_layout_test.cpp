/*
 * Builds the main window without showing it and pins its size of 877 x 711, its frameless flag and
 * its title, needing no package.
 */
#include "forms/TImage.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"

#include <QTest>

using namespace tavix;

class WindowLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mainWindowHasFixedBorderlessSize() {
        TFrmTavix w;
        QCOMPARE(w.size(), QSize(877, 711));
        QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(w.windowTitle(), QStringLiteral("Tavix"));
    }
};

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
