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

namespace {

CompositionState::Layer CaptureLayer(const TFrmTavix& w, const TImage* image) {
    return {image->Picture(), image->geometry(), image->Visible(), w.LayerItemKey.value(image),
            CompositionState::Layer::Source::Stored};
}

bool LayerDiffers(const CompositionState::Layer& a, const CompositionState::Layer& b) {
    return a.picture.cacheKey() != b.picture.cacheKey() || a.geometry != b.geometry ||
           a.visible != b.visible || a.itemKey != b.itemKey;
}

// A layer's picture as the state wants it, read before anything is written back.
QImage WantedPicture(const CompositionState::Layer& wanted, const TImage* current) {
    using Source = CompositionState::Layer::Source;
    switch (wanted.source) {
    case Source::Current:
        return current->Picture();
    case Source::MirrorOfCurrent:
        return MirrorHorizontal(current->Picture());
    case Source::Stored:
        break;
    }
    return wanted.picture;
}

void ApplyLayer(TFrmTavix& w, TImage* image, const CompositionState::Layer& wanted,
                const QImage& picture) {
    if (picture.cacheKey() != image->Picture().cacheKey())
        image->setPicture(picture);
    if (wanted.itemKey.isEmpty())
        w.LayerItemKey.remove(image);
    else
        w.LayerItemKey[image] = wanted.itemKey;
    image->setGeometry(wanted.geometry);
    if (image->Visible() != wanted.visible)
        image->setVisibleFlag(wanted.visible);
}

} // namespace

CompositionState CompositionState::Capture(const TFrmTavix& w) {
    CompositionState s;
    const QList<TImage*> stage = w.stageLayers();
    s.layers.resize(static_cast<std::size_t>(stage.size()));
    for (std::size_t i = 0; i < s.layers.size(); ++i) {
        s.layers[i] = CaptureLayer(w, stage[static_cast<qsizetype>(i)]);
        if (stage[static_cast<qsizetype>(i)] == w.State.EditLayer)
            s.editLayer = static_cast<int>(i);
    }
    s.hasBackup = w.GlassesBackup != nullptr;
    if (s.hasBackup)
        s.backup = CaptureLayer(w, w.GlassesBackup.get());
    s.glassesBlended = w.GlassesBlended();
    s.editIcon = w.ImgActLayer->Picture();
    s.angleText = w.LabAngle->text();
    s.angleHint = w.LabAngle->toolTip();
    s.angleCounterClockwise = w.State.AngleCounterClockwise;
    s.angleColour = w.LabAngle->palette().color(QPalette::WindowText);
    s.angleGeometry = w.LabAngle->geometry();
    s.memberText = w.EdMembName->text();
    s.memberHint = w.EdMembName->toolTip();
    s.renameVisible = w.ImgRename->Visible();
    s.itemRecords = w.CaptureItemRecords();
    return s;
}

bool CompositionState::CompositionDiffers(const CompositionState& o) const {
    for (std::size_t i = 0; i < layers.size() && i < o.layers.size(); ++i)
        if (LayerDiffers(layers[i], o.layers[i]))
            return true;
    return hasBackup != o.hasBackup || (hasBackup && LayerDiffers(backup, o.backup)) ||
           glassesBlended != o.glassesBlended || MemberNameDiffers(o);
}

bool CompositionState::MemberNameDiffers(const CompositionState& o) const {
    return memberText != o.memberText || memberHint != o.memberHint;
}

// One step: what the composition was before and after. The first redo, which QUndoStack::push
// calls, finds the change already made.
class EditHistory::Step : public QUndoCommand {
public:
    struct Data {
        CompositionState before;
        CompositionState after;
    };
    Step(EditHistory& history, std::shared_ptr<const Data> data)
        : history_(history), data_(std::move(data)) {}

