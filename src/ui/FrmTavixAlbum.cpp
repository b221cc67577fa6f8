#include "ui/FrmTavix.h"

namespace tavix {

void TFrmTavix::EdMembNameChange() {}
void TFrmTavix::EdMembNameKeyDown(int) {}
void TFrmTavix::ImgRenameClick() {}
void TFrmTavix::ImgBtOpenPhotoClick() {}
} // namespace tavix
