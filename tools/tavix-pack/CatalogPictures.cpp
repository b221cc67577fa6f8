#include "CatalogPictures.h"

#include "catalog/PeFormat.h"
#include "catalog/ResourceWriter.h"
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
    // Transparent pixels become white, half-transparent ones a blend with white.
    QImage flat = MakeWhite(image.width(), image.height());
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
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
    return AsRgb32(DecodeBmp(*bytes));
}

QByteArray CatalogPictureDib(const QString& path) {
    if (QFileInfo(path).suffix().toLower() != u"bmp")
        return EncodeDib24(LoadCatalogPicture(path));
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
    const QImage picture = AsRgb32(layer);
    // The item's extent: the rows and columns that hold a pixel other than white.
    int left = picture.width();
    int right = -1;
    int top = picture.height();
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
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
    const QImage item = picture.copy(left, top, right - left + 1, bottom - top + 1);
    const QImage fitted =
        item.scaled(kThumbnailWidth - 2 * kThumbnailMargin, kThumbnailHeight - 2 * kThumbnailMargin,
                    Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&thumbnail);
    painter.drawImage((kThumbnailWidth - fitted.width()) / 2,
                      (kThumbnailHeight - fitted.height()) / 2, fitted);
    painter.end();
    return thumbnail;
}

std::optional<ItemName> ParseItemName(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^([A-Za-z]{2})([1-9][0-9]{0,8})(_1)?$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return ItemName{match.captured(1).toUpper(), match.captured(2).toInt(), match.hasCaptured(3)};
}

void AddPicture(ResourceWriter& writer, const QString& name, const QString& path,
                const std::function<QByteArray()>& make) {
    const qsizetype size = make().size();
    writer.addDeferred(ResourceId::fromNumber(quint16(pe::kRtBitmap)), ResourceId::fromText(name),
                       0, quint32(size), [path, make] {
                           try {
                               return make();
                           } catch (const Error& e) {
                               throw Error(QStringLiteral("%1: %2")
                                               .arg(path, QString::fromStdString(e.what()))
                                               .toStdString());
                           }
                       });
}

QStringList AddMissingThumbnails(ResourceWriter& writer, const QMap<QString, QString>& pictures) {
    QStringList added;
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it) {
        const auto item = ParseItemName(it.key());
        if (!item || !item->layer)
            continue;
        const QString thumbnail = it.key().chopped(2);
        if (pictures.contains(thumbnail))
            continue;
        const QString layerPath = it.value();
        AddPicture(writer, thumbnail, layerPath, [layerPath] {
            return EncodeDib24(ThumbnailFromLayer(LoadCatalogPicture(layerPath)));
        });
        added.push_back(thumbnail);
    }
    return added;
}

QByteArray StandardMarkerCursor() {
    QFile file(QStringLiteral(":/tavix-pack/CR0.cur"));
    if (!file.open(QIODevice::ReadOnly))
        throw Error("the standard marker cursor is missing from tavix-pack");
    return file.readAll();
}

} // namespace tavix::pack
