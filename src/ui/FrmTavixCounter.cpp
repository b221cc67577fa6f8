// At the shop counter: the sheet of looks a customer takes home, and the camera that takes the
// customer's photo.
#include "catalog/FolderList.h"
#include "catalog/GoodsInfo.h"
#include "catalog/IniFile.h"
#include "catalog/Paths.h"
#include "catalog/ResourceModule.h"
#include "catalog/SaveFiles.h"
#include "doc/Render.h"
#include "forms/Platform.h"
#include "forms/TImage.h"
#include "imaging/Alpha.h"
#include "imaging/Jpeg.h"
#include "imaging/Pixels.h"
#include "ui/EditHistory.h"
#include "ui/FaceService.h"
#include "ui/FrmCamera.h"
#include "ui/FrmTavix.h"
#include "ui/LayerGeometry.h"
#include "ui/LiveMirror.h"
#include "ui/Settings.h"
#include "ui/Sheet.h"

#include <QCoreApplication>
#include <QDate>
#include <QLineEdit>
#include <QPagedPaintDevice>
#include <QUndoStack>
#include <QUrl>
#include <algorithm>

namespace tavix {

namespace {

// The catalog's description of a package item, with its line breaks.
QString ItemDescription(const QList<QByteArray>& goodsInfo, const QString& itemId) {
    QString text = DecodeGbk(LookupGoodsInfo(EncodeGbk(itemId), goodsInfo));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The shop's contact text: the setting "contact" of the settings file ("|" breaks a line), or
// the maker's own when the shop has not set one.
QString ContactText(const QString& appDir) {
    QString text = IniReadString(ResolveAppPath(appDir, QStringLiteral("\\sys\\config.ini")),
                                 QStringLiteral("sys"), QStringLiteral("contact"), QString());
    if (text.isEmpty())
        return settings::ContactText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.replace(u'|', u'\n');
}

bool HasPicture(const CompositionLayer& l) {
    return !l.shown.isNull() && l.shown.width() > 0 && l.shown.height() > 0;
}

// One row per category whose layer shows an item; the mirrored ear drop is not a category.
QList<SheetItem> SheetItemsFrom(const Composition& look, const QList<QByteArray>& goodsInfo) {
    QList<SheetItem> items;
    for (const Category& category : Categories()) {
        const int index = look.indexOf(category);
        if (index < 0 || !look.layer(index).visible || !HasPicture(look.layer(index)))
            continue;
        const LayerSource& source = look.layer(index).source;
        SheetItem item;
        item.number = source.name;
        item.kind = QCoreApplication::translate("Category", category.caption.constData());
        if (source.kind == LayerSource::Kind::Package && !source.name.isEmpty())
            item.description = ItemDescription(goodsInfo, source.name);
        items.append(item);
    }
    return items;
}

} // namespace

SheetContent TFrmTavix::CollectSheet() {
    SheetContent c;
    const auto package = OpenPackage(State.packagePath());
    QList<QByteArray> goodsInfo;
    if (package) {
        if (std::optional<QImage> logo = package->bitmap(QStringLiteral("logo"));
            logo && !logo->isNull())
            c.logo = FlattenOntoWhite(*logo); // as the page shows it
        if (std::optional<QByteArray> text =
                package->customResource(QStringLiteral("TXT"), QStringLiteral("goodsinfo")))
            goodsInfo = SplitGoodsInfoLines(*text);
    }
    // Everything below is drawn from the look as it is now.
    const Composition look = CaptureComposition();
    // Without a package logo, the one saved pictures are stamped with.
    if (c.logo.isNull() && look.logoIndex() >= 0 && HasPicture(look.layer(look.logoIndex())))
        c.logo = look.layer(look.logoIndex()).shown;
    c.contact = ContactText(State.AppDir);
    c.date = QDate::currentDate();
    c.member = EdMembName->text();
    // Two or more kept looks side by side; one kept look, or else the look on the stage, with
    // its photo beside it.
    if (Tray.size() >= 2) {
        for (const KeptLook& kept : Tray.looks())
            c.looks.append({kept.picture, kept.items});
    } else {
        const KeptLook one =
            Tray.empty() ? KeptLook{look, RenderComposite(look, 2), SheetItemsFrom(look, goodsInfo)}
                         : Tray.at(0);
        c.composition = one.picture;
        c.items = one.items;
        const Composition& k = one.composition;
        if (k.photoIndex() >= 0 && HasPicture(k.layer(k.photoIndex())))
            c.photo = k.layer(k.photoIndex())
                          .shown.scaled(c.composition.size(), Qt::IgnoreAspectRatio,
                                        Qt::SmoothTransformation);
    }
    return c;
}

QList<SheetItem> TFrmTavix::SheetItemsOf(const Composition& look) {
    const auto package = OpenPackage(State.packagePath());
    QList<QByteArray> goodsInfo;
    if (package)
        if (std::optional<QByteArray> text =
                package->customResource(QStringLiteral("TXT"), QStringLiteral("goodsinfo")))
            goodsInfo = SplitGoodsInfoLines(*text);
    return SheetItemsFrom(look, goodsInfo);
}

void TFrmTavix::ImgBtPrintSheetClick() {
    if (!SaveGateOpen())
        return;
    const Platform::SheetOutput output = platform().chooseSheetOutput(this);
    if (output == Platform::SheetOutput::Cancel)
        return;
    const SheetContent content = CollectSheet();
    if (output == Platform::SheetOutput::Print) {
        platform().printPages(
            this, [&content](QPagedPaintDevice& device) { PaintSheet(device, content); });
        return;
    }
    const QString folder = ResolveAppPath(State.AppDir, QStringLiteral("\\Vorsel\\"));
    const QString name = SaveInSeries(folder, SheetToPdf(content), QStringLiteral(".pdf"));
    if (platform().askYesNo(this,
                            QCoreApplication::translate("TFrmTavix", "试戴单保存成功，是否浏览？")))
        platform().openUrl(QUrl::fromLocalFile(folder + name));
}

void TFrmTavix::ImgBtCameraClick() {
    if (FrmCamera == nullptr) {
        FrmCamera = new TFrmCamera(this);
        FrmCamera->OnKeep = [this](const QImage& picture) { KeepCameraPicture(picture); };
        FrmCamera->setLook(
            MirrorLook{[this] { return LiveLook(); }, [this] { return Faces->faceModel(); },
                       [this](const QImage& frame, const std::vector<LivePlacement>& placements) {
                           KeepMirrorPicture(frame, placements);
                       }});
        // Every change of the look is a step of the history (or its undo): the mirror follows.
        connect(&History->stack(), &QUndoStack::indexChanged, FrmCamera,
                [this] { FrmCamera->LookChanged(); });
    }
    FrmCamera->setSettingsFile(ResolveAppPath(State.AppDir, QStringLiteral("\\sys\\config.ini")));
    FrmCamera->LookChanged();
    FrmCamera->OpenCamera();
}

void TFrmTavix::KeepCameraPicture(const QImage& picture) {
    // One step, as any new photo: undo brings back the photo before it (the file stays).
    const EditHistory::Scope step(*History);
    // The stage gets the photo as the album will give it back: the decoded file.
    const QByteArray jpeg = BitmapToJpeg(picture.convertToFormat(QImage::Format_RGB32), 95);
    const QImage stored = JpegToBitmap(jpeg);
    const QString folder = ResolveAppPath(State.AppDir, QStringLiteral("\\photo\\"));
    const QString name = SaveAlbumPhoto(folder, jpeg, EdMembName->text());

    // The album list grows by the new photo, where a fresh listing would put it.
    if (!State.PhotoFiles)
        State.PhotoFiles.emplace();
    InsertJpegName(*State.PhotoFiles, name);

    // Onto the stage as an album photo: the layer's width, the picture's proportions.
    const int width = ImgPhoto->Width();
    Composition& c = liveComposition();
    c.setPhoto(stored);
    c.setSource(c.photoIndex(), {LayerSource::Kind::Folder, name});
    ShowMemberName(name);
    PhotoFit(width);

    // An album page on show takes the new name in.
    if (State.BrowseLayer == ImgPhoto && !HistoryShown())
        LoadFolderPage(QStringLiteral("\\photo\\"), State.PhotoFiles, std::max(State.PageStart, 1));
}

void TFrmTavix::KeepMirrorPicture(const QImage& frame,
                                  const std::vector<LivePlacement>& placements) {
    const EditHistory::Scope step(*History);
    KeepCameraPicture(frame);
    if (frame.isNull())
        return;
    // The frame's pixels onto the stage as the photo layer shows them.
    const LayerGeometry shown = GeometryOf(ImgPhoto);
    const double sx = static_cast<double>(shown.width) / frame.width();
    const double sy = static_cast<double>(shown.height) / frame.height();
    const auto toStage = [&](const FitPlacement& p) {
        const LayerGeometry& g = p.geometry;
        const int left = qRound(shown.left + g.left * sx);
        const int top = qRound(shown.top + g.top * sy);
        const int right = qRound(shown.left + (g.left + g.width) * sx);
        const int bottom = qRound(shown.top + (g.top + g.height) * sy);
        return FitPlacement{{left, top, std::max(right - left, 1), std::max(bottom - top, 1)},
                            p.angle};
    };
    for (const LivePlacement& placed : placements) {
        const auto c = std::find_if(Categories().begin(), Categories().end(),
                                    [&](const Category& k) { return k.key == placed.category; });
        if (c == Categories().end() || placed.picture.isNull())
            continue;
        const bool twinned = twinOf(*c) != nullptr;
        placeLayer(*c, placed.picture, twinned ? MirrorHorizontal(placed.picture) : QImage(),
                   toStage(placed.placement),
                   twinned && placed.twin ? std::optional(toStage(*placed.twin)) : std::nullopt);
    }
}

} // namespace tavix
