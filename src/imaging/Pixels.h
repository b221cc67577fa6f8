#pragma once

#include <QImage>
#include <QRect>
#include <vector>

namespace tavix {

// Pixel routines on Format_RGB32 pictures, working on scanlines. White (kWhitePixel) is the
// empty pixel: routines that paste skip white source pixels, and new areas are filled white.

// A new Format_RGB32 picture with undefined content (null for a non-positive size). Throws
// ImageError over kMaxPicturePixels or when memory runs out, so callers never get a null picture
// for a positive size.
QImage AllocateRgb32(int width, int height);

// A new Format_RGB32 picture with undefined content, or a null one when the size is not positive
// or memory runs out; never throws. Large pictures get memory in huge pages where the system
// allows it: first writes into a fresh 12-megapixel picture would otherwise fault page by page.
QImage NewRgb32(int width, int height);

// The picture in Format_RGB32 (shared, not copied, when it already is).
QImage AsRgb32(const QImage& picture);

// A new all-white picture (null for a non-positive size; ImageError over the pixel limit).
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

// Nearest-pixel sampling table: destination i of dstSpan reads source
// srcStart + floor((i + 0.5) * srcSpan / dstSpan), listed for i in [from, to).
std::vector<int> NearestMap(int srcStart, int srcSpan, int dstSpan, int from, int to);

// The picture stretched to width x height by nearest-pixel sampling, opaque: what the off-screen
// preview surface shows when a picture is painted stretched onto it. Null for an empty picture or
// a non-positive size. Destination pixel i of n samples source floor((i + 0.5) * span / n).
QImage StretchToSize(const QImage& picture, int width, int height);

// Mirror left to right over the whole picture: (x, y) moves to (W-1-x, y). Format_RGB32, except
// that a premultiplied picture (an item with transparency) stays premultiplied, its alpha kept.
QImage MirrorHorizontal(const QImage& picture);

// Same size, format and bits in every row (the unused byte of Format_RGB32 included).
bool SameBits(const QImage& a, const QImage& b);

} // namespace tavix
