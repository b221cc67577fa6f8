// The rotate button and its angle control. The angle lives in LabAngle itself: the caption is
// its size in degrees; the direction is State.AngleCounterClockwise, shown by the hint (tooltip)
// and the font colour.

#include "forms/Platform.h"
#include "forms/TImage.h"
#include "imaging/Blend.h"
#include "imaging/Rotate.h"
#include "ui/EditHistory.h"
#include "ui/FrmTavix.h"
#include "ui/LayerGeometry.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

namespace tavix {

namespace {

// The direction words are only shown; the direction itself is State.AngleCounterClockwise.
QString DirectionWord(bool counterClockwise) {
    return counterClockwise ? QCoreApplication::translate("TFrmTavix", "逆时针")
                            : QCoreApplication::translate("TFrmTavix", "顺时针");
}
const QColor kClRed(255, 0, 0);
const QColor kClGreen(0, 128, 0);

constexpr int kAngleLimit = 90;
constexpr int kLabelLeftOneDigit = 362;
constexpr int kLabelLeftTwoDigits = 359;

// Where the angle control shows, in button coordinates (inclusive).
constexpr int kControlFirstX = 33;
constexpr int kControlLastX = 50;
// The hot zone, exclusive on both ends, relative to the button's current left edge. It reaches
// one pixel further than the control shows.
constexpr int kHotZoneAfter = 32;
constexpr int kHotZoneBefore = 52;

// True when the pointer's screen x lies over the right-hand part of the rotate button, where
// presses and clicks belong to the angle control. The window has no frame, so its position on
// screen is that of its client area: mapToGlobal of the client origin. The button's Left is read
// at the time of the test; the pressed look shifts it by one pixel while it is held.
bool PointerInTurnHotZone(const TFrmTavix& w) {
    const int x = platform().cursorPos().x();
    const int buttonLeft = w.mapToGlobal(QPoint(0, 0)).x() + w.ImgBtTurn->Left();
    return buttonLeft + kHotZoneAfter < x && x < buttonLeft + kHotZoneBefore;
}

void SetAngleControlVisible(TFrmTavix& w, bool on) {
    w.ImgAngUp->setVisibleFlag(on);
    w.ImgAngDown->setVisibleFlag(on);
    w.LabAngle->setVisible(on);
}

} // namespace

void TFrmTavix::ImgBtTurnMouseMove(QPoint pos) {
    SetAngleControlVisible(*this, pos.x() >= kControlFirstX && pos.x() <= kControlLastX);
}

void TFrmTavix::ImgBtTurnMouseDown(Qt::MouseButton, QPoint) {
    if (!PointerInTurnHotZone(*this))
        PressButton(ImgBtTurn);
}

void TFrmTavix::ImgBtTurnMouseUp(Qt::MouseButton, QPoint) {
    if (!PointerInTurnHotZone(*this))
        ReleaseButton(ImgBtTurn);
}

void TFrmTavix::ImgAngUpMouseDown(Qt::MouseButton, QPoint) {
    PressButton(ImgAngUp);
    State.AngleStepUp = true;
    TimerSetAngle->start();
}

void TFrmTavix::ImgAngUpMouseUp(Qt::MouseButton, QPoint) {
    TimerSetAngle->stop();
    ReleaseButton(ImgAngUp);
}

void TFrmTavix::ImgAngDownMouseDown(Qt::MouseButton, QPoint) {
    PressButton(ImgAngDown);
    State.AngleStepUp = false;
    TimerSetAngle->start();
}

void TFrmTavix::ImgAngDownMouseUp(Qt::MouseButton, QPoint) {
    TimerSetAngle->stop();
    ReleaseButton(ImgAngDown);
}

void TFrmTavix::TimerSetAngleTimer() {
    StepAngle(State.AngleStepUp);
}

void TFrmTavix::StepAngle(bool up) {
    const int step = up ? -1 : 1;
    const int n = LabAngle->text().toInt();
    const bool counterClockwise = State.AngleCounterClockwise;
    if (n >= kAngleLimit && counterClockwise == up)
        return;
    // Counter-clockwise counts positive here.
    int s = counterClockwise ? n : -n;
    s -= step;
    ShowAngle(-s);
}

void TFrmTavix::ShowAngle(int clockwiseDegrees) {
    // Counter-clockwise counts positive here, as in stepping; 0 shows as counter-clockwise.
    const int s = -clockwiseDegrees;
    QString caption;
    bool newCounterClockwise = false;
    QPalette pal = LabAngle->palette();
    if (s < 0) {
        caption = QString::number(-s);
        pal.setColor(QPalette::WindowText, kClRed);
        newCounterClockwise = false;
    } else {
        caption = QString::number(s);
        pal.setColor(QPalette::WindowText, kClGreen);
        newCounterClockwise = true;
    }
    LabAngle->setText(caption);
    LabAngle->setPalette(pal);
    // The label sizes itself to its caption; two digits start three pixels further left.
    LabAngle->move(caption.size() < 2 ? kLabelLeftOneDigit : kLabelLeftTwoDigits, LabAngle->y());
    LabAngle->resize(LabAngle->sizeHint().width(), LabAngle->height());
    State.AngleCounterClockwise = newCounterClockwise;
    LabAngle->setToolTip(DirectionWord(newCounterClockwise));
}

void TFrmTavix::ImgBtTurnClick() {
    const EditHistory::Scope step(*History);
    if (LabAngle->text() == QLatin1String("0"))
        return;
    const StageLayer* layer = State.EditLayer;
    if (layer == nullptr || !layer->Visible())
        return;
    if (PointerInTurnHotZone(*this))
        return;
    int angle = LabAngle->text().toInt();
    if (State.AngleCounterClockwise)
        angle = -angle;
    // Before start-up keyed glasses have no unblended picture to turn.
    if (layer == glassesLayer() && GlassesBackup() == nullptr && !layer->data().transparent)
        return;
    // The glasses turn their unblended picture and show it, unblended.
    liveComposition().turn(stageIndexOf(layer), angle);
}

void TFrmTavix::RotateLayer(const StageLayer* image, double angle) {
    // An empty picture has no size to scale the display by: leave the layer as it is.
    if (image == nullptr || image->PictureEmpty())
        return;
    const RotatedLayer r = RotateLayerPicture(image->Picture(), angle, GeometryOf(image));
    liveComposition().setShown(
        stageIndexOf(image), r.picture,
        QRect(r.geometry.left, r.geometry.top, r.geometry.width, r.geometry.height));
}

} // namespace tavix
