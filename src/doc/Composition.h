#pragma once

#include "doc/Categories.h"
#include "imaging/TransparentLayer.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace tavix {

// Where a layer's picture came from.
struct LayerSource {
    enum class Kind { None, Package, Folder, Camera };
    Kind kind = Kind::None;
    // The package's item number, the folder's file name, or the album file a camera picture
    // was stored as.
    QString name;
    bool operator==(const LayerSource&) const = default;
};

enum class LayerKind {
    Photo, // the customer's photo, at the bottom
    Item,  // a category's layer
    Twin,  // the mirrored layer that follows a category's layer (the ear drops' other side)
    Logo,  // the shop's logo stamp
};

// One layer of the composition. The tools bake into the picture as shown (a turn rotates the
// already-turned picture, a blend mixes in the photo's pixels of that moment), so it is kept
// beside the picture as chosen; both are shared QImages, never copied per edit.
struct CompositionLayer {
    LayerKind kind = LayerKind::Item;
    const Category* category = nullptr; // Item and Twin (the twin: the category it follows)

    QImage chosen;         // the item's picture as chosen
    bool mirrored = false; // the shown picture faces the other way from the chosen one
    LayerSource source;
    QString itemKey; // the chosen item's key (as the strip's item carried it)

    QImage shown; // what the stage shows
    QRect place;  // place and display size on the stage
    bool visible = true;

    // A layer that blends keeps the picture un-blending puts back, facing and turned as the
    // layer is; its place is where that picture was last turned or fitted.
    struct Unblended {
        QImage picture;
        QRect place;
        bool operator==(const Unblended& o) const {
            return picture.cacheKey() == o.picture.cacheKey() && place == o.place;
        }
    };
    std::optional<Unblended> unblended;
    bool blended = false; // the shown picture is a blend with the photo

    // An item whose chosen picture has transparency (HasTransparency) is not keyed: it keeps
    // that picture untouched (premultiplied; `shown` is the same picture) and is drawn from it
    // with these, every time (TransparentItem). `place` is then the turned box of `unturned`
    // (TransparentItemBox), which hit testing and dragging go by; a blend lowers the opacity
    // instead of mixing in the photo, and there is no unblended picture.
    bool transparent = false;
    QRect unturned;    // the display rectangle before the turn
    double angle = 0;  // clockwise degrees about the rectangle's centre, in (-180, 180]
    int opacity = 255; // 0..255
};

// The drawing of a transparent layer (its picture facing as chosen, `mirrored` applied when
// drawn); `dropShadow` from the category. Only meaningful for a transparent layer.
TransparentItem TransparentItemOf(const CompositionLayer& layer, bool dropShadow);

// What an operation changed, for a listener.
enum CompositionChange : unsigned {
    kPictureChanged = 1u << 0,
    kPlaceChanged = 1u << 1,
    kVisibilityChanged = 1u << 2,
    kSourceChanged = 1u << 3,
    kEverythingChanged = 0xFu,
};

// The longest side a layer's place takes: the largest size a window system's widget takes, where
// a larger one would be clipped on one side only.
inline constexpr int kLargestLayerSide = (1 << 24) - 1;
// A zoom grows a photo at least to this width, however small its picture.
inline constexpr int kPhotoGrowthFloor = 2048;
// Narrower layers do not shrink any further.
inline constexpr int kSmallestShrinkable = 10;

// Told after each operation of the composition it listens to.
class CompositionListener {
public:
    virtual ~CompositionListener() = default;
    // `layer` is an index into the layers, or -1 when every layer may have changed.
    virtual void compositionChanged(int layer, unsigned changes) = 0;
};

// The photo and the layers, bottom to top, as a value: a copy shares every picture with the
// original until one of them is replaced. The layers change through the operations below; each
// tells the listener (which a copy does not take over) what it changed. Operations on a layer
// index out of range change nothing; those that cannot change anything announce nothing.
class Composition {
public:
    Composition() = default;
    explicit Composition(std::vector<CompositionLayer> layers) : layers_(std::move(layers)) {}
    Composition(const Composition& other);
    Composition& operator=(const Composition& other);
    Composition(Composition&& other) noexcept;
    Composition& operator=(Composition&& other) noexcept;
    ~Composition() = default;

    // The stage's layers: the photo at `photoPlace`, the categories in the table's stacking order
    // (a twin just under its layer) at their table places, and the hidden logo at `logoPlace`
    // among them (kLogoStack). Every picture empty.
    static Composition Standard(const QRect& photoPlace, const QRect& logoPlace);

    int size() const { return static_cast<int>(layers_.size()); }
    const CompositionLayer& layer(int index) const {
        return layers_.at(static_cast<std::size_t>(index));
    }
    const std::vector<CompositionLayer>& layers() const { return layers_; }
    // -1 where there is none.
    int photoIndex() const;
    int logoIndex() const;
    int indexOf(const Category& category) const;
    int twinIndexOf(const Category& category) const;

