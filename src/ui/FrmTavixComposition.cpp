// The stage as a composition and back: the one place that reads the layer widgets, the glasses'
// backup and the item records into a Composition value, and writes one back.

#include "forms/TImage.h"
#include "ui/FaceFitState.h"
#include "ui/FrmTavix.h"

#include <algorithm>

namespace tavix {

namespace {

LayerSource SourceOf(const ItemOrigin& origin) {
    // A camera picture is stored in the album first and is known by its album file.
    return {origin.fromFolder ? LayerSource::Kind::Folder : LayerSource::Kind::Package,
            origin.name};
}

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
            l.source = SourceOf(*origin);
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

void TFrmTavix::ApplyComposition(const Composition& composition) {
    const qsizetype count = std::min<qsizetype>(composition.size(), stageLayers_.size());
    bool blended = false;
    for (qsizetype i = 0; i < count; ++i) {
        const CompositionLayer& l = composition.layer(static_cast<int>(i));
        TImage* image = stageLayers_.at(i);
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
            blended = l.blended;
        }
    }
    setGlassesBlended(blended);
    for (qsizetype i = 0; i < count; ++i) {
        const CompositionLayer& l = composition.layer(static_cast<int>(i));
        const TImage* image = stageLayers_.at(i);
        if (l.source.kind == LayerSource::Kind::None)
            LayerOrigin.remove(image);
        else
            LayerOrigin[image] = OriginOf(l.source);
        if (l.chosen.isNull())
            faceFit_->applied.erase(image);
        else
            faceFit_->applied[image] = AppliedItem{l.chosen, l.itemKey, l.mirrored};
    }
}

} // namespace tavix
