#pragma once

#include "support/FakePlatform.h"
#include "support/TestPictures.h"
#include "ui/FrmTavix.h"
#include "ui/TavixWindows.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

namespace tavix::test {

// Presses and releases the left button over a control, as a user's click.
void ClickControl(QWidget* control, QPoint pos = QPoint(-1, -1));
// The same on the stage over a point of a layer (in the layer's own coordinates, its centre by
// default).
void ClickLayer(TFrmTavix& w, const StageLayer* layer, QPoint pos = QPoint(-1, -1));
// The stage point of a point in a layer's own coordinates.
QPoint StagePointOf(const StageLayer* layer, QPoint local);

// A stage layer set up as a test needs it, through the window's composition, which the layer
// widgets follow: a picture (and place), a place, visibility, or any state of the layer.
void SetLayer(TFrmTavix& w, const StageLayer* layer, const QImage& picture);
void SetLayer(TFrmTavix& w, const StageLayer* layer, const QImage& picture, const QRect& place);
void SetPlace(TFrmTavix& w, const StageLayer* layer, const QRect& place);
void MoveLayer(TFrmTavix& w, const StageLayer* layer, QPoint topLeft);
void SetVisible(TFrmTavix& w, const StageLayer* layer, bool visible);
void ChangeLayer(TFrmTavix& w, const StageLayer* layer,
                 const std::function<void(CompositionLayer&)>& change);
// The glasses as the eye button leaves them blended: `shown` on the layer, `unblended` kept for
// un-blending.
void SetGlassesBlended(TFrmTavix& w, const QImage& unblended, const QImage& shown);

// The program's four windows on a fake platform, torn down in the reverse order.
struct WindowsOnFakePlatform {
    FakePlatform fake;
    ScopedPlatform scoped{fake};
    TavixWindows windows;
};

} // namespace tavix::test
