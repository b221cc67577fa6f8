#pragma once

#include <QImage>
#include <QRect>

namespace tavix {

// Pixel routines on Format_RGB32 pictures, working on scanlines. White (kWhitePixel) is the
// empty pixel: routines that paste skip white source pixels, and new areas are filled white.

// A new all-white picture (null for a non-positive size).
QImage MakeWhite(int width, int height);

// Paints the whole picture white, keeping its size.
void FillWhite(QImage& picture);

// The 90:110 letterbox picture of a catalog bitmap: the item unscaled on white in a picture of
// the slot's proportions, with the exact integer truncations of the strip.
QImage LetterboxThumbnail(const QImage& item);

// Copies `tile` unscaled over `target` in rows top to bottom, left to right, clipped at the
// edges. Does nothing for a tile with no pixels.
void TileOnto(QImage& target, const QImage& tile);

// Stretching copy with nearest-pixel sampling: the source rectangle (which may reach outside
// the source; outside pixels leave the destination untouched) onto the destination rectangle.
// Rectangles are given as left, top, right, bottom (exclusive) like the Windows CopyRect.
void StretchNearest(QImage& dst, int dx1, int dy1, int dx2, int dy2, const QImage& src, int sx1,
                    int sy1, int sx2, int sy2);

// Mirror left to right over the whole picture.
QImage MirrorHorizontal(const QImage& picture);

} // namespace tavix
