/*
 * Paints one of two sources, pixel data in picture_ or built-in artwork known by name, and passes
 * mouse input to assigned handlers. A change of picture, artwork name, stretch or transparency
 * goes through invalidateDisplay(), which drops the cached pixels and asks for a repaint;
 * paintEvent() then rebuilds what it needs. A stretched picture takes the path through
 * paintStretched() and stretched_, the rest goes through displayPixmap() and display_.
 * displayValid_ serves both caches, so switching between them must invalidate. Code that writes
 * through picturePixels() has to call pictureChanged() afterwards.
 */
#include "forms/TImage.h"

#include "forms/Artwork.h"
#include "forms/ErrorReport.h"
#include "forms/StretchedPart.h"

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QtMath>
#include <algorithm>
#include <vector>

namespace tavix {

namespace {

// The picture with every pixel of its bottom-left colour made fully transparent.
QImage MaskKeyColour(const QImage& picture) {
    QImage rgb = picture.format() == QImage::Format_RGB32
                     ? picture
                     : picture.convertToFormat(QImage::Format_RGB32);
    QImage out(rgb.size(), QImage::Format_ARGB32_Premultiplied);
    // The first pixel of the last row is the bottom-left one, so the picture must have at least
    // one pixel; displayPixmap() checks that before it calls. The top byte is forced to 0xff here
    // and below so that it cannot make equal colours differ.
    const QRgb key =
        reinterpret_cast<const QRgb*>(rgb.constScanLine(rgb.height() - 1))[0] | 0xff000000u;
    const int w = rgb.width();
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = src[x] | 0xff000000u;
            // Zero is transparent black, and an opaque colour is the same with or without
            // premultiplying, so both results fit the output format.
            dst[x] = c == key ? 0u : c;
        }
    }
    return out;
}

} // namespace

TImage::TImage(QWidget* parent, const QString& objectName) : QWidget(parent) {
    setObjectName(objectName);
    // Keyed pixels and any area beyond the picture are left unpainted, so Qt has to draw what lies
    // behind the control first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
}

const QImage& TImage::Picture() const {
    if (picture_.isNull() && !artworkName_.isEmpty()) {
        // The flattened copy is kept until the control's size differs. The reference returned is
        // to a member, so its content changes with the control.
        if (artworkFlat_.isNull() || artworkFlat_.size() != size())
            artworkFlat_ = ArtworkImage(artworkName_, size(), artworkBackground_);
        return artworkFlat_;
    }
    return picture_;
}

void TImage::setPicture(const QImage& picture) {
    // Cleared here, so a caller that wants a source file kept must call setSourceFile() after this
    // call.
    sourceFile_.clear();
    artworkName_.clear();
    artworkFlat_ = QImage();
    // An item image may carry transparency (premultiplied), which a layer takes from it.
    if (picture.isNull() || picture.format() == QImage::Format_RGB32 ||
        picture.format() == QImage::Format_ARGB32_Premultiplied)
        picture_ = picture;
    else
        picture_ = picture.convertToFormat(QImage::Format_RGB32);
    applyAutoSize();
    invalidateDisplay();
    // The handler runs last and finds the new picture and size in place.
    if (OnPictureChanged)
        OnPictureChanged();
}

bool TImage::PictureEmpty() const {
    const QImage& p = Picture();
    return p.isNull() || p.width() == 0 || p.height() == 0;
}

QImage& TImage::picturePixels() {
    // Artwork has no pixels to write into, so its flattened copy becomes the picture and the name
    // is dropped. From then on a resize no longer redraws it crisp.
    if (picture_.isNull() && !artworkName_.isEmpty()) {
        picture_ = Picture();
        artworkName_.clear();
    }
    return picture_;
}

void TImage::pictureChanged() {
    applyAutoSize();
    invalidateDisplay();
    if (OnPictureChanged)
        OnPictureChanged();
}

void TImage::setArtwork(const QString& name) {
    // A non-null picture wins over an artwork name when painting and in Picture(), so it has to
    // go.
    picture_ = QImage();
    artworkFlat_ = QImage();
    artworkName_ = name;
    invalidateDisplay();
}

void TImage::setStretch(bool on) {
    stretch_ = on;
    invalidateDisplay();
}

void TImage::setTransparent(bool on) {
    transparent_ = on;
    invalidateDisplay();
}

void TImage::setAutoSize(bool on) {
    autoSize_ = on;
    applyAutoSize();
}

void TImage::setVisibleFlag(bool on) {
    visibleFlag_ = on;
    // Showing a widget that has no parent would open it as a window of its own, so then only the
    // flag changes.
    if (parentWidget() != nullptr)
        QWidget::setVisible(on);
}

void TImage::applyAutoSize() {
    if (autoSize_ && !picture_.isNull())
        resize(picture_.size());
}

void TImage::invalidateDisplay() {
    displayValid_ = false;
    display_ = QPixmap();
    stretched_ = QImage();
    update();
}

