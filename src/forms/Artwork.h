#pragma once

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace tavix {

// The program's built-in pictures, drawn from SVG files compiled into the program, rendered at
// the size asked for (and at the screen's scale, so they stay crisp). Names are those of the
// controls that show them ("ImgBtHairStyle", "ImgTopHLine", "MItemHair", "PopMini1", …) plus
// "AboutPicture" (391 x 305), "AppIcon", "PagingBackdrop".

// True when a picture of that name exists.
bool HasArtwork(const QString& name);

// The picture at `size` logical pixels and `devicePixelRatio`; a null pixmap when there is none.
QPixmap ArtworkPixmap(const QString& name, QSize size, qreal devicePixelRatio = 1.0);

// The picture flattened onto `background` as an opaque Format_RGB32 image of exactly `size`
// pixels (for controls whose picture is also pixel data); null when there is none.
QImage ArtworkImage(const QString& name, QSize size, QRgb background);

// The hand cursors "curHand" and "HAND2" (32 x 32, hot spot at the finger tip); the ordinary
// pointing hand when the picture is missing.
QCursor ArtworkCursor(const QString& name);

} // namespace tavix
