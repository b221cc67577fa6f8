/*
 * Turns picture files into the packed DIBs a package holds, reads transparency back out of such
 * DIBs, and makes thumbnails out of layer pictures. LoadCatalogPicture decodes a file into pixels
 * by its suffix; CatalogPictureDib encodes those pixels, but passes a BMP's own DIB through
 * unchanged. AddPicture hands the writer a function instead of bytes, so a picture's source file
 * must stay in place and unchanged until the package is written. Errors thrown here don't name the
 * file, except those raised during that later run.
 */
#include "CatalogPictures.h"

#include "catalog/PeFormat.h"
#include "catalog/ResourceWriter.h"
#include "imaging/Alpha.h"
#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/FileBytes.h"
#include "imaging/Jpeg.h"
#include "imaging/Limits.h"
#include "imaging/Pixels.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>
#include <cstdint>

namespace tavix::pack {

namespace {

// Room left around a made thumbnail's item, so that it does not touch the slot's edges.
constexpr int kThumbnailMargin = 8;

QImage decodePng(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The size comes from the header, before any pixel is decoded, so the limit below can be
    // applied first. The product is taken in 64 bits because two large int sides would overflow.
    const QSize size = reader.size();
    if (!size.isValid())
        throw ImageError("not a PNG picture (damaged or truncated)");
    // Checked before decoding: the pixels are only allocated for a picture the program would take.
    if (std::int64_t(size.width()) * size.height() > kMaxPicturePixels)
        throw ImageError(QStringLiteral("%1 x %2 pixels is over the limit of %3 pixels")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(kMaxPicturePixels)
                             .toStdString());
    QImage image = reader.read();
    if (image.isNull())
        throw ImageError(QStringLiteral("not a PNG picture (%1)")
                             .arg(reader.errorString().toLower())
                             .toStdString());
    if (!image.hasAlphaChannel())
        return AsRgb32(image).copy();
    // Having an alpha channel is not enough: only a picture that really uses it stays
    // premultiplied ARGB.
    if (HasTransparency(image))
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return FlattenOntoWhite(image); // an alpha channel that is opaque everywhere: keyed
}

// Whether a packed DIB's header asks for alpha at all (the decoder decides the rest): read
// before decoding a second time, so that plain bitmaps are decoded once.
bool MayCarryAlpha(const QByteArray& dib) {
    // Twenty bytes reach to the end of the compression field at offset 16, the furthest field read
    // without a further check.
    if (dib.size() < 20)
        return false;
    // Unsigned bytes, since a plain char of 0x80 or more could be sign-extended and spoil the
    // values put together from it.
    const auto* h = reinterpret_cast<const unsigned char*>(dib.constData());
    const auto u32 = [h](int at) {
        return std::uint32_t(h[at]) | std::uint32_t(h[at + 1]) << 8 |
               std::uint32_t(h[at + 2]) << 16 | std::uint32_t(h[at + 3]) << 24;
    };
    const std::uint32_t headerSize = u32(0);
    const int bitCount = h[14] | h[15] << 8;
    if (bitCount != 16 && bitCount != 32)
        return false;
    constexpr std::uint32_t kAlphaBitfields = 6;
    // The alpha mask lies at offsets 52 to 55, so it is read only when the header spans 56 bytes
    // and the DIB is at least as long as its header. After a 40-byte header those offsets hold
    // colour table or pixels, which must not be taken for a mask.
    return u32(16) == kAlphaBitfields ||
           (headerSize >= 56 && qsizetype(headerSize) <= dib.size() && u32(52) != 0);
}

} // namespace

bool IsPictureSuffix(const QString& lowerSuffix) {
    return lowerSuffix == u"bmp" || lowerSuffix == u"png" || lowerSuffix == u"jpg" ||
           lowerSuffix == u"jpeg";
}

QImage LoadCatalogPicture(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    QString problem;
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxPictureFileBytes, &problem);
    if (!bytes)
        throw ImageError(QStringLiteral("cannot read: %1").arg(problem).toStdString());
    if (suffix == u"png")
        return decodePng(*bytes);
    if (suffix == u"jpg" || suffix == u"jpeg")
        return AsRgb32(JpegToBitmap(*bytes));
    // Whatever is neither PNG nor JPEG by suffix is read as a BMP. This first decode gives the
    // keyed picture, and is the result unless the second decode below finds real transparency.
    QImage picture = AsRgb32(DecodeBmp(*bytes));
    // The package keeps a BMP's DIB as it is, and the program reads a DIB's alpha mask.
    if (const QByteArray dib = PackedDibFromBmpFile(*bytes); MayCarryAlpha(dib)) {
        if (QImage withAlpha = DecodeDib(dib); HasTransparency(withAlpha))
            return withAlpha;
    }
    return picture;
}

std::optional<QImage> TransparentPicture(const QByteArray& dib) {
    // A DIB whose header rules alpha out is answered without being decoded, so nullopt does not
    // show that the DIB is sound.
    if (!MayCarryAlpha(dib))
        return std::nullopt;
    QImage picture = DecodeDib(dib);
    if (!HasTransparency(picture))
        return std::nullopt;
    return picture;
}

