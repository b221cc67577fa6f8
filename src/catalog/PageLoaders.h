#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tavix {

inline constexpr int kSlotCount = 5;
inline constexpr int kSlotWidth = 90;
inline constexpr int kSlotHeight = 110;
inline const QString kNoImage = QStringLiteral("No Image");

// Where an item came from: the package's item number (ItemId, also when only its thumbnail
// could be had) or a category or album folder's file name. Empty name: nothing known.
struct ItemOrigin {
    bool fromFolder = false;
    QString name;
    bool operator==(const ItemOrigin&) const = default;
};

// One thumbnail slot of the strip and the hidden item image behind it.
struct Slot {
    QImage picture; // shown stretched to 90 x 110; null until the first load
    QString hint;   // tooltip and state ("No Image" marks an empty slot)
    QImage itemPicture;
    QString itemHint; // the layer key: ItemId + "_1", or "0"
    // The file whose full decode itemPicture stands for, when the loader kept only a reduced
    // picture to spare time and memory; empty when itemPicture is the full picture itself.
    QString itemSource;
    ItemOrigin origin;
};

// The smallest picture a folder slot keeps: the 90 x 110 slot at a screen scale of 2.
inline constexpr int kSlotPictureMinWidth = 2 * kSlotWidth;
inline constexpr int kSlotPictureMinHeight = 2 * kSlotHeight;

// The full picture an item stands for: `itemSource` decoded in full when set, else (or when that
// file can no longer be read) `itemPicture` itself, so a click always has something to apply.
QImage FullItemPicture(const QImage& itemPicture, const QString& itemSource);

// The five slots, with no widgets: the loaders work here and the window mirrors the result.
struct SlotPage {
    std::array<Slot, kSlotCount> slot; // slot[0] is ImgScobox1
};

// What a package page load asks the window to change besides the slots.
struct PackagePageExtras {
    std::optional<QImage> logo; // the package's "logo" bitmap, for ImgLogo
    bool showAd = false;        // the package holds "AD": make ImgAD visible
};

// Loads the package page of `prefix` starting at item `start`. Returns the page-complete flag.
// Returns false with nothing changed when the package is missing, lacks prefix+start or "CR0".
// Throws tavix::Error naming "goodsinfo" when that resource is missing (before any slot changes).
bool LoadPackagePage(SlotPage& page, PackagePageExtras& extras, const QString& prefix,
                     const QString& packagePath, int start);

// Loads five entries of a folder list starting at the 1-based `start`. `appDir` + `folder`
// (a Windows-style literal such as "\photo\") + entry is resolved without regard to case.
// Returns true only when all five slots received a picture; false with nothing changed when the
// list holds fewer entries than `start`. Large pictures are kept reduced (at least
// kSlotPictureMinWidth x kSlotPictureMinHeight) with itemSource naming the file; the whole file is
// still read, so a damaged one gives "No Image" here. The five files are decoded side by side.
//
// What a folder holds: the album's (and any) pictures are BMP and JPEG files; a category's item
// folder may also hold PNG items, which are taken in flattened onto white.
enum class FolderKind { Pictures, Items };
bool LoadFolderPage(SlotPage& page, const QString& appDir, const QString& folder,
                    const QStringList& list, int start, FolderKind kind = FolderKind::Pictures);
// The same with each entry looked up below the first of `roots` that holds it (ResolveInRoots).
bool LoadFolderPage(SlotPage& page, const QStringList& roots, const QString& folder,
                    const QStringList& list, int start, FolderKind kind = FolderKind::Pictures);

// Tiles the picture `appDir` + `folder` + (fileName, or list[index] when fileName is empty) over
// `target`, which is created white at `controlSize` when null. Silent on every failure; a
// picture with no pixels is skipped. Returns true when something was drawn.
bool TileBackground(QImage& target, QSize controlSize, const QString& appDir, const QString& folder,
                    const QString& fileName, const QStringList& list, int index);
// The same with the picture looked up below the first of `roots` that holds it.
bool TileBackground(QImage& target, QSize controlSize, const QStringList& roots,
                    const QString& folder, const QString& fileName, const QStringList& list,
                    int index);

} // namespace tavix
