#include "support/UiTestSupport.h"

#include <QTest>

namespace tavix::test {

void ClickControl(QWidget* control, QPoint pos) {
    if (pos == QPoint(-1, -1))
        pos = control->rect().center();
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, pos);
}

} // namespace tavix::test
