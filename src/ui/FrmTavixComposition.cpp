// The window's composition and the stage that follows it: the one place that writes the layer
// widgets, the glasses' backup and the item records, from the composition's layers.

#include "forms/TImage.h"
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

namespace {

ItemOrigin OriginOf(const LayerSource& source) {
    return {source.kind != LayerSource::Kind::Package, source.name};
}

} // namespace

Composition TFrmTavix::CaptureComposition() const {
    return live_;
}

void TFrmTavix::showLayer(int index, const CompositionLayer& l) {
    TImage* image = stageLayers_.at(index);
    if (l.shown.cacheKey() != image->Picture().cacheKey())
        image->setPicture(l.shown);
    if (l.itemKey.isEmpty())
        LayerItemKey.remove(image);
    else
        LayerItemKey[image] = l.itemKey;
    image->setGeometry(l.place);
    if (image->Visible() != l.visible)
        image->setVisibleFlag(l.visible);
    if (image == glassesLayer() && GlassesBackup && l.unblended) {
        if (l.unblended->picture.cacheKey() != GlassesBackup->Picture().cacheKey())
            GlassesBackup->setPicture(l.unblended->picture);
        GlassesBackup->setGeometry(l.unblended->place);
        setGlassesBlended(l.blended);
    }
    if (l.source.kind == LayerSource::Kind::None)
        LayerOrigin.remove(image);
    else
        LayerOrigin[image] = OriginOf(l.source);
}

void TFrmTavix::showComposition() {
    // A composition without the glasses' unblended picture has no blend.
    setGlassesBlended(false);
    const int count = static_cast<int>(std::min<qsizetype>(live_.size(), stageLayers_.size()));
    for (int i = 0; i < count; ++i)
        showLayer(i, live_.layer(i));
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

// Shows each change of the window's composition on the layer widgets.
class StageView : public CompositionListener {
public:
    explicit StageView(std::function<void(int)> show) : show_(std::move(show)) {}
    void compositionChanged(int layer, unsigned) override { show_(layer); }

private:
    std::function<void(int)> show_;
};

} // namespace

void TFrmTavix::makeComposition() {
    live_ = Composition::Standard(ImgPhoto->geometry(), ImgLogo->geometry());
    stageView_ = std::make_unique<StageView>([this](int layer) {
        if (layer < 0)
            showComposition();
        else if (layer < live_.size())
            showLayer(layer, live_.layer(layer));
    });
    live_.setListener(stageView_.get());
    showComposition();
}

Composition& TFrmTavix::liveComposition() {
    return live_;
}

} // namespace tavix
