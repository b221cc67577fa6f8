#pragma once

// The pictures a catalog maker hands in (BMP, PNG, JPEG) as the bitmaps the program reads.

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tavix {
class ResourceWriter;
}

namespace tavix::pack {

// The size of the sample catalog's thumbnails (the strip's 90:110 proportions).
inline constexpr int kThumbnailWidth = 216;
inline constexpr int kThumbnailHeight = 264;

// True for the suffixes (lower case) of the pictures the packer reads.
bool IsPictureSuffix(const QString& lowerSuffix);

// The picture of a BMP, PNG or JPEG file as the package will hold it: Format_ARGB32_Premultiplied
// for a picture with transparency (a PNG's alpha, a BMP's alpha mask), Format_RGB32 otherwise
// (an alpha channel that is opaque everywhere is dropped). Throws tavix::Error with what is wrong
// (not the path): unreadable, damaged, or over the pixel limit.
QImage LoadCatalogPicture(const QString& path);

// The packed DIB the package holds for a picture file: a BMP as it is (checked to decode), PNG
// and JPEG as 24-bit bottom-up bitmaps. With `keepTransparency` (an item's pictures) a picture
// with transparency becomes a 32-bit BITMAPV5 one with straight alpha; without it (the logo and
// the other pictures the program shows as they are) it is flattened onto white. Throws
// tavix::Error as LoadCatalogPicture.
QByteArray CatalogPictureDib(const QString& path, bool keepTransparency);

// The picture a packed DIB holds when it has transparency; nullopt for a keyed one. Throws
// tavix::Error when the DIB does not decode.
std::optional<QImage> TransparentPicture(const QByteArray& dib);

// The thumbnail made from a layer picture: the item drawn over white (the picture's non-white
// part) fitted into the thumbnail size with a small margin, centred on white.
QImage ThumbnailFromLayer(const QImage& layer);

// The picture files of a catalog folder by resource name (upper case), and the item names they
// make: ItemId for a thumbnail, ItemId_1 for a layer picture.
struct ItemName {
    QString prefix; // two letters, upper case
    int number = 0;
    bool layer = false;
};
// The item a resource name names (two letters, a number from 1 without leading zeros, and "_1"
// for the layer picture), without regard to case; nullopt for any other name.
std::optional<ItemName> ParseItemName(const QString& name);

// Adds the picture that `make` gives (it throws tavix::Error) as the bitmap `name`: made once now
// for its size, and again when the package is written, so only one picture is held at a time.
// `path` names the file in errors. Returns whether the bitmap has transparency.
bool AddPicture(ResourceWriter& writer, const QString& name, const QString& path,
                const std::function<QByteArray()>& make);

// For every layer picture among `pictures` (resource name -> file) without its thumbnail, adds
// the thumbnail made from it. Returns the names of the thumbnails added.
QStringList AddMissingThumbnails(ResourceWriter& writer, const QMap<QString, QString>& pictures);

// The .cur file of the marker cursor that the sample catalog uses, for a catalog without one.
QByteArray StandardMarkerCursor();

} // namespace tavix::pack
