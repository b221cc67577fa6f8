#include "ui/FrmTavix.h"

namespace tavix {

void TFrmTavix::ImgScobox1Click() {}
void TFrmTavix::ImgScobox2Click() {}
void TFrmTavix::ImgScobox3Click() {}
void TFrmTavix::ImgScobox4Click() {}
void TFrmTavix::ImgScobox5Click() {}
void TFrmTavix::ImgScoboxClick(TImage*, TImage*) {}
} // namespace tavix