QPixmap TImage::displayPixmap() {
    if (displayValid_)
        return display_;
    // Set before the early returns, so an empty result is cached too and not worked out again at
    // each paint.
    displayValid_ = true;
    display_ = QPixmap();
    const qreal dpr = devicePixelRatioF();
    if (picture_.isNull() && !artworkName_.isEmpty()) {
        display_ = ArtworkPixmap(artworkName_, size(), dpr);
        return display_;
    }
    if (picture_.isNull() || picture_.width() == 0 || picture_.height() == 0)
        return display_;
    display_ = QPixmap::fromImage(transparent_ ? MaskKeyColour(picture_) : picture_);
    return display_;
}

QSize TImage::displayCacheSize() const {
    if (!stretch_ || picture_.isNull())
        return display_.size();
    // The old stretched size counts for nothing once the cache is invalid.
    return displayValid_ ? stretched_.size() : QSize();
}

void TImage::paintStretched(QPainter& painter, const QRect& exposed) {
    const qreal ratio = PaintRatio(painter, devicePixelRatioF());
    // The whole stretched size in device pixels: a control of 100 x 50 at ratio 1.5 gives 150 x
    // 75. Only the part in `need` has to exist for this paint.
    const QSize whole = (QSizeF(size()) * ratio).toSize();
    const QRect all(QPoint(), whole);
    const QRect need = DevicePixels(exposed & rect(), ratio) & all;
    if (need.isEmpty())
        return;
    if (!displayValid_ || ratio != stretchedRatio_ || whole != stretchedSize_ ||
        !stretchedRect_.contains(need)) {
        // Keep all that is visible, so that a later paint of another part of it is a blit.
        const QRect keep = (need | DevicePixels(visibleRegion().boundingRect(), ratio)) & all;
        QImage out = StretchedPart(picture_, whole, keep, transparent_);
        // Without memory nothing is drawn and the cache fields stay as they were, so the next
        // paint tries again.
        if (out.isNull())
            return;
        // With the ratio set, the painter maps each sampled pixel to one device pixel instead of
        // scaling it again.
        out.setDevicePixelRatio(ratio);
        stretched_ = out;
        stretchedRect_ = keep;
        stretchedSize_ = whole;
        stretchedRatio_ = ratio;
        displayValid_ = true;
    }
    // The painter works in logical pixels: a part that begins at device pixel (150, 60) is drawn
    // at (100, 40) for ratio 1.5.
    painter.drawImage(QPointF(stretchedRect_.topLeft()) / ratio, stretched_);
}

QString TImage::ToolTipText() const {
    if (keyHint_.isEmpty())
        return hint_;
    if (hint_.isEmpty())
        return keyHint_;
    return hint_ + QStringLiteral(" (") + keyHint_ + QLatin1Char(')');
}

bool TImage::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString text = ToolTipText();
        if (showHint_ && !text.isEmpty())
            QToolTip::showText(help->globalPos(), text, this);
        else
            QToolTip::hideText();
        // Ends the event here, so Qt does not offer it to the parent, which could show its own
        // tooltip.
        return true;
    }
    return QWidget::event(e);
}

void TImage::paintEvent(QPaintEvent* e) {
    if (stretch_ && !picture_.isNull()) {
        QPainter painter(this);
        paintStretched(painter, e->rect());
        return;
    }
    const QPixmap pm = displayPixmap();
    if (pm.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, pm);
}

void TImage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    artworkFlat_ = QImage();
    // A picture at 1:1 does not depend on the control's size, so its cache survives a resize.
    if (stretch_ || !artworkName_.isEmpty())
        invalidateDisplay();
}

void TImage::mousePressEvent(QMouseEvent* e) {
    // Pressing another button while the left one is held clears this, and the left release is then
    // no click.
    pressedInside_ = e->button() == Qt::LeftButton;
    if (OnMouseDown)
        RunHandler(OnMouseDown, e->button(), e->position().toPoint());
    // Tested after OnMouseDown, so a handler that turns off automatic drag or hides the control
    // prevents the drag.
    if (e->button() == Qt::LeftButton && dragAutomatic_ && visibleFlag_) {
        dragging_ = true;
        if (OnStartDrag)
            RunHandler(OnStartDrag);
    }
}

void TImage::mouseReleaseEvent(QMouseEvent* e) {
    // The drag state is copied and cleared before any handler runs. A release that ends a drag is
    // never a click; OnMouseUp comes first, then OnEndDrag.
    const bool wasDragging = dragging_ && e->button() == Qt::LeftButton;
    if (wasDragging)
        dragging_ = false;
    // A click is a left press and release both over the control. It runs before the mouse-up
    // handler, so a button is still in its pressed place while its command runs.
    const bool click = !wasDragging && e->button() == Qt::LeftButton && pressedInside_ &&
                       rect().contains(e->position().toPoint());
    if (e->button() == Qt::LeftButton)
        pressedInside_ = false;
    if (click && OnClick)
        RunHandler(OnClick);
    if (OnMouseUp)
        RunHandler(OnMouseUp, e->button(), e->position().toPoint());
    if (wasDragging && OnEndDrag)
        RunHandler(OnEndDrag);
}

void TImage::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove)
        RunHandler(OnMouseMove, e->position().toPoint());
}

} // namespace tavix
