// The stage as a composition and back: the one place that reads the layer widgets, the glasses'
// backup and the item records into a Composition value, and writes one back.

#include "forms/TImage.h"
#include "ui/FaceFitState.h"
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
    std::vector<CompositionLayer> layers;
    layers.reserve(static_cast<std::size_t>(stageLayers_.size()));
    for (const TImage* image : stageLayers_) {
        CompositionLayer l;
        if (image == ImgPhoto) {
            l.kind = LayerKind::Photo;
        } else if (image == ImgLogo) {
            l.kind = LayerKind::Logo;
        } else if (const Category* category = categoryOf(image)) {
            l.category = category;
        } else {
            l.kind = LayerKind::Twin;
            for (const Category& c : Categories())
                if (twinOf(c) == image)
                    l.category = &c;
        }
        l.shown = image->Picture();
        l.place = image->geometry();
        l.visible = image->Visible();
        l.itemKey = LayerItemKey.value(image);
        if (const auto origin = LayerOrigin.constFind(image); origin != LayerOrigin.cend())
            l.source = LayerSourceOf(*origin);
        if (const auto applied = faceFit_->applied.find(image);
            applied != faceFit_->applied.end()) {
            l.chosen = applied->second.picture;
            l.mirrored = applied->second.mirrored;
        }
        if (image == glassesLayer() && GlassesBackup) {
            l.unblended =
                CompositionLayer::Unblended{GlassesBackup->Picture(), GlassesBackup->geometry()};
            l.blended = GlassesBlended();
        }
        layers.push_back(std::move(l));
    }
    return Composition(std::move(layers));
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
    // The records are the items' (the fit's): the photo keeps none, so an old photo is not kept
    // alive beside the one shown.
    if (l.chosen.isNull() || image == ImgPhoto)
        faceFit_->applied.erase(image);
    else
        faceFit_->applied[image] = AppliedItem{l.chosen, l.itemKey, l.mirrored};
}

void TFrmTavix::ApplyComposition(const Composition& composition) {
    const int count =
        static_cast<int>(std::min<qsizetype>(composition.size(), stageLayers_.size()));
    // A composition without the glasses' unblended picture has no blend.
    setGlassesBlended(false);
    for (int i = 0; i < count; ++i)
        showLayer(i, composition.layer(i));
}

namespace {

class StageView : public CompositionListener {
public:
    StageView(TFrmTavix& window, const Composition& composition,
              std::function<void(int, const CompositionLayer&)> show)
        : window_(window), composition_(composition), show_(std::move(show)) {}

    void compositionChanged(int layer, unsigned) override {
        if (layer < 0)
            window_.ApplyComposition(composition_);
        else if (layer < composition_.size())
            show_(layer, composition_.layer(layer));
    }

private:
    TFrmTavix& window_;
    const Composition& composition_;
    std::function<void(int, const CompositionLayer&)> show_;
};

} // namespace

Composition& TFrmTavix::liveComposition() {
    if (!stageView_) {
        stageView_ = std::make_unique<StageView>(
            *this, live_, [this](int i, const CompositionLayer& l) { showLayer(i, l); });
        live_.setListener(stageView_.get());
    }
    // Copying the layers keeps the listener and announces nothing.
    live_ = CaptureComposition();
    return live_;
}

} // namespace tavix
