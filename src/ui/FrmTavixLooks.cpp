// Looks: the editable look a save writes beside its JPEG, and a look file put back on the stage.

#include "catalog/GoodsInfo.h"
#include "catalog/Paths.h"
#include "catalog/ResourceModule.h"
#include "catalog/SaveFiles.h"
#include "doc/LookFile.h"
#include "forms/TImage.h"
#include "imaging/FileBytes.h"
#include "imaging/Jpeg.h"
#include "imaging/PictureFile.h"
#include "ui/EditHistory.h"
#include "ui/FrmTavix.h"

#include <QDir>
#include <QLineEdit>
#include <QWidget>

namespace tavix {

namespace {

bool IsJpegName(const QString& name) {
    const QString extension = LowerExtension(name);
    return extension == QStringLiteral(".jpg") || extension == QStringLiteral(".jpeg");
}

// A layer of the stage with nothing on it: where a look has no such layer.
CompositionLayer EmptyLayerLike(const CompositionLayer& here) {
    CompositionLayer empty;
    empty.kind = here.kind;
    empty.category = here.category;
    empty.place = here.place;
    empty.visible = here.visible;
    if (here.unblended)
        empty.unblended = CompositionLayer::Unblended{QImage(), here.place};
    return empty;
}

bool FitsOnStage(const QRect& place) {
    return place.width() <= QWIDGETSIZE_MAX && place.height() <= QWIDGETSIZE_MAX;
}

} // namespace

QByteArray TFrmTavix::photoJpegOf(const Composition& composition) const {
    const int index = composition.photoIndex();
    if (index < 0)
        return {};
    const CompositionLayer& photo = composition.layer(index);
    if (photo.shown.isNull())
        return {};
    // The look's writer keeps these bytes only where they decode to the photo bit for bit, so a
    // file changed since, or a photo edited since, costs nothing but the check.
    if (photoRecord_.picture != 0 && photoRecord_.picture == photo.shown.cacheKey()) {
        if (!photoRecord_.jpeg.isEmpty())
            return photoRecord_.jpeg;
        if (!photoRecord_.path.isEmpty())
            return ReadRegularFile(photoRecord_.path, kMaxPictureFileBytes).value_or(QByteArray());
    }
    // An album photo (a camera picture too) is known by its album file.
    if (photo.source.kind != LayerSource::Kind::None && IsPlainFileName(photo.source.name) &&
        IsJpegName(photo.source.name))
        return ReadRegularFile(
                   ResolveAppPath(State.AppDir, QStringLiteral("\\photo\\") + photo.source.name),
                   kMaxPictureFileBytes)
            .value_or(QByteArray());
    return {};
}

// The customer's name: an opened look's while its photo is on the stage, else the album photo's
// file name without its extension.
QString TFrmTavix::memberNameOf(const Composition& composition) const {
    const int photo = composition.photoIndex();
    if (photoRecord_.fromLook && photo >= 0 &&
        composition.layer(photo).shown.cacheKey() == photoRecord_.picture)
        return photoRecord_.memberName;
    const QString file = EdMembName->toolTip();
    const qsizetype dot = file.lastIndexOf(u'.');
    return dot > 0 ? file.left(dot) : file;
}

LookFile TFrmTavix::LookOfSave(const Composition& composition, int scale,
                               const QByteArray& jpeg) const {
    LookFile look;
    look.composition = composition;
    look.photoJpeg = photoJpegOf(composition);
    look.saveScale = scale;
    look.date = QDateTime::currentDateTime();

    look.memberName = memberNameOf(composition);

    // Each item's description as the strip showed it: the catalog's text for a package item,
    // the file name for a folder's.
    std::optional<QList<QByteArray>> goodsInfo;
    const auto catalogText = [&](const QString& itemId) {
        if (!goodsInfo) {
            goodsInfo.emplace();
            if (const auto package = OpenPackage(State.packagePath())) {
                if (std::optional<QByteArray> text =
                        package->customResource(QStringLiteral("TXT"), QStringLiteral("goodsinfo")))
                    *goodsInfo = SplitGoodsInfoLines(*text);
            }
        }
        return DecodeGbk(LookupGoodsInfo(EncodeGbk(itemId), *goodsInfo));
    };
    for (const CompositionLayer& l : composition.layers()) {
        if (l.kind != LayerKind::Item || l.itemKey.isEmpty() || l.shown.isNull())
            continue;
        QString text;
        if (l.source.kind == LayerSource::Kind::Package && !l.source.name.isEmpty())
            text = catalogText(l.source.name);
        else if (l.source.kind != LayerSource::Kind::None)
            text = l.source.name;
        if (text.isEmpty())
            text = lookDescriptions_.value(l.itemKey);
        look.itemDescriptions.insert(l.itemKey, text);
    }

    try {
        look.thumbnail = MakeLookThumbnail(JpegToBitmapScaled(jpeg, 160, 160));
    } catch (const ImageError&) {
        // A look without a thumbnail is still the whole look.
    }
    return look;
}

void TFrmTavix::OpenLook(const QString& path) {
    // Read and checked as a whole before the stage is touched.
    const LookFile look = ReadLookFile(path);
    const Composition current = CaptureComposition();
    std::vector<CompositionLayer> layers;
    layers.reserve(static_cast<std::size_t>(current.size()));
    for (const CompositionLayer& here : current.layers()) {
        const CompositionLayer* saved = nullptr;
        for (const CompositionLayer& l : look.composition.layers()) {
            if (l.kind == here.kind && l.category == here.category) {
                saved = &l;
                break;
            }
        }
        CompositionLayer next = saved != nullptr ? *saved : EmptyLayerLike(here);
        if (!FitsOnStage(next.place) || (next.unblended && !FitsOnStage(next.unblended->place)))
            throw LookError(
                QStringLiteral("Cannot read the look file %1: a layer is larger than the stage "
                               "can show")
                    .arg(QDir::toNativeSeparators(path))
                    .toStdString());
        // The layer that blends keeps an unblended picture; a look without one un-blends to
        // what it shows.
        if (here.unblended && !next.unblended) {
            next.unblended = CompositionLayer::Unblended{next.shown, next.place};
            next.blended = false;
        }
        layers.push_back(std::move(next));
    }
    const Composition opened(std::move(layers));

    const EditHistory::Scope step(*History);
    ApplyComposition(opened);
    photoRecord_ = PhotoRecord{};
    if (const int photo = opened.photoIndex(); photo >= 0) {
        photoRecord_.picture = ImgPhoto->Picture().cacheKey();
        photoRecord_.jpeg = look.photoJpeg;
        photoRecord_.fromLook = true;
        photoRecord_.memberName = look.memberName;
    }
    lookDescriptions_ = look.itemDescriptions;
    historyMayHaveChanged(false);
}

} // namespace tavix
