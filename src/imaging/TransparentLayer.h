#pragma once

#include "imaging/Blend.h"
#include "imaging/Composite.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>

namespace tavix {

// Drawing of items with real transparency. Unlike keyed items, whose turns and blends are baked
// into their pictures, a transparent layer keeps its original picture and draws it every time
// from these data: the stage at scale 1 and the saved composite at scale 1..4 go through the same
// DrawTransparentLayer, so both give the same pixels.

// The glasses blend's constant: a transparent glasses layer is drawn at this opacity (of 255)
// over whatever lies below it, instead of baking the photo into its picture.
inline constexpr int kGlassesBlendOpacity = 220;

// The drop shadow of necklaces and brooches, as the keyed one looks over white: black at
// kShadowStrength (of 255) times the item's alpha, falling off towards the lower right over
// kShadowCount picture pixels, each step kShadowFade (of 255) lighter than the one before.
inline constexpr int kShadowStrength = 90;
inline constexpr int kShadowFade = 8;

// One transparent layer as data.
struct TransparentItem {
    QImage picture;          // the original, drawn as Format_ARGB32_Premultiplied
    LayerGeometry shown;     // the unturned picture's display rectangle, stage coordinates
    double angle = 0;        // degrees about the rectangle's centre, clockwise on screen
    bool mirrored = false;   // mirrored left to right before the turn
    int opacity = 255;       // 0..255, multiplies every pixel's alpha
    bool dropShadow = false; // the soft shadow under the item
};

// Turns the layer by `degrees` more (clockwise positive). The angle is kept in (-180, 180]; the
// picture is not touched, so any number of turns loses nothing.
void TurnTransparentItem(TransparentItem& item, double degrees);

// Mirrors the layer left to right about its centre as it is shown: the picture's mirror flag
// flips and the angle is negated (a mirrored turn is the opposite turn of the mirrored picture).
void FlipTransparentItem(TransparentItem& item);

// The layer's box in stage coordinates: the smallest whole-pixel rectangle holding the unturned
// display rectangle turned about its centre. Equal to `shown` at angle 0.
QRect TransparentItemBox(const TransparentItem& item);

// Where a target image lies: stage point p lands on target pixel (p - origin) * scale - shift.
// The stage draws at origin (0, 0), scale 1; the composite at the photo's top left, scale N,
// and a band of its rows starting at row r with shift (0, r).
struct DrawPlacement {
    QPoint origin;
    int scale = 1;
    QPoint shift;
};

// What a layer costs to draw again: its picture reduced to the display size (when shrunk more
// than 2x), the turned picture and its shadow as last drawn, all display-sized and clipped to the
// target; never a full-size copy. One cache serves one layer; drawing a different picture, size,
// angle or clip replaces what it holds.
class TransparentLayerCache {
public:
    void clear();
    // Whether the drawn picture is kept for the next draw (it is by default). A banded composite
    // draws each band once: there only the reduced picture is worth keeping, and an unturned
    // layer without a shadow is sampled straight into the target.
    void setKeepDrawn(bool keep);
    // Bytes held by the pictures in the cache.
    std::int64_t bytes() const;

private:
    friend class TransparentLayerPainter;
    // Lets go of the turned picture and its shadow; the reduced picture stays.
    void forgetDrawn();
    bool keepDrawn_ = true;
    // The reduced picture.
    qint64 reducedFrom_ = 0;
    QSize reducedSize_;
    QImage reduced_;
    // The turned picture and its shadow, with what they were drawn for.
    struct Drawn {
        qint64 pictureKey = 0;
        std::int64_t width = 0; // the unturned rectangle at the target's scale
        std::int64_t height = 0;
        double angle = 0;
        bool mirrored = false;
        bool shadow = false;
        // The parts drawn, [x0, y0, x1, y1) relative to the rectangle's top left at the
        // target's scale: of the turned picture and of the shadow.
        std::int64_t turned[4] = {};
        std::int64_t shade[4] = {};
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };
    Drawn drawnFor_;
    bool hasDrawn_ = false;
    QImage turned_; // premultiplied; its top left pixel at turnedX_, turnedY_ of the rectangle
    std::int64_t turnedX_ = 0;
    std::int64_t turnedY_ = 0;
    QImage shade_; // Format_Alpha8, the shadow's alpha at full opacity, covering Drawn::shade
};

// Draws the layer into `target` (Format_ARGB32_Premultiplied, or Format_RGB32, which is opaque):
// first its shadow when it has one, then the item, each "over" what the target holds, with the
// item's opacity. The picture is area-averaged down to the display size first where it is shown
// more than 2x smaller, then sampled bilinearly; the edges of the turned rectangle are smooth.
// Parts outside the target are not drawn and cost nothing. `cache` may be null.
void DrawTransparentLayer(QImage& target, const TransparentItem& item,
                          const DrawPlacement& placement, TransparentLayerCache* cache = nullptr);

// The picture reduced to width x height by area averaging (each output pixel the mean of the
// source area it covers, premultiplied). Exposed for tests and reuse.
QImage AreaAverage(const QImage& picture, int width, int height);

} // namespace tavix
