#include "ui/EditHistory.h"

#include "forms/TImage.h"
#include "imaging/Pixels.h"
#include "ui/FrmTavix.h"

#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSet>
#include <QUndoStack>
#include <algorithm>
#include <exception>

namespace tavix {

CompositionState CompositionState::Capture(const TFrmTavix& w) {
    CompositionState s;
    s.composition = w.CaptureComposition();
    s.editLayer = w.stageIndexOf(w.State.EditLayer);
    s.editIcon = w.ImgActLayer->Picture();
    s.angleText = w.LabAngle->text();
    s.angleHint = w.LabAngle->toolTip();
    s.angleCounterClockwise = w.State.AngleCounterClockwise;
    s.angleColour = w.LabAngle->palette().color(QPalette::WindowText);
    s.angleGeometry = w.LabAngle->geometry();
    s.memberText = w.EdMembName->text();
    s.memberHint = w.EdMembName->toolTip();
    s.renameVisible = w.ImgRename->Visible();
    return s;
}

bool CompositionState::CompositionDiffers(const CompositionState& o) const {
    return !composition.sameAs(o.composition) || MemberNameDiffers(o);
}

bool CompositionState::MemberNameDiffers(const CompositionState& o) const {
    return memberText != o.memberText || memberHint != o.memberHint;
}

namespace {

// Where a side of a step takes a layer's picture from. A recorded step leaves out every picture
// it did not change (the layer keeps the one it shows) and a flipped one (the mirror of the one
// it shows): a nudge or a flip is stored as what it did, never as a copy.
enum class PictureSource { Stored, Current, MirrorOfCurrent };

QImage WantedPicture(PictureSource source, const QImage& stored, const QImage& current) {
    switch (source) {
    case PictureSource::Current:
        return current;
    case PictureSource::MirrorOfCurrent:
        return MirrorHorizontal(current);
    case PictureSource::Stored:
        break;
    }
    return stored;
}

} // namespace

struct EditHistory::StepData {
    CompositionState before;
    CompositionState after;
    // Per layer, the same for both sides: the shown picture's and the unblended picture's.
    std::vector<PictureSource> shown;
    std::vector<PictureSource> unblended;
};

// One step: what the composition was before and after. The first redo, which QUndoStack::push
// calls, finds the change already made.
class EditHistory::Step : public QUndoCommand {
public:
    Step(EditHistory& history, std::shared_ptr<const StepData> data)
        : history_(history), data_(std::move(data)) {}

