#include "ui/FrmTavix.h"

#include <QMouseEvent>

namespace tavix {

void TFrmTavix::PressButton(TImage*) {}
void TFrmTavix::ReleaseButton(TImage*) {}
void TFrmTavix::ImgSysClsMouseDown(Qt::MouseButton, QPoint) {}
void TFrmTavix::ImgSysClsMouseUp(Qt::MouseButton, QPoint) {}
void TFrmTavix::PopMini1Click() {}
void TFrmTavix::PopMini3Click() {}
void TFrmTavix::PopMini2Click() {}
void TFrmTavix::ImgBtCloseClick() {}
void TFrmTavix::ImgURLClick() {}
void TFrmTavix::ImgURLMouseMove(QPoint) {}
void TFrmTavix::ImgADClick() {}
void TFrmTavix::ImgADMouseMove(QPoint) {}
void TFrmTavix::ImgBtSelLayer2Click() {}
void TFrmTavix::ImgBtSelLayer2MouseMove(QPoint) {}
bool TFrmTavix::InDraggingBand(QPoint) {
    return false;
}
void TFrmTavix::mousePressEvent(QMouseEvent* e) {
    QWidget::mousePressEvent(e);
}
void TFrmTavix::mouseMoveEvent(QMouseEvent* e) {
    QWidget::mouseMoveEvent(e);
}
void TFrmTavix::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
}
} // namespace tavix