QByteArray CatalogPictureDib(const QString& path, bool keepTransparency) {
    // For a BMP keepTransparency has no effect: its DIB, with any alpha mask, is kept byte for
    // byte. Other pictures are decoded and encoded anew.
    if (QFileInfo(path).suffix().toLower() != u"bmp") {
        const QImage picture = LoadCatalogPicture(path);
        if (!HasTransparency(picture))
            return EncodeDib24(picture);
        return keepTransparency ? EncodeDibV5Alpha(picture)
                                : EncodeDib24(FlattenOntoWhite(picture));
    }
    QString problem;
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxPictureFileBytes, &problem);
    if (!bytes)
        throw ImageError(QStringLiteral("cannot read: %1").arg(problem).toStdString());
    const QByteArray dib = PackedDibFromBmpFile(*bytes);
    // Only what decodes goes into the package: the program would show it as missing.
    (void)DecodeDib(dib);
    return dib;
}

QImage ThumbnailFromLayer(const QImage& layer) {
    // The item as it looks over the strip's white; a keyed item is unchanged by it.
    const QImage picture = FlattenOntoWhite(layer);
    // The item's extent: the rows and columns that hold a pixel other than white.
    int left = picture.width();
    int right = -1;
    int top = picture.height();
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // The top byte is masked off because it holds no colour: 0xffffffff and 0x00ffffff
            // both count as white.
            if ((row[x] & 0xffffffu) != 0xffffffu) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QImage thumbnail = MakeWhite(kThumbnailWidth, kThumbnailHeight);
    if (right < 0)
        return thumbnail; // an all-white layer: nothing to show
    // The bounds are inclusive, hence the + 1: an item only in column 10 has left = right = 10 and
    // is 1 wide.
    const QImage item = picture.copy(left, top, right - left + 1, bottom - top + 1);
    // The item is fitted into 200 x 248, and a small one is enlarged to it. An item of 400 x 200
    // becomes 200 x 100 and is drawn at (216 - 200) / 2 = 8 and (264 - 100) / 2 = 82.
    const QImage fitted =
        item.scaled(kThumbnailWidth - 2 * kThumbnailMargin, kThumbnailHeight - 2 * kThumbnailMargin,
                    Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&thumbnail);
    painter.drawImage((kThumbnailWidth - fitted.width()) / 2,
                      (kThumbnailHeight - fitted.height()) / 2, fitted);
    // Ended before the return, so that no painter is still active on the image handed back.
    painter.end();
    return thumbnail;
}

std::optional<ItemName> ParseItemName(const QString& name) {
    // At most nine digits are taken, so the number, 999999999 at most, fits an int. "ab12_1" gives
    // AB, 12 and a layer; "AB012" and "AB12_2" give nothing.
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z]{2})([1-9][0-9]{0,8})(_1)?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return ItemName{match.captured(1).toUpper(), match.captured(2).toInt(), match.hasCaptured(3)};
}

bool AddPicture(ResourceWriter& writer, const QString& name, const QString& path,
                const std::function<QByteArray()>& make) {
    // This first result is dropped on return; only its size and transparency are kept. The second
    // run must give as many bytes as declared here, so make has to be repeatable. An error in this
    // run reaches the caller without the path.
    const QByteArray first = make();
    const qsizetype size = first.size();
    const bool transparent = TransparentPicture(first).has_value();
    // The function runs after AddPicture has returned, so path and make are captured by value, and
    // make itself must not refer to the caller's locals.
    writer.addDeferred(ResourceId::fromNumber(quint16(pe::kRtBitmap)), ResourceId::fromText(name),
                       0, quint32(size), [path, make] {
                           try {
                               return make();
                           } catch (const Error& e) {
                               // By the time of writing, the caller no longer knows which picture
                               // is being made, so the path is put in front here.
                               throw Error(QStringLiteral("%1: %2")
                                               .arg(path, QString::fromStdString(e.what()))
                                               .toStdString());
                           }
                       });
    return transparent;
}

QStringList AddMissingThumbnails(ResourceWriter& writer, const QMap<QString, QString>& pictures) {
    QStringList added;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        const auto item = ParseItemName(it.key());
        if (!item || !item->layer)
            continue;
        // The name has matched with the layer suffix, so cutting two characters leaves the
        // thumbnail's name: "AB12_1" becomes "AB12". The lookup below is case-sensitive and relies
        // on keys in one letter case.
        const QString thumbnail = it.key().chopped(2);
        if (pictures.contains(thumbnail))
            continue;
        // A copy for the deferred function, which outlives the iterator and perhaps the map.
        const QString layerPath = it.value();
        AddPicture(writer, thumbnail, layerPath, [layerPath] {
            return EncodeDib24(ThumbnailFromLayer(LoadCatalogPicture(layerPath)));
        });
        added.push_back(thumbnail);
    }
    return added;
}

QByteArray StandardMarkerCursor() {
    // The ":/" path is a Qt resource built into the program, not a file on disk.
    QFile file(QStringLiteral(":/tavix-pack/CR0.cur"));
    if (!file.open(QIODevice::ReadOnly))
        throw Error("the standard marker cursor is missing from tavix-pack");
    return file.readAll();
}

} // namespace tavix::pack
