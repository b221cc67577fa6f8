#include "catalog/PageLoaders.h"

#include "catalog/GoodsInfo.h"
#include "catalog/Paths.h"
#include "catalog/ResourceModule.h"
#include "imaging/Alpha.h"
#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/Jpeg.h"
#include "imaging/PictureFile.h"
#include "imaging/Pixels.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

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

// A folder file as a picture for a layer. PNG items may carry transparency, which they keep.
QImage LoadFolderFile(const QString& path) {
    if (LowerExtension(path) == QLatin1String(".png"))
        return ItemPicture(LoadPngFile(path));
    return LoadPictureByExtension(path);
}

// What one folder slot's file gave: the picture for the slot (reduced when large) and the file
// it stands for when reduced; a null picture when the file could not be loaded.
struct FolderPicture {
    bool loaded = false;
    QImage picture;
    QString source;
};

// Loads one folder file for a slot. JPEGs decode straight at a reduced scale (the decoder still
// reads the whole stream, so damage shows here); bitmaps and PNGs cannot be decoded reduced and
// are loaded in full, then kept reduced by a whole factor when that factor is at least 2.
FolderPicture LoadFolderPicture(const QString& path, FolderKind kind) {
    FolderPicture result;
    try {
        const QString ext = LowerExtension(path);
        const bool png = kind == FolderKind::Items && ext == QLatin1String(".png");
        if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
            QSize full;
            result.picture =
                LoadJpegFileScaled(path, kSlotPictureMinWidth, kSlotPictureMinHeight, &full);
            if (result.picture.size() != full)
                result.source = path;
        } else if (ext == QLatin1String(".bmp") || png) {
            result.picture = LoadFolderFile(path);
            const int factor = std::min(result.picture.width() / kSlotPictureMinWidth,
                                        result.picture.height() / kSlotPictureMinHeight);
            if (factor >= 2) {
                const int width = result.picture.width() / factor;
                const int height = result.picture.height() / factor;
                // A picture with transparency keeps it in its reduced copy too.
                result.picture = HasTransparency(result.picture)
                                     ? result.picture.scaled(width, height, Qt::IgnoreAspectRatio,
                                                             Qt::FastTransformation)
                                     : StretchToSize(result.picture, width, height);
                result.source = path;
            }
        } else {
            result.picture = LoadPictureByExtension(path); // throws: not a picture we read
        }
        result.loaded = true;
    } catch (const std::exception&) {
        // Unknown extension, missing, unreadable or damaged file: a white slot.
        result = {};
    }
    return result;
}

// Loads the given files side by side, one thread each; results[i] belongs to paths[i] whatever
// order the threads finish in. An empty path is skipped. A page's pictures cost about the same
// each and none can be split: with fewer cores than pictures (five on two), threads per core
// would leave one core decoding a whole picture more than the other, while a thread per picture
// lets the system share the cores out evenly.
std::vector<FolderPicture> LoadFolderPictures(const std::vector<QString>& paths, FolderKind kind) {
    std::vector<FolderPicture> results(paths.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            if (!paths[i].isEmpty())
                results[i] = LoadFolderPicture(paths[i], kind);
        }
    };
    constexpr std::size_t kMaxThreads = 8;
    const std::size_t helpers = paths.empty() ? 0 : std::min(paths.size(), kMaxThreads) - 1;
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    try {
        for (std::size_t t = 0; t < helpers; ++t)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // No thread to spare: the calling thread does the rest on its own.
    }
    work();
    for (std::thread& t : threads)
        t.join();
    return results;
}

// The package's descriptions, read once for each opened package: the text grows with the
// catalog (about 160 KB for 5,000 items) while a page needs five of its lines. Only the last
// package asked for is kept; a text that could not be read is asked for again next time.
std::optional<QByteArray> GoodsInfoOf(const std::shared_ptr<const ResourceModule>& package) {
    static std::mutex mutex;
    static std::weak_ptr<const ResourceModule> keptFor;
    static QByteArray kept;
    const std::lock_guard lock(mutex);
    if (keptFor.lock() == package)
        return kept;
    std::optional<QByteArray> text =
        package->customResource(QStringLiteral("TXT"), QStringLiteral("goodsinfo"));
    if (text) {
        keptFor = package;
        kept = *text;
    }
    return text;
}

// The slot picture of a package bitmap; null when missing or undecodable.
QImage DecodedItem(const std::optional<QByteArray>& dib) {
    if (!dib)
        return {};
    try {
        return DecodeDib(*dib);
    } catch (const Error&) {
        return {};
    }
}

} // namespace

QImage FullItemPicture(const QImage& itemPicture, const QString& itemSource) {
    if (itemSource.isEmpty())
        return itemPicture;
    try {
        QImage full = LoadFolderFile(itemSource);
        if (!full.isNull())
            return full;
    } catch (const std::exception&) {
        // The file went away or changed since its page was shown: apply what the slot holds.
    }
    return itemPicture;
}

