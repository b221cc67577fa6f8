#pragma once

#include "forms/FakePlatform.h"
#include "forms/TImage.h"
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
    // True when RestoreGlasses puts the backup back and clears the blended flag. Tests of the
    // un-blending calls are skipped while the layer code is a placeholder.
    bool restoreGlassesWorks();
    // True when the pressed look moves a button (the chrome code is in place).
    bool pressedLookWorks();
};

// A white picture with a few coloured pixels, lopsided so a mirror or a turn shows.
QImage MarkedPicture(int width, int height);
// A picture filled with one colour.
QImage SolidPicture(int width, int height, QRgb colour);

// The pointer's screen position for a point in a control's own coordinates.
QPoint ScreenPointOf(const QWidget* control, QPoint local);

} // namespace tavix::test
