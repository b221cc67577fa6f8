#include "support/UiTestSupport.h"

#include <QTest>

namespace tavix::test {

void ClickControl(QWidget* control, QPoint pos) {
    if (pos == QPoint(-1, -1))
        pos = control->rect().center();
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, pos);
}

QImage SolidPicture(int width, int height, const QColor& colour) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

} // namespace tavix::test
