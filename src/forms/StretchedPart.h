#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>

namespace tavix {

// The nearest-pixel stretch that image controls and the stage show, made only for the part that
// can be seen: a layer zoomed far past the stage would otherwise cost a copy many times the size
// of what is visible.

// The part `part` (device pixels) of `picture` stretched to `whole` device pixels. With `keyed`,
// pixels of the picture's bottom-left colour come out fully transparent
// (Format_ARGB32_Premultiplied); otherwise the part is Format_RGB32. The pixels are those of
// QImage::scaled(whole, Qt::IgnoreAspectRatio, Qt::FastTransformation) where the raster blit
// stretches by itself, and the pixel whose centre is nearest past that. Null on no memory.
QImage StretchedPart(const QImage& picture, QSize whole, const QRect& part, bool keyed);

// The device pixels covering a rectangle of logical pixels.
QRect DevicePixels(const QRect& logical, qreal ratio);

// The ratio of the device a painter paints on: the screen's, or that of the picture a render()
// or a grab() fills; `fallback` where the painter's transform is no plain scale.
qreal PaintRatio(const QPainter& painter, qreal fallback);

} // namespace tavix
