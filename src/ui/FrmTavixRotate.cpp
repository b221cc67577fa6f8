#include "ui/FrmTavix.h"

namespace tavix {

void TFrmTavix::ImgBtTurnMouseMove(QPoint) {}
void TFrmTavix::ImgBtTurnMouseDown(Qt::MouseButton, QPoint) {}
void TFrmTavix::ImgBtTurnMouseUp(Qt::MouseButton, QPoint) {}
void TFrmTavix::ImgBtTurnClick() {}
void TFrmTavix::ImgAngUpMouseDown(Qt::MouseButton, QPoint) {}
void TFrmTavix::ImgAngUpMouseUp(Qt::MouseButton, QPoint) {}
void TFrmTavix::ImgAngDownMouseDown(Qt::MouseButton, QPoint) {}
void TFrmTavix::ImgAngDownMouseUp(Qt::MouseButton, QPoint) {}
void TFrmTavix::TimerSetAngleTimer() {}
void TFrmTavix::StepAngle(bool) {}
void TFrmTavix::RotateLayer(TImage*, double) {}
} // namespace tavix
