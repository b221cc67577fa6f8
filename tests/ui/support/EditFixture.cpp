/*
 * Sets up a main window over a fake platform for the edit tools and supplies lopsided pictures.
 */
#include "support/EditFixture.h"

#include <QTest>

namespace tavix::test {

EditFixture::EditFixture() {
    platformGuard = std::make_unique<ScopedPlatform>(fake);
    window = std::make_unique<TFrmTavix>();
    window->MakeGlassesBackup();
    window->State.EditLayer = window->layerOf(CategoryByPrefix("HS"));
}

EditFixture::~EditFixture() {
    // The window is destroyed first, so the fake platform stays in place while its destructor
    // runs.
    window.reset();
    platformGuard.reset();
}

void EditFixture::blendGlasses() {
    TFrmTavix& f = *window;
    SetGlassesBlended(f, MarkedPicture(40, 20), SolidPicture(40, 20, qRgb(90, 90, 90)));
}

QImage MarkedPicture(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(0xffffffffu);
    const int w = width - 1;
    const int h = height - 1;
    // At 40 x 20 the marks fall on (0,0), (9,6), (39,9) and (19,19), which no mirror or turn maps
    // onto themselves.
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(w / 4, h / 3, qRgb(0, 0, 255));
    img.setPixel(w, h / 2, qRgb(0, 160, 0));
    img.setPixel(w / 2, h, qRgb(20, 20, 20));
    return img;
}

QPoint ScreenPointOf(const QWidget* control, QPoint local) {
    return control->mapToGlobal(local);
}

} // namespace tavix::test
