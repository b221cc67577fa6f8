#include "catalog/PageLoaders.h"
#include "forms/TImage.h"
#include "imaging/Error.h"
#include "imaging/Pixels.h"
#include "ui/EditHistory.h"
#include "ui/FrmTavix.h"

#include <QLineEdit>
#include <cmath>
#include <cstdint>

namespace tavix {

void TFrmTavix::ShowMemberName(const QString& entry) {
    EdMembName->setToolTip(entry);
    // Case-sensitive, first occurrence only: the lists hold lower-case names.
    QString text = entry;
    if (const qsizetype at = text.indexOf(QStringLiteral(".bmp")); at >= 0) {
        EdMembName->setText(text.remove(at, 4));
    } else if (const qsizetype jpg = text.indexOf(QStringLiteral(".jpg")); jpg >= 0) {
        EdMembName->setText(text.remove(jpg, 4));
    } else if (const qsizetype jpeg = text.indexOf(QStringLiteral(".jpeg")); jpeg >= 0) {
        EdMembName->setText(text.remove(jpeg, 5));
    }
}

// Puts the item behind a slot onto the browse layer, keeping the layer's width (or the item's,
// when narrower and not a photo) and the item's proportions.
void TFrmTavix::ImgScoboxClick(TImage* slot, TImage* itemImage) {
    const EditHistory::Scope step(*History);
    const StageLayer* layer = State.BrowseLayer;
    if (layer == nullptr || !layer->Visible() || slot->Hint() == kNoImage)
        return;
    // An item image that never received a picture (an empty album at start-up) has no
    // proportions to keep: nothing is applied.
    if (itemImage == nullptr || itemImage->PictureEmpty())
        return;
    // A folder slot may hold a reduced picture: the full one is decoded now, on the click.
    const QImage picture = FullItemPicture(itemImage->Picture(), itemImage->sourceFile());

    int width = layer->Width();
    if (picture.width() < width && layer != ImgPhoto)
        width = picture.width();
    // Division first, in double; an exact half rounds up (232.5 gives 233). A tall, thin picture
    // can give far more than an int holds, so the height is taken in 64 bits and checked.
    const double exact = static_cast<double>(picture.height()) / picture.width() * width;
    const auto rounded = static_cast<std::int64_t>(std::floor(exact + 0.5));
    if (rounded > kLargestLayerSide) {
        throw Error(QStringLiteral("A picture of %1 x %2 pixels would make a layer %3 pixels "
                                   "high; a layer can be at most %4 pixels high.")
                        .arg(picture.width())
                        .arg(picture.height())
                        .arg(rounded)
                        .arg(kLargestLayerSide)
                        .toStdString());
    }
    const int height = static_cast<int>(rounded);

    const int index = stageIndexOf(layer);
    if (index < 0)
        return;
    Composition& c = liveComposition();
    // An item that is not behind a slot keeps the layer's origin.
    LayerSource source = c.layer(index).source;
    for (std::size_t i = 0; i < SlotItemImage.size(); ++i) {
        if (SlotItemImage[i].get() == itemImage)
            source = LayerSourceOf(SlotItemOrigin[i]);
    }
    // The glasses keep the new picture as their unblended one, unblended.
    c.choose(index, picture, source, itemImage->Hint(), QRect(layer->pos(), QSize(width, height)));
    if (const int twin = stageIndexOf(twinOf(layer)); twin >= 0)
        c.setShown(twin, MirrorHorizontal(picture),
                   QRect(c.layer(twin).place.topLeft(), QSize(width, height)));

    if (layer == ImgPhoto) {
        ShowMemberName(slot->Hint());
        // A blended glasses picture was made against the previous photo.
        RestoreGlasses(glassesLayer());
    }
    ItemApplied(layer);
}

} // namespace tavix
