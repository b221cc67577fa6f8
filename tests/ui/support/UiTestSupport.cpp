/*
 * Simulates clicks and puts stage layers into a chosen state. Layers are found by their stage
 * index; the simple setters change the live composition directly, while ChangeLayer() edits a copy
 * of all layers and applies it as a whole. SetGlassesBlended() builds on the latter.
 */
#include "support/UiTestSupport.h"

#include <QTest>

namespace tavix::test {

void ClickControl(QWidget* control, QPoint pos) {
    // (-1,-1) stands for the centre, so that point itself cannot be clicked.
    if (pos == QPoint(-1, -1))
        pos = control->rect().center();
    QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, pos);
}

QPoint StagePointOf(const StageLayer* layer, QPoint local) {
    return layer->pos() + local;
}

void ClickLayer(TFrmTavix& w, const StageLayer* layer, QPoint pos) {
    if (pos == QPoint(-1, -1))
        pos = QRect(QPoint(), layer->size()).center();
    // The stage receives the click, not the layer: (10,5) on a layer at (60,0) is sent to (70,5).
    QTest::mouseClick(w.ScoBxShow, Qt::LeftButton, Qt::NoModifier, StagePointOf(layer, pos));
}

void SetLayer(TFrmTavix& w, const StageLayer* layer, const QImage& picture) {
    const int index = w.stageIndexOf(layer);
    // The layer keeps its place even when the new picture has another size.
    w.liveComposition().setShown(index, picture, w.CaptureComposition().layer(index).place);
}

void SetLayer(TFrmTavix& w, const StageLayer* layer, const QImage& picture, const QRect& place) {
    w.liveComposition().setShown(w.stageIndexOf(layer), picture, place);
}

void SetPlace(TFrmTavix& w, const StageLayer* layer, const QRect& place) {
    w.liveComposition().setPlace(w.stageIndexOf(layer), place);
}

void MoveLayer(TFrmTavix& w, const StageLayer* layer, QPoint topLeft) {
    const int index = w.stageIndexOf(layer);
    QRect place = w.CaptureComposition().layer(index).place;
    place.moveTopLeft(topLeft);
    w.liveComposition().setPlace(index, place);
}

void SetVisible(TFrmTavix& w, const StageLayer* layer, bool visible) {
    w.liveComposition().setVisible(w.stageIndexOf(layer), visible);
}

void ChangeLayer(TFrmTavix& w, const StageLayer* layer,
                 const std::function<void(CompositionLayer&)>& change) {
    const int index = w.stageIndexOf(layer);
    std::vector<CompositionLayer> layers = w.CaptureComposition().layers();
    // at() throws on a bad index; a negative one turns into a huge std::size_t.
    change(layers.at(static_cast<std::size_t>(index)));
    w.ApplyComposition(Composition(std::move(layers)));
}

void SetGlassesBlended(TFrmTavix& w, const QImage& unblended, const QImage& shown) {
    ChangeLayer(w, w.glassesLayer(), [&](CompositionLayer& l) {
        l.shown = shown;
        // Glasses that already hold an unblended picture keep its place; otherwise the layer's
        // present place is taken.
        l.unblended =
            CompositionLayer::Unblended{unblended, l.unblended ? l.unblended->place : l.place};
        l.blended = true;
    });
}

} // namespace tavix::test
