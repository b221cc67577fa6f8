// Fitting the items to the customer's face: the fit button and the switch that fits each new
// item. What each layer took when it was applied is its chosen picture. The face itself comes from
// FaceService, off the UI thread; the placement rules are in face/Fitting.h, and which layer
// takes which placement is doc/FaceFit.h.

#include "catalog/FitInfo.h"
#include "catalog/IniFile.h"
#include "catalog/Paths.h"
#include "catalog/ResourceModule.h"
#include "doc/FaceFit.h"
#include "face/Fitting.h"
#include "forms/ErrorReport.h"
#include "forms/TImage.h"
#include "imaging/Pixels.h"
#include "ui/EditHistory.h"
#include "ui/FaceFitState.h"
#include "ui/FaceService.h"
#include "ui/FrmTavix.h"
#include "ui/LayerGeometry.h"
#include "ui/LiveMirror.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace tavix {

namespace {

constexpr int kNoteMilliseconds = 4000;
const QString kSettingSection = QStringLiteral("sys");
const QString kFitOnApplyKey = QStringLiteral("FitOnApply");

QString ConfigPath(const QString& appDir) {
    return ResolveAppPath(appDir, QStringLiteral("\\sys\\config.ini"));
}

// Starts the model's reading once, after the window's first paint: the first photo appears as
// fast as without it.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QObject* parent, std::function<void()> then)
        : QObject(parent), then_(std::move(then)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::exchange(then_, nullptr));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

void TFrmTavix::wireFaceFit() {
    faceFit_ = std::make_shared<FaceFitState>();
    Faces = new FaceService(this);
    Faces->OnChanged = [this] { ShowFaceFitState(); };
    for (TImage* b : {ImgBtFaceFit, ImgBtFitOnApply}) {
        b->OnMouseDown = [this, b](Qt::MouseButton, QPoint) { PressButton(b); };
        b->OnMouseUp = [this, b](Qt::MouseButton, QPoint) { ReleaseButton(b); };
    }
    ImgBtFaceFit->OnClick = [this] { ImgBtFaceFitClick(); };
    ImgBtFitOnApply->OnClick = [this] { ImgBtFitOnApplyClick(); };
    ShowFaceFitState();
}

void TFrmTavix::StartFaceFitting() {
    FitOnApply = IniReadString(ConfigPath(State.AppDir), kSettingSection, kFitOnApplyKey,
                               QStringLiteral("0")) == QLatin1String("1");
    ShowFaceFitState();
    if (faceFit_->modelRequested)
        return;
    faceFit_->modelRequested = true;
    installEventFilter(new AfterFirstPaint(this, [this] { Faces->loadModel(FaceModelPath()); }));
}

void TFrmTavix::ShowFaceFitState() {
    QString hint;
    bool usable = true;
    switch (Faces->modelState()) {
    case FaceService::Model::Missing:
        usable = false;
        hint = QCoreApplication::translate(
            "TFrmTavix", "贴合脸部不可用：请安装 libdlib-data 软件包（人脸模型）");
        break;
    case FaceService::Model::Failed:
        usable = false;
        hint = QCoreApplication::translate("TFrmTavix", "贴合脸部不可用：人脸模型文件无法读取");
        break;
    case FaceService::Model::NotLoaded:
    case FaceService::Model::Loading:
        hint = QCoreApplication::translate("TFrmTavix", "贴合脸部：正在载入人脸模型…");
        break;
    case FaceService::Model::Ready:
        switch (Faces->photoState()) {
        case FaceService::Photo::None:
            hint = QCoreApplication::translate("TFrmTavix", "贴合脸部：没有相片");
            break;
        case FaceService::Photo::Waiting:
            hint = QCoreApplication::translate("TFrmTavix", "贴合脸部：正在分析相片…");
            break;
        case FaceService::Photo::Found:
            hint = QCoreApplication::translate("TFrmTavix", "贴合脸部：把饰品戴到脸上");
            break;
        case FaceService::Photo::NoFace:
            hint = QCoreApplication::translate("TFrmTavix", "贴合脸部：相片中未找到人脸");
            break;
        }
        break;
    }
    // Greyed until a click can do something: while the model is read or the photo analysed too.
    const bool ready = usable && Faces->modelState() == FaceService::Model::Ready &&
                       (Faces->photoState() == FaceService::Photo::Found ||
                        Faces->photoState() == FaceService::Photo::NoFace);
    const QString art = ready ? QStringLiteral("ImgBtFaceFit") : QStringLiteral("ImgBtFaceFitOff");
    if (ImgBtFaceFit->artworkName() != art)
        ImgBtFaceFit->setArtwork(art);
    ImgBtFaceFit->setHint(hint);
    const QString toggle =
        FitOnApply ? QStringLiteral("ImgBtFitOnApply") : QStringLiteral("ImgBtFitOnApplyOff");
    if (ImgBtFitOnApply->artworkName() != toggle)
        ImgBtFitOnApply->setArtwork(toggle);
    ImgBtFitOnApply->setHint(
        FitOnApply ? QCoreApplication::translate("TFrmTavix", "选用饰品时自动贴合脸部：已开启")
                   : QCoreApplication::translate("TFrmTavix", "选用饰品时自动贴合脸部：已关闭"));
}

void TFrmTavix::ShowFitNote(const QString& text) {
    LabFitNote->setText(text);
    LabFitNote->show();
    LabFitNote->raise();
    // The newest note decides when the label goes: an older timer finds another text.
    QTimer::singleShot(kNoteMilliseconds, LabFitNote, [label = LabFitNote, text] {
        if (label->text() == text)
            label->hide();
    });
}

void TFrmTavix::ImgBtFaceFitClick() {
    switch (Faces->modelState()) {
    case FaceService::Model::Missing:
    case FaceService::Model::Failed:
        return; // the button is greyed and its hint says why
    case FaceService::Model::NotLoaded:
    case FaceService::Model::Loading:
        ShowFitNote(QCoreApplication::translate("TFrmTavix", "请稍候…"));
        return;
    case FaceService::Model::Ready:
        break;
    }
    if (Faces->photoState() == FaceService::Photo::Waiting) {
        ShowFitNote(QCoreApplication::translate("TFrmTavix", "请稍候…"));
        return;
    }
    const EditHistory::Scope step(*History);
    if (!FitLayersToFace())
        ShowFitNote(QCoreApplication::translate("TFrmTavix", "未找到人脸"));
}

void TFrmTavix::photoChanged() {
    if (Faces == nullptr)
        return;
    Faces->photoShown(ImgPhoto->Picture());
    CustomerMaybeChanged();
}

void TFrmTavix::ImgBtFitOnApplyClick() {
    FitOnApply = !FitOnApply;
    ShowFaceFitState();
    IniWriteString(ConfigPath(State.AppDir), kSettingSection, kFitOnApplyKey,
                   FitOnApply ? QStringLiteral("1") : QStringLiteral("0"));
}

// The layer's record of the item came with the picture (Composition::choose).
void TFrmTavix::ItemApplied(const StageLayer* layer) {
    if (layer == ImgPhoto)
        return;
    if (!FitOnApply || Faces->photoState() != FaceService::Photo::Found || !Faces->face())
        return;
    const FaceLandmarks stageFace =
        MapFaceToStage(*Faces->face(), ImgPhoto->Picture().size(), GeometryOf(ImgPhoto));
    if (const Category* c = categoryOf(layer))
        fitToFace(stageFace, c);
}

bool TFrmTavix::FitLayersToFace() {
    if (Faces->photoState() != FaceService::Photo::Found || !Faces->face() ||
        Faces->photoKey() != ImgPhoto->Picture().cacheKey())
        return false;
    const FaceLandmarks stageFace =
        MapFaceToStage(*Faces->face(), ImgPhoto->Picture().size(), GeometryOf(ImgPhoto));
    fitToFace(stageFace, nullptr);
    return true;
}

namespace {

// The catalog's anchors of an item key ("ItemId_1"), mirrored with the picture when flipped.
std::optional<ItemAnchors> CatalogAnchors(const QString& packagePath, const CompositionLayer& layer,
                                          const Category& category) {
    if (!layer.itemKey.endsWith(QLatin1String("_1")))
        return std::nullopt;
    const auto package = OpenPackage(packagePath);
    if (!package)
        return std::nullopt;
    // Parsed once per opened package; bad lines are left out, the rest is used.
    const std::shared_ptr<const FitAnchors> anchors = PackageFitAnchors(package);
    const auto it = anchors->constFind(layer.itemKey.chopped(2));
    if (it == anchors->cend())
        return std::nullopt;
    const auto& v = *it;
    ItemAnchors a{QPointF(v[0], v[1]), QPointF(v[2], v[3])};
    // A picture without a record of its item is fitted as shown, unmirrored.
    if (!layer.chosen.isNull() && layer.mirrored) {
        const int w = layer.chosen.width();
        const auto mirror = [w](QPointF p) { return QPointF(w - 1 - p.x(), p.y()); };
        a = {mirror(a.first), mirror(a.second)};
        // A pair read from left to right stays so; a hook, a knot or a pin stays first.
        if (category.anchorsLeftToRight)
            std::swap(a.first, a.second);
    }
    return a;
}

} // namespace

QImage TFrmTavix::mirroredPicture(const StageLayer* layer, const QImage& applied) {
    MirroredPicture& mirror = faceFit_->mirrors[layer];
    if (mirror.picture.isNull() || mirror.sourceKey != applied.cacheKey())
        mirror = {applied.cacheKey(), MirrorHorizontal(applied)};
    return mirror.picture;
}

void TFrmTavix::placeLayer(const Category& category, const QImage& picture,
                           const QImage& twinPicture, const FitPlacement& placement,
                           const std::optional<FitPlacement>& twinPlace) {
    Composition& c = liveComposition();
    const auto rectOf = [](const LayerGeometry& g) {
        return QRect(g.left, g.top, g.width, g.height);
    };
    // As a fit places an item: the glasses keep the turned picture as their unblended one; a
    // transparent item keeps its picture and takes the turn as its angle.
    const int index = c.indexOf(category);
    if (index >= 0 && c.layer(index).transparent) {
        c.placeTurned(index, rectOf(placement.geometry), placement.angle);
    } else {
        c.refit(index, picture, rectOf(placement.geometry));
        c.turn(index, placement.angle);
    }
    if (category.showsAngle)
        ShowAngle(placement.angle);
    if (const int twin = c.twinIndexOf(category); twin >= 0)
        c.setShown(twin, twinPicture,
                   twinPlace ? rectOf(twinPlace->geometry) : c.layer(twin).place);
}

std::vector<LiveItem> TFrmTavix::LiveLook() {
    std::vector<LiveItem> items;
    const Composition composition = CaptureComposition();
    for (const Category& c : Categories()) {
        const int index = composition.indexOf(c);
        if (c.fit == FitRule::None || index < 0)
            continue;
        const CompositionLayer& layer = composition.layer(index);
        if (!layer.visible || layer.shown.isNull() || layer.shown.size().isEmpty())
            continue;
        // As a fit takes it: the item as chosen, mirrored when the layer was flipped since.
        const bool recorded = !layer.chosen.isNull();
        const QImage picture = !recorded        ? layer.shown
                               : layer.mirrored ? mirroredPicture(layerOf(c), layer.chosen)
                                                : layer.chosen;
        items.push_back(LiveItem{c.key, c.fit, picture,
                                 CatalogAnchors(State.packagePath(), layer, c), layerOf(c)->Keyed(),
                                 c.stack, twinOf(c) != nullptr});
    }
    return items;
}

void TFrmTavix::fitToFace(const FaceLandmarks& stageFace, const Category* only) {
    Composition composition = CaptureComposition();
    FitSources sources;
    for (const Category& category : Categories()) {
        const int index = composition.indexOf(category);
        if (category.fit == FitRule::None || index < 0 || (only != nullptr && only != &category))
            continue;
        const CompositionLayer& layer = composition.layer(index);
        FitSource source{CatalogAnchors(State.packagePath(), layer, category), {}};
        if (!layer.chosen.isNull() && layer.mirrored)
            source.picture = mirroredPicture(layerOf(category), layer.chosen);
        sources.emplace(index, std::move(source));
    }
    const FaceFit fit = FitToFace(composition, stageFace, sources, only);
    if (fit.layers.empty())
        return;
    ApplyFaceFit(composition, fit);
    ApplyComposition(composition);
    for (const LayerFit& l : fit.layers)
        if (l.showsAngle)
            ShowAngle(l.placement.angle);
}

} // namespace tavix
