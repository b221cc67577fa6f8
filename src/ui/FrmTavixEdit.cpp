#include "ui/FrmTavix.h"

namespace tavix {

void TFrmTavix::ImgBtNarrowRClick() {}
void TFrmTavix::ImgBtNarrowLClick() {}
void TFrmTavix::ImgBtNarrowUClick() {}
void TFrmTavix::ImgBtNarrowDClick() {}
void TFrmTavix::ImgBtZoomOutQClick() {}
void TFrmTavix::ImgBtZoomOutClick() {}
void TFrmTavix::ImgBtZoomInClick() {}
void TFrmTavix::ImgBtZoomInQClick() {}
void TFrmTavix::ZoomLayer(TImage*, int, int) {}
void TFrmTavix::ImgHairStartDrag() {}
void TFrmTavix::ImgHairEndDrag() {}
void TFrmTavix::RememberDragStart() {}
void TFrmTavix::MoveByDragDelta(TImage*) {}
void TFrmTavix::ImgBtOverClick() {}
} // namespace tavix
