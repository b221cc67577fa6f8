#include "forms/Artwork.h"
#include "forms/TImage.h"
#include "ui/EditHistory.h"
#include "ui/FrmTavix.h"

#include <QMenu>

namespace tavix {

namespace {

// The edit-target icon: the menu item's 32 x 32 picture, or a plain one where it is missing.
QImage LayerItemPicture(const QString& itemName) {
    const QRgb cream = qRgb(255, 251, 240);
    QImage picture = ArtworkImage(itemName, QSize(32, 32), cream);
    if (picture.isNull()) {
        picture = QImage(32, 32, QImage::Format_RGB32);
        picture.fill(cream);
    }
    return picture;
}

} // namespace

// The menu opens 44 px left of the button and 34 px below its top, just under the icon of the
// edit layer; the window has no frame, so its position is its client area's.
void TFrmTavix::ImgBtSelLayerClick() {
    PopMeuSelLayer->popup(
        QPoint(x() + ImgBtSelLayer->Left() - 44, y() + ImgBtSelLayer->Top() + 34));
}

// Nothing else changes; in particular the browse layer stays as the strip chose it.
void TFrmTavix::SelectEditLayer(QAction* item, const StageLayer* layer) {
    ImgActLayer->setPicture(LayerItemPicture(item->objectName()));
    State.EditLayer = layer;
}

// Puts the unblended glasses back. The test is on the edit layer, whatever it is: while it is
// hidden a blended picture stays in place.
void TFrmTavix::RestoreGlasses(const StageLayer* image) {
    if (State.EditLayer == nullptr || !State.EditLayer->Visible())
        return;
    liveComposition().unblend(stageIndexOf(image));
}

// Visible, unblended glasses over a visible photo are blended first; every other press shows or
// hides the edit layer. The mirrored ear drop follows the ear drop.
void TFrmTavix::ImgBtEyeClick() {
    const EditHistory::Scope step(*History);
    const StageLayer* edit = State.EditLayer;
    if (edit == nullptr || edit->PictureEmpty())
        return;
    const bool blend = edit == glassesLayer() && !GlassesBlended() && glassesLayer()->Visible() &&
                       ImgPhoto->Visible();
    Composition& c = liveComposition();
    const int index = stageIndexOf(edit);
    if (index < 0)
        return;
    if (blend) {
        c.blend(index, 220);
        return;
    }
    c.setVisible(index, !c.layer(index).visible);
    if (const int twin = stageIndexOf(twinOf(edit)); twin >= 0)
        c.setVisible(twin, c.layer(index).visible);
}

} // namespace tavix
