/*
 * Keeps the stage as a stack of layers, bottom to top, and applies each edit to one of them. An
 * edit looks its layer up with a range check, changes it and then tells the listener which aspects
 * changed. Item and twin layers work in one of two ways: a keyed layer has turns, mirrors and
 * blends baked into its shown picture, while a transparent layer keeps its picture untouched and
 * records only rectangle, angle, facing and opacity. For a transparent layer the place is derived,
 * so whatever alters the rectangle or the angle must recompute it.
 */
#include "doc/Composition.h"

#include "imaging/Alpha.h"
#include "imaging/Blend.h"
#include "imaging/Pixels.h"
#include "imaging/Rotate.h"
#include "imaging/Rounding.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace tavix {

namespace {

LayerGeometry GeometryOf(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

QRect RectOf(const LayerGeometry& g) {
    return {g.left, g.top, g.width, g.height};
}

// Compares every field of a layer, so a field added to CompositionLayer must be added here too, or
// a change to it goes unnoticed by sameAs. Pictures count as equal only when they share a cache
// key: two images with identical pixels but separate data differ, while two null images, whose key
// is 0, match.
bool SameLayer(const CompositionLayer& a, const CompositionLayer& b) {
    return a.kind == b.kind && a.category == b.category &&
           a.chosen.cacheKey() == b.chosen.cacheKey() && a.mirrored == b.mirrored &&
           a.source == b.source && a.itemKey == b.itemKey &&
           a.shown.cacheKey() == b.shown.cacheKey() && a.place == b.place &&
           a.visible == b.visible && a.unblended == b.unblended && a.blended == b.blended &&
           a.transparent == b.transparent && a.unturned == b.unturned && a.angle == b.angle &&
           a.opacity == b.opacity;
}

bool IsItemLayer(const CompositionLayer& l) {
    return l.kind == LayerKind::Item || l.kind == LayerKind::Twin;
}

// Returns the same shared image when the format already fits, so its cache key survives; a
// conversion yields a new picture with a new key.
QImage Premultiplied(const QImage& picture) {
    if (picture.format() == QImage::Format_ARGB32_Premultiplied)
        return picture;
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A transparent layer's place: the turned box of its unturned rectangle.
QRect BoxOf(const CompositionLayer& l) {
    // The shadow flag is always false here, so hit testing and dragging go by a box that does not
    // depend on the category's shadow.
    return TransparentItemBox(TransparentItemOf(l, false));
}

double CentreX(const QRect& r) {
    return r.x() + r.width() / 2.0;
}

double CentreY(const QRect& r) {
    return r.y() + r.height() / 2.0;
}

int RoundToInt(double v) {
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined.
    return static_cast<int>(std::clamp(std::round(v), -2147483647.0, 2147483647.0));
}

// One zoom step: each dimension changes by its own rounded share, and the position moves by
// half of the new size's share so the centre stays where it was.
QRect Zoomed(const QRect& g, int direction, int divisor) {
    // Shrinking 100 x 50 with divisor 10 gives 90 x 45. The position then moves by 90 / 20 = 4.5,
    // rounded to 5, and by 45 / 20 = 2.25, rounded to 2, so the horizontal centre stays exactly
    // and the vertical one to within half a pixel.
    const int width =
        g.width() + direction * RoundHalfAwayFromZero(static_cast<double>(g.width()) / divisor);
    const int height =
        g.height() + direction * RoundHalfAwayFromZero(static_cast<double>(g.height()) / divisor);
    const int left = g.x() - direction * RoundHalfAwayFromZero(width / (2.0 * divisor));
    const int top = g.y() - direction * RoundHalfAwayFromZero(height / (2.0 * divisor));
    return {left, top, width, height};
}

} // namespace

// The item is a separate description: flipping or turning it leaves the layer alone, so mirror,
// turn and placeTurned copy the facing or angle back themselves.
TransparentItem TransparentItemOf(const CompositionLayer& layer, bool dropShadow) {
    TransparentItem item;
    item.picture = layer.chosen;
    item.shown = GeometryOf(layer.unturned);
    item.angle = layer.angle;
    item.mirrored = layer.mirrored;
    item.opacity = layer.opacity;
    item.dropShadow = dropShadow;
    return item;
}

// Written out, like the three members below, because the defaults would also copy the listener
// pointer. An assignment target keeps its own listener but does not call it; assign is the variant
// that does.
Composition::Composition(const Composition& other) : layers_(other.layers_) {}

Composition& Composition::operator=(const Composition& other) {
    layers_ = other.layers_;
    return *this;
}

Composition::Composition(Composition&& other) noexcept : layers_(std::move(other.layers_)) {}

Composition& Composition::operator=(Composition&& other) noexcept {
    layers_ = std::move(other.layers_);
    return *this;
}

Composition Composition::Standard(const QRect& photoPlace, const QRect& logoPlace) {
    Composition c;
    CompositionLayer photo;
    photo.kind = LayerKind::Photo;
    photo.place = photoPlace;
    c.layers_.push_back(photo);
    CompositionLayer logo;
    logo.kind = LayerKind::Logo;
    logo.place = logoPlace;
    logo.visible = false;
    bool logoPlaced = false;
    for (const Category* category : CategoriesByStack()) {
        // The logo goes in just before the first category stacked above kLogoStack, which relies
        // on the categories arriving in ascending order. With stacks 7, 8 and 9 it lands between 8
        // and 9; if no category is higher, it is added on top after the loop.
        if (!logoPlaced && category->stack > kLogoStack) {
            c.layers_.push_back(logo);
            logoPlaced = true;
        }
        CompositionLayer item;
        item.category = category;
        // The twin is pushed first so that it lies directly under its layer. The same variable is
        // then given the item's kind and place and pushed again.
        if (!category->twinName.isEmpty()) {
            item.kind = LayerKind::Twin;
            item.place = category->twinPlace;
            c.layers_.push_back(item);
        }
        item.kind = LayerKind::Item;
        item.place = category->layerPlace;
        c.layers_.push_back(item);
    }
    if (!logoPlaced)
        c.layers_.push_back(logo);
    return c;
}

int Composition::photoIndex() const {
    for (int i = 0; i < size(); ++i)
        if (layer(i).kind == LayerKind::Photo)
            return i;
    return -1;
}

int Composition::logoIndex() const {
    for (int i = 0; i < size(); ++i)
        if (layer(i).kind == LayerKind::Logo)
            return i;
    return -1;
}

// Matches by the category's address, not its contents, so the argument has to be the very object
// the layers point to; a copy of it finds nothing.
int Composition::indexOf(const Category& category) const {
    for (int i = 0; i < size(); ++i)
        if (layer(i).kind == LayerKind::Item && layer(i).category == &category)
            return i;
    return -1;
}

int Composition::twinIndexOf(const Category& category) const {
    for (int i = 0; i < size(); ++i)
        if (layer(i).kind == LayerKind::Twin && layer(i).category == &category)
            return i;
    return -1;
}

bool Composition::sameAs(const Composition& other) const {
    if (layers_.size() != other.layers_.size())
        return false;
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (!SameLayer(layers_[i], other.layers_[i]))
            return false;
    return true;
}

// Duplicates are recognised by cache key. A transparent layer, whose chosen and shown pictures are
// one shared image, therefore contributes one entry, and null pictures are left out.
QList<QImage> Composition::pictures() const {
    QList<QImage> out;
    QSet<qint64> seen;
    const auto add = [&](const QImage& picture) {
        if (picture.isNull() || seen.contains(picture.cacheKey()))
            return;
        seen.insert(picture.cacheKey());
        out << picture;
    };
    for (const CompositionLayer& l : layers_) {
        add(l.chosen);
        add(l.shown);
        if (l.unblended)
            add(l.unblended->picture);
    }
    return out;
}

// Operations call this last, after the layer is complete, so the listener sees the new state. They
// also stop using their layer pointer by then, since a listener that replaces the layers would
// invalidate it.
void Composition::announce(int layer, unsigned changes) {
    if (listener_ != nullptr)
        listener_->compositionChanged(layer, changes);
}

// Returns null for a bad index, including the -1 from photoIndex or logoIndex, which callers pass
// on unchecked and then test the pointer.
CompositionLayer* Composition::at(int index) {
    if (index < 0 || index >= size())
        return nullptr;
    return &layers_[static_cast<std::size_t>(index)];
}

void Composition::assign(const Composition& other) {
    layers_ = other.layers_;
    announce(-1, kEverythingChanged);
}

// Announces nothing, and on false it has only cleared the transparent state: the caller must still
// store the keyed picture and place. An already transparent layer keeps its opacity and blended
// flag, which setShown relies on and which choose and refit reset.
bool Composition::TakeTransparency(CompositionLayer& l, const QImage& picture, const QRect& place) {
    if (!IsItemLayer(l) || !HasTransparency(picture)) {
        if (l.transparent) {
            l.transparent = false;
            l.unturned = QRect();
            l.angle = 0;
            l.opacity = 255;
            l.blended = false;
        }
        return false;
    }
    if (!l.transparent) {
        // Nothing of a keyed layer's blend carries over: an opaque picture, drawn live.
        l.opacity = 255;
        l.blended = false;
    }
    l.transparent = true;
    l.chosen = Premultiplied(picture);
    l.shown = l.chosen;
    l.mirrored = false;
    l.unturned = place;
    l.angle = 0;
    l.place = place;
    // Un-blending a transparent layer only restores its opacity, so a picture kept from its keyed
    // days would be stale.
    l.unblended.reset();
    return true;
}

void Composition::choose(int index, const QImage& picture, const LayerSource& source,
                         const QString& key, const QRect& place) {
    CompositionLayer* l = at(index);
    if (l == nullptr)
        return;
    if (TakeTransparency(*l, picture, place)) {
        l->source = source;
        l->itemKey = key;
        l->opacity = 255;
        l->blended = false;
        announce(index, kPictureChanged | kPlaceChanged | kSourceChanged);
        return;
    }
    // Without a chosen picture the photo's mirrored flag also stays false, because mirror toggles
    // it only where there is one.
    l->chosen = l->kind == LayerKind::Photo ? QImage() : picture;
    l->shown = picture;
    l->mirrored = false;
    l->source = source;
    l->itemKey = key;
    l->place = place;
    // Only a layer that already keeps an unblended picture gets the new one; otherwise a later
    // unblend would bring back the previous item.
    if (l->unblended)
        l->unblended = CompositionLayer::Unblended{picture, place};
    l->blended = false;
    announce(index, kPictureChanged | kPlaceChanged | kSourceChanged);
}

void Composition::setPlace(int index, const QRect& place) {
    CompositionLayer* l = at(index);
    if (l == nullptr || l->place == place)
        return;
    if (l->transparent) {
        const QRect box = l->place;
        const QRect before = l->unturned;
        QRect& u = l->unturned;
        // An equal size means a pure move, so the unturned rectangle shifts by whole pixels and
        // picks up no rounding error from scaling.
        if (box.size() == place.size()) {
            u.translate(place.topLeft() - box.topLeft());
        } else if (box.width() <= 0 || box.height() <= 0) {
            // A box without width or height gives no scale to divide by, so the new place is taken
            // as the unturned rectangle.
            u = place;
        } else {
            // A zoom: the unturned rectangle grows with the box, about the box's centre.
            const double sx = static_cast<double>(place.width()) / box.width();
            // The factors come from the turned box but apply to the unturned sides. A 100 x 40
            // rectangle turned by 90 degrees has a 40 x 100 box; doubling that to 80 x 200 gives
            // factors of 2 and a rectangle of 200 x 80. The offset between the two centres is
            // scaled as well.
            const double sy = static_cast<double>(place.height()) / box.height();
            const int w = std::max(0, RoundToInt(u.width() * sx));
            const int h = std::max(0, RoundToInt(u.height() * sy));
            const double cx = CentreX(place) + (CentreX(u) - CentreX(box)) * sx;
            const double cy = CentreY(place) + (CentreY(u) - CentreY(box)) * sy;
            u = QRect(RoundToInt(cx - w / 2.0), RoundToInt(cy - h / 2.0), w, h);
        }
        if (u == before)
            return;
        // The place is the box computed from the rounded rectangle, so it can differ slightly from
        // the one asked for.
        l->place = BoxOf(*l);
        announce(index, kPlaceChanged);
        return;
    }
    l->place = place;
    announce(index, kPlaceChanged);
}

void Composition::zoom(int index, int direction, int divisor) {
    const CompositionLayer* l = at(index);
    if (l == nullptr || !l->visible)
        return;
    int limit = l->shown.width();
    // A photo 800 wide may grow while its place is at most 2048 wide, since twice 800 is less; one
    // 3000 wide, while it is at most 6000.
    if (l->kind == LayerKind::Photo)
        limit = std::max(2 * limit, kPhotoGrowthFloor);
    if (direction < 0 && l->place.width() < kSmallestShrinkable)
        return;
    // Growing is allowed while the width is at most the limit, so one step may end above it.
    if (direction > 0 && l->place.width() > limit)
        return;
    const QRect z = Zoomed(l->place, direction, divisor);
    // Checked on the result rather than the current size, so a step that would pass the largest
    // side is dropped whole, not cut short.
    if (direction > 0 && (z.width() > kLargestLayerSide || z.height() > kLargestLayerSide))
        return;
    setPlace(index, z);
}

void Composition::moveBy(int index, QPoint by) {
    if (const CompositionLayer* l = at(index))
        setPlace(index, l->place.translated(by));
}

void Composition::setVisible(int index, bool visible) {
    CompositionLayer* l = at(index);
    if (l == nullptr || l->visible == visible)
        return;
    l->visible = visible;
    announce(index, kVisibilityChanged);
}

// The place is left alone even if the new picture has other proportions; fitPhoto is what adapts
// it.
void Composition::setPhoto(const QImage& picture) {
    CompositionLayer* l = at(photoIndex());
    if (l == nullptr)
        return;
    l->shown = picture;
    announce(photoIndex(), kPictureChanged);
}

void Composition::fitPhoto(int width) {
    const CompositionLayer* l = at(photoIndex());
    if (l == nullptr || l->shown.isNull() || l->shown.width() == 0 || l->shown.height() == 0)
        return;
    // A 4000 x 3000 picture has ratio 0.75, so a width of 800 gives a height of 600. The top left
    // corner stays.
    const double ratio =
        static_cast<double>(l->shown.height()) / static_cast<double>(l->shown.width());
    setPlace(photoIndex(),
             QRect(l->place.topLeft(), QSize(width, RoundHalfAwayFromZero(ratio * width))));
}

void Composition::setLogo(const QImage& picture) {
    CompositionLayer* l = at(logoIndex());
    if (l == nullptr)
        return;
    l->shown = picture;
    if (!picture.isNull())
        l->place.setSize(picture.size());
    announce(logoIndex(), kPictureChanged | kPlaceChanged);
}

void Composition::setSource(int index, const LayerSource& source) {
    CompositionLayer* l = at(index);
    if (l == nullptr || l->source == source)
        return;
    l->source = source;
    announce(index, kSourceChanged);
}

void Composition::mirror(int index) {
    CompositionLayer* l = at(index);
    if (l == nullptr || l->shown.isNull())
        return;
    if (l->transparent) {
        TransparentItem item = TransparentItemOf(*l, false);
        FlipTransparentItem(item);
        l->mirrored = item.mirrored;
        l->angle = item.angle;
        const QRect box = BoxOf(*l);
        // The box is reported as changed only if it really differs, as an unturned layer keeps its
        // box when flipped.
        const unsigned moved = box != l->place ? kPlaceChanged : 0u;
        l->place = box;
        announce(index, kPictureChanged | moved);
        return;
    }
    if (l->unblended) {
        l->unblended->picture = MirrorHorizontal(l->unblended->picture);
        // Shown and kept picture become the same image again, which is how unblend recognises that
        // there is nothing to restore.
        l->shown = l->unblended->picture;
        l->blended = false;
    } else {
        l->shown = MirrorHorizontal(l->shown);
    }
    if (!l->chosen.isNull())
        l->mirrored = !l->mirrored;
    announce(index, kPictureChanged);
}

void Composition::turn(int index, double clockwiseDegrees) {
    CompositionLayer* l = at(index);
    if (l == nullptr || l->shown.isNull() || clockwiseDegrees == 0)
        return;
    if (l->transparent) {
        if (!std::isfinite(clockwiseDegrees))
            return;
        // Only the angle: the picture is turned from the original whenever it is drawn.
        TransparentItem item = TransparentItemOf(*l, false);
        TurnTransparentItem(item, clockwiseDegrees);
        l->angle = item.angle;
        l->place = BoxOf(*l);
        announce(index, kPictureChanged | kPlaceChanged);
        return;
    }
    const QImage& from = l->unblended ? l->unblended->picture : l->shown;
    // Computed before any field is written: if the rotation throws, the layer is unchanged, and
    // the reference to the source picture is still valid while it is read.
    const RotatedLayer r = RotateLayerPicture(from, clockwiseDegrees, GeometryOf(l->place));
    l->shown = r.picture;
    l->place = RectOf(r.geometry);
    if (l->unblended) {
        l->unblended = CompositionLayer::Unblended{r.picture, l->place};
        l->blended = false;
    }
    announce(index, kPictureChanged | kPlaceChanged);
}

void Composition::setShown(int index, const QImage& picture, const QRect& place) {
    CompositionLayer* l = at(index);
    if (l == nullptr)
        return;
    if (TakeTransparency(*l, picture, place)) {
        announce(index, kPictureChanged | kPlaceChanged);
        return;
    }
    // The kept unblended picture and the blended flag are left as they are, unlike in refit, so
    // unblend can still return to the earlier picture.
    l->shown = picture;
    l->place = place;
    announce(index, kPictureChanged | kPlaceChanged);
}

void Composition::refit(int index, const QImage& picture, const QRect& place) {
    CompositionLayer* l = at(index);
    if (l == nullptr)
        return;
    if (TakeTransparency(*l, picture, place)) {
        l->opacity = 255;
        l->blended = false;
        announce(index, kPictureChanged | kPlaceChanged);
        return;
    }
    l->shown = picture;
    l->place = place;
    if (l->unblended) {
        l->unblended = CompositionLayer::Unblended{picture, place};
        l->blended = false;
    }
    announce(index, kPictureChanged | kPlaceChanged);
}

void Composition::placeTurned(int index, const QRect& unturned, double clockwiseDegrees) {
    CompositionLayer* l = at(index);
    if (l == nullptr || !l->transparent)
        return;
    l->unturned = unturned;
    // Cleared before the item is built, because turning starts from the angle the item has: a
    // layer at 30 degrees placed with 15 ends at 15, not 45.
    l->angle = 0;
    TransparentItem item = TransparentItemOf(*l, false);
    TurnTransparentItem(item, clockwiseDegrees);
    l->angle = item.angle;
    l->opacity = 255;
    l->blended = false;
    l->place = BoxOf(*l);
    announce(index, kPictureChanged | kPlaceChanged);
}

void Composition::blend(int index, int alpha) {
    CompositionLayer* l = at(index);
    if (l != nullptr && l->transparent) {
        // Drawn see-through over whatever is below it, whenever it is drawn: nothing is baked.
        const int opacity = std::clamp(alpha, 0, 255);
        if (l->blended && l->opacity == opacity)
            return;
        l->opacity = opacity;
        l->blended = true;
        announce(index, kPictureChanged);
        return;
    }
    const int photo = photoIndex();
    // A photo layer without a picture is blank: the layer is mixed with white.
    if (l == nullptr || photo < 0 || index == photo || l->shown.isNull())
        return;
    const CompositionLayer& base = layer(photo);
    const QImage mixed = BlendLayerOntoBase(l->shown, GeometryOf(l->place), base.shown,
                                            GeometryOf(base.place), alpha);
    // Saved before the shown picture is overwritten, and only for the first blend. A further blend
    // mixes the already mixed picture, while the kept one stays that from before the first.
    if (!l->blended)
        l->unblended = CompositionLayer::Unblended{l->shown, l->place};
    l->shown = mixed;
    l->blended = true;
    announce(index, kPictureChanged);
}

// Also in place of another picture shown without a blend: un-blending means the unblended one.
void Composition::unblend(int index) {
    CompositionLayer* l = at(index);
    if (l != nullptr && l->transparent) {
        if (!l->blended && l->opacity == 255)
            return;
        l->opacity = 255;
        l->blended = false;
        announce(index, kPictureChanged);
        return;
    }
    // The key comparison catches a picture put in by setShown: no blend is flagged, yet the kept
    // picture is not the one on show.
    if (l == nullptr || !l->unblended ||
        (!l->blended && l->shown.cacheKey() == l->unblended->picture.cacheKey()))
        return;
    l->shown = l->unblended->picture;
    l->blended = false;
    announce(index, kPictureChanged);
}

void Composition::keepUnblended(int index) {
    CompositionLayer* l = at(index);
    if (l == nullptr)
        return;
    l->unblended = CompositionLayer::Unblended{l->shown, l->place};
    // Whatever is shown now counts as unblended, even if it was itself a blend, so the next blend
    // saves its own starting picture again.
    l->blended = false;
    announce(index, kPictureChanged);
}

} // namespace tavix
