#include "ui/FrmTavix.h"

namespace tavix {

void TFrmTavix::ImgBtSelLayerClick() {}
void TFrmTavix::MItemHeaddressClick() {}
void TFrmTavix::MItemHairClick() {}
void TFrmTavix::MItemGlassesClick() {}
void TFrmTavix::MItemEardropClick() {}
void TFrmTavix::MItemNecklaceClick() {}
void TFrmTavix::MItemBroochClick() {}
void TFrmTavix::MItemNecktieClick() {}
void TFrmTavix::MItemSpareClick() {}
void TFrmTavix::MItemPhotoClick() {}
void TFrmTavix::RestoreGlasses(TImage*) {}
void TFrmTavix::BlendLayerOntoPhoto(TImage*, TImage*, int) {}
void TFrmTavix::ImgBtEyeClick() {}
void TFrmTavix::setGlassesBlended(bool) {}
bool TFrmTavix::GlassesBlended() const {
    return false;
}
} // namespace tavix
