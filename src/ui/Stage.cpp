#include "ui/Stage.h"

#include "doc/Render.h"
#include "forms/ErrorReport.h"
#include "forms/StretchedPart.h"
#include "imaging/Composite.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace tavix {

TScrollBox::TScrollBox(QWidget* parent, const QString& name) : QWidget(parent) {
    setObjectName(name);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void TScrollBox::paintEvent(QPaintEvent*) {
    // A soft bevel with inner and outer edges, beneath the content.
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(QColor(200, 196, 186));
    p.drawRect(r);
    p.setPen(QColor(232, 228, 218));
    p.drawRect(r.adjusted(1, 1, -1, -1));
}

bool StageLayer::PictureEmpty() const {
    const QImage& p = Picture();
    return p.isNull() || p.width() == 0 || p.height() == 0;
}

bool StageLayer::Keyed() const {
    const CompositionLayer& l = data();
    return (l.kind == LayerKind::Item || l.kind == LayerKind::Twin) && !l.transparent;
}

TStage::TStage(QWidget* parent, const QString& name) : TScrollBox(parent, name) {}

void TStage::setComposition(const Composition* composition) {
    composition_ = composition;
    caches_.clear();
    layerChanged(-1);
}

TStage::LayerCache& TStage::cacheOf(int index) {
    if (caches_.size() < static_cast<std::size_t>(composition_->size()))
        caches_.resize(static_cast<std::size_t>(composition_->size()));
    return caches_[static_cast<std::size_t>(index)];
}

bool TStage::drawn(int index) const {
    if (composition_ == nullptr || index < 0 || index >= composition_->size())
        return false;
    const CompositionLayer& l = composition_->layer(index);
    if (!l.visible || l.kind == LayerKind::Logo)
        return false;
    return !photoAlone_ || l.kind == LayerKind::Photo;
}

QRect TStage::paintedRect(int index) const {
    if (!drawn(index))
        return {};
    const CompositionLayer& l = composition_->layer(index);
    QRect r = l.place;
    // The drop shadow of a transparent item reaches kShadowCount picture pixels down and right.
    if (l.transparent && HasShadow(l) && !l.chosen.isNull() && l.chosen.width() > 0 &&
        l.chosen.height() > 0) {
        const double dx = static_cast<double>(l.unturned.width()) / l.chosen.width();
        const double dy = static_cast<double>(l.unturned.height()) / l.chosen.height();
        const auto reach = [](double step) {
            return static_cast<int>(std::min(std::ceil(kShadowCount * step) + 1, 1e6));
        };
        r.adjust(0, 0, reach(dx), reach(dy));
    }
    return r;
}

void TStage::layerChanged(int index) {
    if (composition_ == nullptr)
        return;
    if (index < 0) {
        for (int i = 0; i < composition_->size(); ++i)
            cacheOf(i).painted = paintedRect(i);
        update();
        return;
    }
    if (index >= composition_->size())
        return;
    LayerCache& cache = cacheOf(index);
    const QRect now = paintedRect(index);
    const QRegion dirty = QRegion(cache.painted) + QRegion(now);
    cache.painted = now;
    update(dirty & rect());
}

void TStage::setPhotoAlone(bool on) {
    if (on == photoAlone_)
        return;
    photoAlone_ = on;
    layerChanged(-1);
}

int TStage::layerAt(QPoint point) const {
    if (composition_ == nullptr)
        return -1;
    for (int i = composition_->size() - 1; i >= 0; --i)
        if (drawn(i) && composition_->layer(i).place.contains(point))
            return i;
    return -1;
}

QSize TStage::displayCacheSize(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= caches_.size())
        return {};
    return caches_[static_cast<std::size_t>(index)].stretched.size();
}

void TStage::paintEvent(QPaintEvent* e) {
    TScrollBox::paintEvent(e);
    if (composition_ == nullptr)
        return;
    QPainter painter(this);
    const qreal ratio = PaintRatio(painter, devicePixelRatioF());
    const QRect exposed = e->rect() & rect();
    for (int i = 0; i < composition_->size(); ++i) {
        if (!drawn(i))
            continue;
        const CompositionLayer& l = composition_->layer(i);
        if (l.shown.isNull() || l.shown.width() <= 0 || l.shown.height() <= 0)
            continue;
        if (l.transparent)
            paintTransparent(painter, i, exposed);
        else
            paintStretched(painter, i, exposed, ratio);
    }
}

// The layer's picture stretched to its place, sampled for the device pixels on the stage only; the
// part of the stage the layer covers is kept, so a later paint of another part of it, or of the
// layer moved, is a blit.
void TStage::paintStretched(QPainter& painter, int index, const QRect& exposed, qreal ratio) {
    const CompositionLayer& l = composition_->layer(index);
    const QRect place = l.place;
    const QSize whole = (QSizeF(place.size()) * ratio).toSize();
    const QRect all(QPoint(), whole);
    // In the layer's own device pixels, as if it were a control of its own at its place.
    const QRect need = DevicePixels((exposed & place).translated(-place.topLeft()), ratio) & all;
    if (need.isEmpty())
        return;
    const bool keyed = l.kind == LayerKind::Item || l.kind == LayerKind::Twin;
    LayerCache& cache = cacheOf(index);
    if (cache.stretched.isNull() || cache.pictureKey != l.shown.cacheKey() ||
        cache.keyed != keyed || cache.whole != whole || cache.ratio != ratio ||
        !cache.part.contains(need)) {
        // A margin around the stage's part, so that the nudges and small drags of a layer
        // larger than the stage find its pixels kept instead of stretching them again.
        const QRect around = rect().adjusted(-kStageCacheMargin, -kStageCacheMargin,
                                             kStageCacheMargin, kStageCacheMargin);
        const QRect onStage = (around & place).translated(-place.topLeft());
        const QRect keep = (need | DevicePixels(onStage, ratio)) & all;
        QImage part = StretchedPart(l.shown, whole, keep, keyed);
        if (part.isNull())
            return;
        part.setDevicePixelRatio(ratio);
        cache.stretched = part;
        cache.pictureKey = l.shown.cacheKey();
        cache.keyed = keyed;
        cache.whole = whole;
        cache.ratio = ratio;
        cache.part = keep;
    }
    painter.save();
    painter.setClipRect(exposed);
    painter.drawImage(QPointF(place.topLeft()) + QPointF(cache.part.topLeft()) / ratio,
                      cache.stretched);
    painter.restore();
}

// A transparent layer as a save at scale 1 draws it, into a clear picture of the exposed part of
// its rectangle that then goes over what lies below.
void TStage::paintTransparent(QPainter& painter, int index, const QRect& exposed) {
    const QRect part = exposed & paintedRect(index);
    if (part.isEmpty())
        return;
    QImage layer(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(0u);
    try {
        DrawStageLayer(layer, *composition_, index, &cacheOf(index).transparent, part.topLeft());
    } catch (const std::exception&) {
        // Out of memory for this layer: the stage goes on without it.
        return;
    }
    painter.drawImage(part.topLeft(), layer);
}

void TStage::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || layerAt(e->position().toPoint()) < 0)
        return;
    dragging_ = true;
    if (OnStartDrag)
        RunHandler(OnStartDrag);
}

void TStage::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !dragging_)
        return;
    dragging_ = false;
    if (OnEndDrag)
        RunHandler(OnEndDrag);
}

} // namespace tavix
