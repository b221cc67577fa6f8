#pragma once

#include "forms/TImage.h"
#include "support/FakePlatform.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"

#include <QImage>
#include <memory>

namespace tavix::test {

// A main window ready for the edit tools without the start-up sequence: a fake platform (the
// pointer's screen position is `fake.cursor`), the glasses' backup created, and the edit layer
// chosen directly.
class EditFixture {
public:
    EditFixture();
    ~EditFixture();
    EditFixture(const EditFixture&) = delete;
    EditFixture& operator=(const EditFixture&) = delete;

    FakePlatform fake;
    std::unique_ptr<ScopedPlatform> platformGuard;
    std::unique_ptr<TFrmTavix> window;
    TFrmTavix& w() { return *window; }

    // Gives the glasses a picture and its backup, then marks them blended with a different
    // picture on the layer, as the eye button leaves them.
    void blendGlasses();
};

// A white picture with a few coloured pixels, lopsided so a mirror or a turn shows.
QImage MarkedPicture(int width, int height);

// The pointer's screen position for a point in a control's own coordinates.
QPoint ScreenPointOf(const QWidget* control, QPoint local);

} // namespace tavix::test