    void undo() override { history_.apply(*data_, false); }
    void redo() override {
        if (pushing_) {
            pushing_ = false;
            return;
        }
        history_.apply(*data_, true);
    }
    const std::shared_ptr<const StepData>& data() const { return data_; }

private:
    EditHistory& history_;
    std::shared_ptr<const StepData> data_;
    bool pushing_ = true;
};

EditHistory::EditHistory(TFrmTavix& window)
    : window_(window), stack_(std::make_unique<QUndoStack>()) {
    stack_->setUndoLimit(kStepLimit);
}

EditHistory::~EditHistory() = default;

bool EditHistory::canUndo() const {
    return stack_->canUndo();
}

bool EditHistory::canRedo() const {
    return stack_->canRedo();
}

void EditHistory::undo() {
    stack_->undo();
}

void EditHistory::redo() {
    stack_->redo();
}

void EditHistory::clear() {
    stack_->clear();
}

int EditHistory::count() const {
    return stack_->count();
}

std::int64_t EditHistory::ownBytes() const {
    // What the stage shows. A picture only the window's records keep (the one a layer took as
    // applied) still weighs when a step holds it too, as it always did.
    QSet<qint64> onStage;
    const Composition now = window_.CaptureComposition();
    for (const CompositionLayer& l : now.layers()) {
        onStage.insert(l.shown.cacheKey());
        if (l.unblended)
            onStage.insert(l.unblended->picture.cacheKey());
    }
    onStage.insert(window_.ImgActLayer->Picture().cacheKey());

    QSet<qint64> counted;
    std::int64_t bytes = 0;
    const auto count = [&](const QImage& picture) {
        if (picture.isNull() || onStage.contains(picture.cacheKey()) ||
            counted.contains(picture.cacheKey()))
            return;
        counted.insert(picture.cacheKey());
        bytes += picture.sizeInBytes();
    };
    const auto countState = [&](const CompositionState& s) {
        for (const QImage& picture : s.composition.pictures())
            count(picture);
        count(s.editIcon);
    };
    for (int i = 0; i < stack_->count(); ++i) {
        const auto* step = static_cast<const Step*>(stack_->command(i));
        countState(step->data()->before);
        countState(step->data()->after);
    }
    return bytes;
}

void EditHistory::push(CompositionState before, CompositionState after, int flipped) {
    std::vector<CompositionLayer> beforeLayers = before.composition.layers();
    std::vector<CompositionLayer> afterLayers = after.composition.layers();
    const std::size_t count = std::min(beforeLayers.size(), afterLayers.size());
    std::vector<PictureSource> shown(count, PictureSource::Stored);
    std::vector<PictureSource> unblended(count, PictureSource::Stored);
    const auto leaveOut = [](QImage& a, QImage& b, PictureSource& source, PictureSource s) {
        a = QImage();
        b = QImage();
        source = s;
    };
    for (std::size_t i = 0; i < count; ++i) {
        CompositionLayer& b = beforeLayers[i];
        CompositionLayer& a = afterLayers[i];
        if (b.shown.cacheKey() == a.shown.cacheKey())
            leaveOut(b.shown, a.shown, shown[i], PictureSource::Current);
        if (b.unblended && a.unblended &&
            b.unblended->picture.cacheKey() == a.unblended->picture.cacheKey())
            leaveOut(b.unblended->picture, a.unblended->picture, unblended[i],
                     PictureSource::Current);
    }
    if (flipped >= 0 && static_cast<std::size_t>(flipped) < count) {
        // A mirror undoes itself: neither side keeps the flipped picture.
        const auto i = static_cast<std::size_t>(flipped);
        CompositionLayer& b = beforeLayers[i];
        CompositionLayer& a = afterLayers[i];
        if (b.unblended && a.unblended)
            leaveOut(b.unblended->picture, a.unblended->picture, unblended[i],
                     PictureSource::MirrorOfCurrent);
        else
            leaveOut(b.shown, a.shown, shown[i], PictureSource::MirrorOfCurrent);
    }
    before.composition = Composition(std::move(beforeLayers));
    after.composition = Composition(std::move(afterLayers));
    auto data = std::make_shared<const StepData>(
        StepData{std::move(before), std::move(after), std::move(shown), std::move(unblended)});
    stack_->push(new Step(*this, std::move(data)));
    trimToByteLimit();
}

// QUndoStack has no way to drop its oldest command alone: the kept steps are pushed again, in
// order, onto the emptied stack (a push finds its change made). Called right after a push, when
// every step is done.
void EditHistory::trimToByteLimit() {
    if (ownBytes() <= byteLimit_)
        return;
    std::vector<std::shared_ptr<const StepData>> kept;
    for (int i = 0; i < stack_->count(); ++i)
        kept.push_back(static_cast<const Step*>(stack_->command(i))->data());
    std::size_t first = 0;
    while (first < kept.size()) {
        ++first;
        stack_->clear();
        for (std::size_t i = first; i < kept.size(); ++i)
            stack_->push(new Step(*this, kept[i]));
        if (ownBytes() <= byteLimit_)
            break;
    }
}

void EditHistory::apply(const StepData& step, bool after) {
    // Cleared however this ends: a picture that cannot be made must not stop all recording.
    applying_ = true;
    const auto applied = qScopeGuard([this] { applying_ = false; });
    const CompositionState& state = after ? step.after : step.before;
    const CompositionState& from = after ? step.before : step.after;
    TFrmTavix& w = window_;

    // The pictures the step left out are made from the stage's before any is replaced.
    const Composition now = w.CaptureComposition();
    std::vector<CompositionLayer> layers = state.composition.layers();
    const std::size_t count = std::min({layers.size(), now.layers().size(), step.shown.size()});
    for (std::size_t i = 0; i < count; ++i) {
        const CompositionLayer& current = now.layers()[i];
        CompositionLayer& l = layers[i];
        l.shown = WantedPicture(step.shown[i], l.shown, current.shown);
        if (l.unblended && current.unblended)
            l.unblended->picture =
                WantedPicture(step.unblended[i], l.unblended->picture, current.unblended->picture);
    }
    w.ApplyComposition(Composition(std::move(layers)));

    const QList<const StageLayer*> stage = w.stageLayers();
    w.State.EditLayer = state.editLayer >= 0 ? stage.value(state.editLayer) : nullptr;
    w.ImgActLayer->setPicture(state.editIcon);

    w.LabAngle->setText(state.angleText);
    w.LabAngle->setToolTip(state.angleHint);
    w.State.AngleCounterClockwise = state.angleCounterClockwise;
    QPalette pal = w.LabAngle->palette();
    pal.setColor(QPalette::WindowText, state.angleColour);
    w.LabAngle->setPalette(pal);
    w.LabAngle->setGeometry(state.angleGeometry);

    // The box is the user's to type in: only a step that changed it (a photo) puts it back.
    if (state.MemberNameDiffers(from)) {
        w.EdMembName->setToolTip(state.memberHint);
        w.EdMembName->setText(state.memberText);
        w.ImgRename->setVisibleFlag(state.renameVisible);
    }
}

EditHistory::Scope::Scope(EditHistory& history, int flippedLayer)
    : history_(history), flipped_(flippedLayer) {
    if (history_.applying_)
        return;
    counted_ = true;
    outermost_ = history_.depth_++ == 0;
    if (outermost_)
        before_ = std::make_unique<CompositionState>(CompositionState::Capture(history_.window_));
}

EditHistory::Scope::~Scope() {
    if (!counted_)
        return;
    --history_.depth_;
    if (!outermost_ || before_ == nullptr)
        return;
    // A failure to record must not turn into a second exception while one is in flight.
    try {
        CompositionState after = CompositionState::Capture(history_.window_);
        if (before_->CompositionDiffers(after))
            history_.push(std::move(*before_), std::move(after), flipped_);
    } catch (const std::exception&) {
    }
}

} // namespace tavix
