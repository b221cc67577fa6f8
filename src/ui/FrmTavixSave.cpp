#include "ui/FrmTavix.h"

namespace tavix {

void TFrmTavix::ImgBtSavePhotoClick() {}
void TFrmTavix::ImgBtPreviewClick() {}
void TFrmTavix::TrackSizeNChange() {}
} // namespace tavix