    // Whether the two show the same: pictures by identity (shared, so an unchanged picture is
    // the same one), places, visibility, keys, sources and blends.
    bool sameAs(const Composition& other) const;
    // Every picture the composition holds, each once.
    QList<QImage> pictures() const;

    void setListener(CompositionListener* listener) { listener_ = listener; }

    // --- operations ---
    // Replaces every layer with `other`'s (the listener stays).
    void assign(const Composition& other);
    // A new picture on a layer: chosen and shown, facing the way it came, not blended (a layer
    // that keeps an unblended picture keeps this one). On an item's layer (or a twin's) a
    // picture with transparency makes the layer transparent: unturned at `place`, opaque. The
    // photo keeps no chosen picture beside the one shown, so a turned photo does not keep the
    // old one alive.
    void choose(int index, const QImage& picture, const LayerSource& source, const QString& key,
                const QRect& place);
    // A transparent layer's box moves by the same; a box of another size (a zoom) scales the
    // unturned rectangle with it about the box's centre, and the place becomes its turned box.
    void setPlace(int index, const QRect& place);
    // One zoom step of a visible layer: each side grows (direction +1) or shrinks (-1) by its
    // rounded share 1/divisor about the centre. Growing stops once the width passes the picture's
    // (the photo's: twice its picture's, at least kPhotoGrowthFloor) or when a side would pass
    // kLargestLayerSide; a layer narrower than kSmallestShrinkable does not shrink.
    void zoom(int index, int direction, int divisor);
    void moveBy(int index, QPoint by);
    void setVisible(int index, bool visible);
    // A new photo on the photo layer, which keeps its place, its records and where it came from.
    void setPhoto(const QImage& picture);
    // The photo layer `width` wide and as high as its picture's proportions give; a photo layer
    // without a picture keeps its size.
    void fitPhoto(int width);
    // The logo's picture; the logo layer takes the picture's size (a null picture leaves it).
    void setLogo(const QImage& picture);
    void setSource(int index, const LayerSource& source);
    // Mirrors the shown picture; the picture faces the other way from the chosen one, where the
    // layer has one. A layer that keeps an unblended picture mirrors that one and shows it: a
    // blend made before no longer matches. A transparent layer flips: mirrored the other way,
    // its angle negated.
    void mirror(int index);
    // Turns the shown picture about the layer's centre by the program's rotation; the display
    // size grows with the picture. A layer that keeps an unblended picture turns that one and
    // shows it, as mirror. An empty picture stays. Throws ImageError as the rotation. A
    // transparent layer only changes its angle: it is drawn from its untouched picture.
    void turn(int index, double clockwiseDegrees);
    // A picture the tools made from the shown one (a fit, a blend undone by hand). On an item's
    // layer a picture with transparency is shown as a transparent layer (unturned at `place`,
    // facing as it comes, the opacity kept); any other makes the layer keyed.
    void setShown(int index, const QImage& picture, const QRect& place);
    // A picture put in place of the layer's (a fit): shown at `place`; a layer that keeps an
    // unblended picture keeps this one there and shows it unblended. On an item's layer a
    // picture with transparency is shown as a transparent layer, unturned at `place`, opaque.
    void refit(int index, const QImage& picture, const QRect& place);
    // A transparent layer placed by a fit: its picture and facing stay, unturned at `unturned`,
    // turned by `clockwiseDegrees`, opaque again (as a refit shows a keyed layer unblended).
    // Nothing on a keyed layer.
    void placeTurned(int index, const QRect& unturned, double clockwiseDegrees);
    // Mixes the layer's non-white pixels with the photo's beneath them at `alpha`; the photo's
    // pixels of this moment stay in the picture, whatever the photo does later; a photo without
    // a picture counts as white. The picture before is kept for un-blending. A transparent layer
    // is instead drawn at opacity `alpha` (the program's blend uses kGlassesBlendOpacity) over
    // whatever lies below it, live.
    void blend(int index, int alpha);
    // Shows the unblended picture again; the layer keeps its place. A transparent layer is
    // opaque again.
    void unblend(int index);
    // From now on the layer keeps a picture for un-blending: the one it shows, where it is.
    void keepUnblended(int index);

private:
    void announce(int layer, unsigned changes);
    CompositionLayer* at(int index);
    // Makes an item's layer transparent with `picture` unturned at `place`, or keyed again when
    // the picture has no transparency (or the layer is not an item's); true when transparent.
    static bool TakeTransparency(CompositionLayer& l, const QImage& picture, const QRect& place);

    std::vector<CompositionLayer> layers_;
    CompositionListener* listener_ = nullptr;
};

} // namespace tavix
