// The window's composition, which the stage draws: the one place that tells the stage and the
// photo's followers of its changes.

#include "ui/FrmTavix.h"

#include <algorithm>
#include <functional>

namespace tavix {

// The model's limit is the toolkit's.
static_assert(kLargestLayerSide == QWIDGETSIZE_MAX);

LayerSource LayerSourceOf(const ItemOrigin& origin) {
    // A camera picture is stored in the album first and is known by its album file.
    return {origin.fromFolder ? LayerSource::Kind::Folder : LayerSource::Kind::Package,
            origin.name};
}

Composition TFrmTavix::CaptureComposition() const {
    return live_;
}

const CompositionLayer::Unblended* TFrmTavix::GlassesBackup() const {
    const int glasses = stageIndexOf(glassesLayer());
    if (glasses < 0 || glasses >= live_.size())
        return nullptr;
    const std::optional<CompositionLayer::Unblended>& unblended = live_.layer(glasses).unblended;
    return unblended ? &*unblended : nullptr;
}

void TFrmTavix::MakeGlassesBackup() {
    if (GlassesBackup() == nullptr)
        liveComposition().keepUnblended(stageIndexOf(glassesLayer()));
}

// Before start-up keyed glasses have no backup and so no blend; transparent glasses keep none
// and are blended by their opacity.
bool TFrmTavix::GlassesBlended() const {
    const CompositionLayer& glasses = glassesLayer()->data();
    if (glasses.transparent)
        return glasses.blended;
    return GlassesBackup() != nullptr && glasses.blended;
}

// The stage's layers stay what they are (their kind and category); one the composition does not
// reach keeps its state, and the glasses keep their unblended picture, unblended, where the
// composition brings none.
void TFrmTavix::ApplyComposition(const Composition& composition) {
    std::vector<CompositionLayer> layers = live_.layers();
    const std::size_t count = std::min(layers.size(), composition.layers().size());
    for (std::size_t i = 0; i < count; ++i) {
        CompositionLayer l = composition.layers()[i];
        l.kind = layers[i].kind;
        l.category = layers[i].category;
        if (!l.unblended && layers[i].unblended) {
            l.unblended = layers[i].unblended;
            l.blended = false;
        }
        layers[i] = std::move(l);
    }
    live_.assign(Composition(std::move(layers)));
}

namespace {

// Tells the window of each change of its composition.
class StageView : public CompositionListener {
public:
    explicit StageView(std::function<void(int)> changed) : changed_(std::move(changed)) {}
    void compositionChanged(int layer, unsigned) override { changed_(layer); }

private:
    std::function<void(int)> changed_;
};

} // namespace

void TFrmTavix::makeComposition() {
    stageView_ = std::make_unique<StageView>([this](int layer) { compositionChanged(layer); });
    live_.setListener(stageView_.get());
    ScoBxShow->setComposition(&live_);
    shownPhotoKey_ = ImgPhoto->Picture().cacheKey();
}

void TFrmTavix::compositionChanged(int layer) {
    ScoBxShow->layerChanged(layer);
    // Whatever changed, the photo's followers hear only of a new photo.
    const qint64 photo = ImgPhoto->Picture().cacheKey();
    if (photo != shownPhotoKey_) {
        shownPhotoKey_ = photo;
        photoChanged();
    }
    if (afterLayerChangeForTests)
        afterLayerChangeForTests(layer);
}

Composition& TFrmTavix::liveComposition() {
    return live_;
}

} // namespace tavix