    void undo() override { history_.apply(data_->before, data_->after); }
    void redo() override {
        if (pushing_) {
            pushing_ = false;
            return;
        }
        history_.apply(data_->after, data_->before);
    }
    const std::shared_ptr<const Data>& data() const { return data_; }

private:
    EditHistory& history_;
    std::shared_ptr<const Data> data_;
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
    QSet<qint64> onStage;
    const CompositionState now = CompositionState::Capture(window_);
    for (const CompositionState::Layer& l : now.layers)
        onStage.insert(l.picture.cacheKey());
    if (now.hasBackup)
        onStage.insert(now.backup.picture.cacheKey());
    onStage.insert(now.editIcon.cacheKey());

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
        for (const CompositionState::Layer& l : s.layers)
            count(l.picture);
        count(s.backup.picture);
        count(s.editIcon);
        // The item records' pictures too: what a layer took as applied outlives its edits.
        if (s.itemRecords)
            for (const QImage& picture : TFrmTavix::ItemRecordPictures(*s.itemRecords))
                count(picture);
    };
    for (int i = 0; i < stack_->count(); ++i) {
        const auto* step = static_cast<const Step*>(stack_->command(i));
        countState(step->data()->before);
        countState(step->data()->after);
    }
    return bytes;
}

void EditHistory::push(CompositionState before, CompositionState after, int flipped) {
    using Source = CompositionState::Layer::Source;
    const auto leaveOut = [](CompositionState::Layer& a, CompositionState::Layer& b, Source s) {
        a.picture = QImage();
        b.picture = QImage();
        a.source = s;
        b.source = s;
    };
    for (std::size_t i = 0; i < before.layers.size() && i < after.layers.size(); ++i) {
        if (before.layers[i].picture.cacheKey() == after.layers[i].picture.cacheKey())
            leaveOut(before.layers[i], after.layers[i], Source::Current);
    }
    if (before.backup.picture.cacheKey() == after.backup.picture.cacheKey())
        leaveOut(before.backup, after.backup, Source::Current);
    if (flipped >= 0 && static_cast<std::size_t>(flipped) < before.layers.size() &&
        static_cast<std::size_t>(flipped) < after.layers.size()) {
        // A mirror undoes itself: neither side keeps the flipped picture.
        if (window_.stageLayers().at(flipped) == window_.glassesLayer())
            leaveOut(before.backup, after.backup, Source::MirrorOfCurrent);
        else
            leaveOut(before.layers[static_cast<std::size_t>(flipped)],
                     after.layers[static_cast<std::size_t>(flipped)], Source::MirrorOfCurrent);
    }
    auto data = std::make_shared<const Step::Data>(Step::Data{std::move(before), std::move(after)});
    stack_->push(new Step(*this, std::move(data)));
    trimToByteLimit();
}

// QUndoStack has no way to drop its oldest command alone: the kept steps are pushed again, in
// order, onto the emptied stack (a push finds its change made). Called right after a push, when
// every step is done.
void EditHistory::trimToByteLimit() {
    if (ownBytes() <= byteLimit_)
        return;
    std::vector<std::shared_ptr<const Step::Data>> kept;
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

void EditHistory::apply(const CompositionState& state, const CompositionState& from) {
    // Cleared however this ends: a picture that cannot be made must not stop all recording.
    applying_ = true;
    const auto applied = qScopeGuard([this] { applying_ = false; });
    TFrmTavix& w = window_;
    const QList<TImage*> stage = w.stageLayers();
    // Mirrored pictures are made from the current ones before any is replaced.
    std::vector<QImage> pictures(
        std::min(state.layers.size(), static_cast<std::size_t>(stage.size())));
    for (std::size_t i = 0; i < pictures.size(); ++i)
        pictures[i] = WantedPicture(state.layers[i], stage[static_cast<qsizetype>(i)]);
    QImage backupPicture;
    if (state.hasBackup && w.GlassesBackup)
        backupPicture = WantedPicture(state.backup, w.GlassesBackup.get());

    for (std::size_t i = 0; i < pictures.size(); ++i)
        ApplyLayer(w, stage[static_cast<qsizetype>(i)], state.layers[i], pictures[i]);
    if (state.hasBackup && w.GlassesBackup)
        ApplyLayer(w, w.GlassesBackup.get(), state.backup, backupPicture);
    w.setGlassesBlended(state.glassesBlended);
    if (state.itemRecords)
        w.RestoreItemRecords(*state.itemRecords);

    w.State.EditLayer = state.editLayer >= 0 ? stage[state.editLayer] : nullptr;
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
