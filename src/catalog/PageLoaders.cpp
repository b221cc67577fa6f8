#include "catalog/PageLoaders.h"

#include "catalog/GoodsInfo.h"
#include "catalog/Paths.h"
#include "catalog/ResourceModule.h"
#include "imaging/Error.h"
#include "imaging/PictureFile.h"
#include "imaging/Pixels.h"

#include <exception>

namespace tavix {

namespace {

// The "No Image" state: the slot's picture painted white at its own size (a new 90 x 110 one
// when it has none) and the marker hint.
void MarkNoImage(Slot& slot) {
    if (slot.picture.isNull())
        slot.picture = MakeWhite(kSlotWidth, kSlotHeight);
    else
        FillWhite(slot.picture);
    slot.hint = kNoImage;
}

} // namespace

bool LoadPackagePage(SlotPage& page, PackagePageExtras& extras, const QString& prefix,
                     const QString& packagePath, int start) {
    // The path is built from Windows-style literals like every other path of the program.
    const std::shared_ptr<const ResourceModule> package =
        OpenPackage(ResolveCaseInsensitive(packagePath));
    if (!package)
        return false;
    if (!package->hasBitmap(prefix + QString::number(start)))
        return false;
    if (!package->hasCursorGroup(QStringLiteral("CR0")))
        return false;

    const std::optional<QByteArray> goodsInfo =
        package->customResource(QStringLiteral("TXT"), QStringLiteral("goodsinfo"));
    if (!goodsInfo)
        throw Error("Resource goodsinfo not found");
    const QList<QByteArray> lines = SplitGoodsInfoLines(*goodsInfo);

    // A bitmap that is listed but cannot be decoded counts as missing, like every other damage.
    if (std::optional<QImage> logo = package->bitmap(QStringLiteral("logo"));
        logo && !logo->isNull())
        extras.logo = std::move(*logo);
    if (package->hasBitmap(QStringLiteral("AD")))
        extras.showAd = true;

    bool complete = true;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = page.slot[static_cast<std::size_t>(i)];
        const qint64 number = static_cast<qint64>(start) + i;
        const QString itemId = prefix + QString::number(number);

        slot.hint = DecodeGbk(LookupGoodsInfo(EncodeGbk(itemId), lines));
        const std::optional<QImage> item = package->bitmap(itemId);
        QImage thumbnail;
        if (item && !item->isNull()) {
            try {
                thumbnail = LetterboxThumbnail(*item);
            } catch (const std::exception&) {
                // Too large to letterbox: treated like a damaged bitmap.
            }
        }
        if (!thumbnail.isNull()) {
            slot.picture = thumbnail;
        } else {
            MarkNoImage(slot);
            complete = false;
        }

        const QString layerKey = itemId + QStringLiteral("_1");
        slot.itemHint = layerKey;
        const std::optional<QImage> layer = package->bitmap(layerKey);
        if (layer && !layer->isNull()) {
            slot.itemPicture = *layer;
        } else {
            slot.itemPicture = slot.picture;
            slot.itemHint = QStringLiteral("0");
            complete = false;
        }
    }
    return complete;
}

bool LoadFolderPage(SlotPage& page, const QString& appDir, const QString& folder,
                    const QStringList& list, int start) {
    if (list.size() < start)
        return false;

    bool complete = true;
    for (int n = 0; n < kSlotCount; ++n) {
        Slot& slot = page.slot[static_cast<std::size_t>(n)];
        const qint64 position = static_cast<qint64>(start) + n; // 1-based
        if (position < 1 || position > list.size()) {
            MarkNoImage(slot);
            complete = false;
        } else {
            const QString& entry = list[static_cast<qsizetype>(position - 1)];
            const QString path = ResolveAppPath(appDir, folder + entry);
            slot.hint = entry;
            try {
                slot.picture = LoadPictureByExtension(path);
            } catch (const std::exception&) {
                // Unknown extension, missing, unreadable or damaged file: a white slot.
                MarkNoImage(slot);
                complete = false;
            }
        }
        slot.itemPicture = slot.picture;
    }
    return complete;
}

bool TileBackground(QImage& target, QSize controlSize, const QString& appDir, const QString& folder,
                    const QString& fileName, const QStringList& list, int index) {
    QString name = fileName;
    if (name.isEmpty()) {
        if (index < 0 || index >= list.size())
            return false;
        name = list[index];
    }
    QImage tile;
    try {
        tile = LoadPictureByExtension(ResolveAppPath(appDir, folder + name));
    } catch (const std::exception&) {
        return false;
    }
    if (tile.isNull() || tile.width() <= 0 || tile.height() <= 0)
        return false;
    if (target.isNull()) {
        try {
            target = MakeWhite(controlSize.width(), controlSize.height());
        } catch (const std::exception&) {
            return false;
        }
        if (target.isNull())
            return false;
    }
    TileOnto(target, tile);
    return true;
}

} // namespace tavix