bool LoadPackagePage(SlotPage& page, PackagePageExtras& extras, const QString& prefix,
                     const QString& packagePath, int start) {
    // The path is built from Windows-style literals like every other path of the program.
    const std::shared_ptr<const ResourceModule> package =
        OpenPackage(ResolveCaseInsensitive(packagePath));
    if (!package)
        return false;
    // The first item's bitmap is read once: it says whether the page exists and is shown.
    const std::optional<QByteArray> firstItem =
        package->bitmapData(prefix + QString::number(start));
    if (!firstItem)
        return false;
    if (!package->hasCursorGroup(QStringLiteral("CR0")))
        return false;

    const std::optional<QByteArray> goodsInfo = GoodsInfoOf(package);
    if (!goodsInfo)
        throw Error("Resource goodsinfo not found");

    // A bitmap that is listed but cannot be decoded counts as missing, like every other damage.
    if (std::optional<QImage> logo = package->bitmap(QStringLiteral("logo"));
        logo && !logo->isNull())
        extras.logo = FlattenOntoWhite(*logo); // shown as it is, on white
    if (package->hasBitmap(QStringLiteral("AD")))
        extras.showAd = true;

    bool complete = true;
    for (int i = 0; i < kSlotCount; ++i) {
        Slot& slot = page.slot[static_cast<std::size_t>(i)];
        const qint64 number = static_cast<qint64>(start) + i;
        const QString itemId = prefix + QString::number(number);

        slot.hint = DecodeGbk(LookupGoodsInfo(EncodeGbk(itemId), *goodsInfo));
        const QImage item = DecodedItem(i == 0 ? firstItem : package->bitmapData(itemId));
        QImage thumbnail;
        if (!item.isNull()) {
            try {
                thumbnail = LetterboxThumbnail(KeyedItemPicture(item));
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

        slot.origin = ItemOrigin{false, itemId};
        const QString layerKey = itemId + QStringLiteral("_1");
        slot.itemHint = layerKey;
        slot.itemSource.clear();
        const std::optional<QImage> layer = package->bitmap(layerKey);
        if (layer && !layer->isNull()) {
            slot.itemPicture = ItemPicture(*layer);
        } else {
            slot.itemPicture = slot.picture;
            slot.itemHint = QStringLiteral("0");
            complete = false;
        }
    }
    return complete;
}

bool LoadFolderPage(SlotPage& page, const QString& appDir, const QString& folder,
                    const QStringList& list, int start, FolderKind kind) {
    return LoadFolderPage(page, QStringList{appDir}, folder, list, start, kind);
}

bool LoadFolderPage(SlotPage& page, const QStringList& roots, const QString& folder,
                    const QStringList& list, int start, FolderKind kind) {
    if (list.size() < start)
        return false;

    // Paths and hints first; only the loading and decoding of the files can fail.
    std::vector<QString> paths(kSlotCount);
    for (int n = 0; n < kSlotCount; ++n) {
        const qint64 position = static_cast<qint64>(start) + n; // 1-based
        if (position >= 1 && position <= list.size()) {
            const QString& entry = list[static_cast<qsizetype>(position - 1)];
            paths[static_cast<std::size_t>(n)] = ResolveInRoots(roots, folder + entry);
            page.slot[static_cast<std::size_t>(n)].hint = entry;
        }
    }
    std::vector<FolderPicture> loaded = LoadFolderPictures(paths, kind);

    bool complete = true;
    for (std::size_t n = 0; n < static_cast<std::size_t>(kSlotCount); ++n) {
        Slot& slot = page.slot[n];
        slot.itemSource.clear();
        slot.origin = ItemOrigin{true, slot.hint};
        if (!loaded[n].loaded) {
            // An empty position, or a file that could not be loaded.
            MarkNoImage(slot);
            complete = false;
            slot.itemPicture = slot.picture;
        } else {
            // The slot shows the item over white; the layer takes its transparency.
            slot.itemPicture = std::move(loaded[n].picture);
            slot.picture = KeyedItemPicture(slot.itemPicture);
            slot.itemSource = loaded[n].source;
        }
    }
    return complete;
}

bool TileBackground(QImage& target, QSize controlSize, const QString& appDir, const QString& folder,
                    const QString& fileName, const QStringList& list, int index) {
    return TileBackground(target, controlSize, QStringList{appDir}, folder, fileName, list, index);
}

bool TileBackground(QImage& target, QSize controlSize, const QStringList& roots,
                    const QString& folder, const QString& fileName, const QStringList& list,
                    int index) {
    QString name = fileName;
    if (name.isEmpty()) {
        if (index < 0 || index >= list.size())
            return false;
        name = list[index];
    }
    QImage tile;
    try {
        tile = LoadPictureByExtension(ResolveInRoots(roots, folder + name));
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
