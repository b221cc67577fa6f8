#pragma once

#include <QImage>

namespace tavix {

// Items with transparency: pictures whose alpha channel is below 255 somewhere. Every other
// picture is keyed (white is empty) and stays Format_RGB32.

// Whether the picture has an alpha channel with at least one pixel below 255.
bool HasTransparency(const QImage& picture);

// The picture drawn over white, in Format_RGB32. A picture without transparency keeps its exact
// pixels; a premultiplied pixel (c, a) becomes c + 255 - a per channel.
QImage FlattenOntoWhite(const QImage& picture);

// A package or folder picture as it is shown where alpha is not drawn (a thumbnail, the detail
// window): flattened onto white, so that an item with transparency looks as it would over white.
QImage KeyedItemPicture(const QImage& picture);

// A package or folder picture as the program takes it in for a layer: an item with transparency
// keeps it (Format_ARGB32_Premultiplied), every other one is keyed and keeps its exact pixels
// (Format_RGB32).
QImage ItemPicture(const QImage& picture);

// Tells Qt's image readers to allow what our pixel limit allows: pictures up to
// kMaxPicturePixels at the widest format they decode to (64 bits a pixel). Anything larger is
// refused by our own size check before Qt allocates, with our message. Called once at start.
void MatchReaderAllocationLimit();

} // namespace tavix
