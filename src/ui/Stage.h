#pragma once

#include "doc/Composition.h"
#include "imaging/TransparentLayer.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace tavix {

// The stage and the thumbnail strip: white panels with a soft bevel whose content never scrolls.
class TScrollBox : public QWidget {
public:
    explicit TScrollBox(QWidget* parent, const QString& name);

protected:
    void paintEvent(QPaintEvent*) override;
};

// How far past the stage's edges (in stage pixels) a layer keeps its stretched pixels.
constexpr int kStageCacheMargin = 32;

// One layer of the stage, known by its name (ImgPhoto, ImgHair, ImgLogo …): what the tools, the
// menus and the main state hold to mean a layer. It owns nothing; every read is of the
// composition it belongs to, so it always says what the stage shows.
class StageLayer {
public:
    StageLayer(const Composition& composition, int index, QString name)
        : composition_(&composition), index_(index), name_(std::move(name)) {}

    int index() const { return index_; }
    const QString& objectName() const { return name_; }
    const CompositionLayer& data() const { return composition_->layer(index_); }

    // The picture as shown, and whether there is none (no pixels).
    const QImage& Picture() const { return data().shown; }
    bool PictureEmpty() const;
    // Keyed layers leave out the colour of their picture's bottom-left pixel; the photo and the
    // logo are opaque.
    bool Keyed() const;

    // Place and display size on the stage.
    QRect geometry() const { return data().place; }
    QPoint pos() const { return geometry().topLeft(); }
    QSize size() const { return geometry().size(); }
    int Left() const { return geometry().x(); }
    int Top() const { return geometry().y(); }
    int Width() const { return geometry().width(); }
    int Height() const { return geometry().height(); }
    bool Visible() const { return data().visible; }

private:
    const Composition* composition_;
    int index_;
    QString name_;
};

// The stage: draws a composition, each visible layer bottom to top (the logo never), and turns
// a left press on any drawn layer into the start of a drag and its release into the end. A keyed
// or opaque layer shows its picture as shown stretched nearest-pixel to its place; a transparent
// one is drawn from its original picture as a save at scale 1 draws it.
class TStage : public TScrollBox {
public:
    explicit TStage(QWidget* parent, const QString& name);

    // The composition drawn; it must outlive the stage or be replaced first.
    void setComposition(const Composition* composition);
    // After a change of one layer (-1: any), repaints what it covered before and covers now.
    void layerChanged(int index);
    // While on, only the photo is drawn (and can be pressed); no layer's visibility changes.
    void setPhotoAlone(bool on);
    bool photoAlone() const { return photoAlone_; }
    // The topmost drawn layer whose rectangle holds the stage point, -1 for none. A keyed-out
    // pixel counts: a layer is hit by its rectangle.
    int layerAt(QPoint point) const;
    // Whether the layer is drawn now.
    bool drawn(int index) const;

    std::function<void()> OnStartDrag;
    std::function<void()> OnEndDrag;

    // Device pixels kept for repainting the keyed and opaque layers: only the part of each
    // stretched picture that lies on the stage or within kStageCacheMargin of it.
    QSize displayCacheSize(int index) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    // The stage rectangle a layer paints into (its place, and its shadow's reach); empty when
    // the layer is not drawn.
    QRect paintedRect(int index) const;
    void paintStretched(QPainter& painter, int index, const QRect& exposed, qreal ratio);
    void paintTransparent(QPainter& painter, int index, const QRect& exposed);

    // What one layer keeps between paints.
    struct LayerCache {
        QRect painted; // where it was last asked to be painted
        // The visible part of its stretched picture.
        qint64 pictureKey = 0;
        bool keyed = false;
        QSize whole;
        qreal ratio = 0;
        QRect part;
        QImage stretched;
        TransparentLayerCache transparent;
    };
    LayerCache& cacheOf(int index);

    const Composition* composition_ = nullptr;
    std::vector<LayerCache> caches_;
    bool photoAlone_ = false;
    bool dragging_ = false;
};

} // namespace tavix
