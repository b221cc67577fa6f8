#pragma once

#include "support/FakePlatform.h"
#include "support/TestPictures.h"
#include "ui/FrmTavix.h"
#include "ui/TavixWindows.h"

#include <QColor>
#include <QImage>
#include <QString>

namespace tavix::test {

// Presses and releases the left button over a control, as a user's click.
void ClickControl(QWidget* control, QPoint pos = QPoint(-1, -1));

// The program's four windows on a fake platform, torn down in the reverse order.
struct WindowsOnFakePlatform {
    FakePlatform fake;
    ScopedPlatform scoped{fake};
    TavixWindows windows;
};

} // namespace tavix::test
