#pragma once

#include "forms/FakePlatform.h"
#include "ui/FrmTavix.h"
#include "ui/TavixWindows.h"

#include <QString>

namespace tavix::test {

// Presses and releases the left button over a control, as a user's click.
void ClickControl(QWidget* control, QPoint pos = QPoint(-1, -1));

} // namespace tavix::test
