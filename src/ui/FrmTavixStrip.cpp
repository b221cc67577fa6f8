#include "ui/FrmTavix.h"

namespace tavix {

void TFrmTavix::ImgBtHairStyleClick() {}
void TFrmTavix::ImgBtHeaddressClick() {}
void TFrmTavix::ImgBtGlasClick() {}
void TFrmTavix::ImgBtEardropClick() {}
void TFrmTavix::ImgBtNeckClick() {}
void TFrmTavix::ImgBtBroochClick() {}
void TFrmTavix::ImgBtNecktieClick() {}
void TFrmTavix::ImgBtSpareClick() {}
void TFrmTavix::ImgBtAlmbClick() {}
void TFrmTavix::ImgBtMovDnClick() {}
void TFrmTavix::ImgBtMovUpClick() {}
void TFrmTavix::ImgBtPagDnClick() {}
void TFrmTavix::ImgBtPagUpClick() {}
void TFrmTavix::TileBackground(TImage*, const QString&, const QString&,
                               const std::optional<QStringList>&, int) {}
void TFrmTavix::ImgBtChgBgClick() {}
bool TFrmTavix::LoadPackagePage(const QString&, const QString&, int) {
    return false;
}
bool TFrmTavix::LoadFolderPage(const QString&, const std::optional<QStringList>&, int) {
    return false;
}
} // namespace tavix
