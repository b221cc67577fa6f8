// The edit tools that move, size and mirror the edit layer: the four nudge arrows, dragging on
// the stage, the four zoom buttons and the flip button. Every tool acts on State.EditLayer, never
// on the control that was clicked or dragged.

#include "forms/Platform.h"
#include "imaging/Blend.h"
#include "ui/EditHistory.h"
#include "ui/FrmTavix.h"

#include <algorithm>

namespace tavix {

namespace {

constexpr int kNudgeStep = 2;
constexpr int kNudgeRightLimit = 600; // Left must stay below it
constexpr int kNudgeLeftLimit = 100;  // Left + Width must stay above it
constexpr int kNudgeUpLimit = -200;   // Top must stay above it
constexpr int kNudgeDownLimit = 600;  // Top must stay below it
// The right arrow draws the two ear drops together by 2 px, the left arrow spreads them by 10.
constexpr int kTwinCloser = 2;
constexpr int kTwinApart = 10;

constexpr int kQuickZoom = 10;
constexpr int kFineZoom = 100;

} // namespace

// --- nudge arrows ---
// Each tests its bound on the edit layer and does nothing at all when the bound is reached. The
// arrows ignore visibility: a hidden layer moves too.

void TFrmTavix::ImgBtNarrowRClick() {
    const EditHistory::Scope step(*History);
    const StageLayer* layer = State.EditLayer;
    if (layer == nullptr || layer->Left() >= kNudgeRightLimit)
        return;
    Composition& c = liveComposition();
    if (const int twin = stageIndexOf(twinOf(layer)); twin >= 0) {
        c.moveBy(stageIndexOf(layer), {-kTwinCloser, 0});
        c.moveBy(twin, {kTwinCloser, 0});
    } else {
        c.moveBy(stageIndexOf(layer), {kNudgeStep, 0});
    }
    // Only a move of the glasses or the photo makes the blended glasses stale here.
    if (layer == glassesLayer() || layer == ImgPhoto)
        RestoreGlasses(glassesLayer());
}

void TFrmTavix::ImgBtNarrowLClick() {
    const EditHistory::Scope step(*History);
    const StageLayer* layer = State.EditLayer;
    if (layer == nullptr || layer->Left() + layer->Width() <= kNudgeLeftLimit)
        return;
    Composition& c = liveComposition();
    if (const int twin = stageIndexOf(twinOf(layer)); twin >= 0) {
        c.moveBy(stageIndexOf(layer), {kTwinApart, 0});
        c.moveBy(twin, {-kTwinApart, 0});
    } else {
        c.moveBy(stageIndexOf(layer), {-kNudgeStep, 0});
    }
    RestoreGlasses(glassesLayer());
}

void TFrmTavix::ImgBtNarrowUClick() {
    const EditHistory::Scope step(*History);
    const StageLayer* layer = State.EditLayer;
    if (layer == nullptr || layer->Top() <= kNudgeUpLimit)
        return;
    liveComposition().moveBy(stageIndexOf(layer), {0, -kNudgeStep});
    RestoreGlasses(glassesLayer());
}

void TFrmTavix::ImgBtNarrowDClick() {
    const EditHistory::Scope step(*History);
    const StageLayer* layer = State.EditLayer;
    if (layer == nullptr || layer->Top() >= kNudgeDownLimit)
        return;
    liveComposition().moveBy(stageIndexOf(layer), {0, kNudgeStep});
    RestoreGlasses(glassesLayer());
}

// --- zoom ---

void TFrmTavix::ZoomLayer(const StageLayer* image, int direction, int divisor) {
    if (image != nullptr)
        liveComposition().zoom(stageIndexOf(image), direction, divisor);
}

namespace {

// The zoom buttons differ only in direction and divisor.
void ZoomEditLayer(TFrmTavix& w, int direction, int divisor) {
    const EditHistory::Scope step(*w.History);
    const StageLayer* layer = w.State.EditLayer;
    if (layer == nullptr)
        return;
    w.ZoomLayer(layer, direction, divisor);
    if (const StageLayer* twin = w.twinOf(layer))
        w.ZoomLayer(twin, direction, divisor);
    // Also when the size did not change.
    if (layer == w.glassesLayer() || layer == w.ImgPhoto)
        w.RestoreGlasses(w.glassesLayer());
}

} // namespace

void TFrmTavix::ImgBtZoomOutQClick() {
    ZoomEditLayer(*this, -1, kQuickZoom);
}

void TFrmTavix::ImgBtZoomOutClick() {
    ZoomEditLayer(*this, -1, kFineZoom);
}

void TFrmTavix::ImgBtZoomInClick() {
    ZoomEditLayer(*this, +1, kFineZoom);
}

void TFrmTavix::ImgBtZoomInQClick() {
    ZoomEditLayer(*this, +1, kQuickZoom);
}

// --- dragging ---
// Any stage layer starts a drag; the end moves the edit layer by the pointer's travel, whatever
// control was dragged and wherever it was dropped.

void TFrmTavix::RememberDragStart() {
    const QPoint p = platform().cursorPos();
    State.DragStartX = p.x();
    State.DragStartY = p.y();
}

void TFrmTavix::MoveByDragDelta(const StageLayer* image) {
    const QPoint p = platform().cursorPos();
    if (!image->Visible())
        return;
    liveComposition().moveBy(stageIndexOf(image),
                             {p.x() - State.DragStartX, p.y() - State.DragStartY});
}

void TFrmTavix::StageLayerStartDrag() {
    RememberDragStart();
}

// The whole drag is one step: nothing changes before its end.
void TFrmTavix::StageLayerEndDrag() {
    const EditHistory::Scope step(*History);
    const StageLayer* layer = State.EditLayer;
    if (layer == nullptr)
        return;
    MoveByDragDelta(layer);
    if (const StageLayer* twin = twinOf(layer))
        MoveByDragDelta(twin);
    if (layer == glassesLayer() || layer == ImgPhoto)
        RestoreGlasses(glassesLayer());
}

// --- flip ---

void TFrmTavix::ImgBtOverClick() {
    EditHistory::Scope step(*History);
    const StageLayer* layer = State.EditLayer;
    if (layer == nullptr || !layer->Visible())
        return;
    // Kept as what it did: the mirrored picture is not stored (for the glasses, the backup is
    // the mirrored one; the glasses take it back from there).
    // A transparent layer's picture stays as it is (its flip is a flag and an angle): nothing to
    // leave out.
    if (!layer->data().transparent && (layer != glassesLayer() || GlassesBackup() != nullptr))
        step.setFlipped(stageIndexOf(layer));
    // The layer's item record flips with it; the glasses mirror their unblended picture, which
    // un-blending puts back, and show it.
    liveComposition().mirror(stageIndexOf(layer));
    if (layer == glassesLayer() || layer == ImgPhoto)
        RestoreGlasses(glassesLayer());
}

} // namespace tavix
