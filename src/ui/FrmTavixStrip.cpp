#include "catalog/IniFile.h"
#include "catalog/PageLoaders.h"
#include "catalog/Paths.h"
#include "forms/TImage.h"
#include "ui/FrmTavix.h"

#include <algorithm>

namespace tavix {

namespace {

const QString kBackgroundFolder = QStringLiteral("\\pic\\BackGround\\");
const QString kPhotoFolder = QStringLiteral("\\photo\\");

// The page at `start` of whatever the strip shows: the customer's history while it is shown,
// the album while the photo is the browse layer, the current category's package pages otherwise.
bool LoadStripPage(TFrmTavix& w, int start) {
    if (w.HistoryShown())
        return w.LoadHistoryPage(start);
    if (w.State.BrowseLayer == w.ImgPhoto)
        return w.LoadFolderPage(kPhotoFolder, w.State.PhotoFiles, start);
    return w.LoadPackagePage(w.State.CatalogPrefix, w.State.CatalogPackagePath, start);
}

} // namespace

// One category button: package page first, then the category folder's first page takes it over
// when the folder holds any picture, and the category's layer becomes the browse layer.
void TFrmTavix::CategoryClick(const Category& category) {
    leaveHistory();
    State.PageStart = 1;
    State.CatalogPrefix = category.prefix;
    State.CatalogPackagePath = State.packagePath();
    LoadPackagePage(State.CatalogPrefix, State.CatalogPackagePath, State.PageStart);
    LoadFolderPage(category.clickFolder, State.CategoryFiles[category.key], 1, FolderKind::Items);
    State.BrowseLayer = layerOf(category);
}

void TFrmTavix::ImgBtAlmbClick() {
    leaveHistory();
    State.PageStart = 1;
    LoadFolderPage(kPhotoFolder, State.PhotoFiles, State.PageStart);
    State.BrowseLayer = ImgPhoto;
}

// Downwards the start moves only onto a complete page; upwards it always moves (not below 1).
// A page step is one less than the slots, so the last item of the old page heads the new one.
void TFrmTavix::ImgBtMovDnClick() {
    const int p = State.PageStart + 1;
    if (LoadStripPage(*this, p))
        State.PageStart = p;
}

void TFrmTavix::ImgBtPagDnClick() {
    const int p = State.PageStart + kSlotCount - 1;
    if (LoadStripPage(*this, p))
        State.PageStart = p;
}

void TFrmTavix::ImgBtMovUpClick() {
    const int p = std::max(State.PageStart - 1, 1);
    LoadStripPage(*this, p);
    State.PageStart = p;
}

void TFrmTavix::ImgBtPagUpClick() {
    const int p = std::max(State.PageStart - (kSlotCount - 1), 1);
    LoadStripPage(*this, p);
    State.PageStart = p;
}

bool TFrmTavix::LoadPackagePage(const QString& prefix, const QString& packagePath, int start) {
    SlotPage page = currentPage();
    PackagePageExtras extras;
    const bool complete = tavix::LoadPackagePage(page, extras, prefix, packagePath, start);
    showPage(page);
    if (extras.logo)
        liveComposition().setLogo(*extras.logo);
    if (extras.showAd)
        ImgAD->setVisibleFlag(true); // nothing ever hides the banner again
    return complete;
}

bool TFrmTavix::LoadFolderPage(const QString& folder, const std::optional<QStringList>& list,
                               int start, FolderKind kind) {
    // An absent list is an empty one: the gate keeps the previous page.
    if (!list)
        return false;
    SlotPage page = currentPage();
    const bool complete =
        tavix::LoadFolderPage(page, State.rootsOf(folder), folder, *list, start, kind);
    showPage(page);
    return complete;
}

void TFrmTavix::TileBackground(TImage* image, const QString& folder, const QString& fileName,
                               const std::optional<QStringList>& list, int index) {
    QImage picture = image->Picture();
    if (tavix::TileBackground(picture, image->size(), State.rootsOf(folder), folder, fileName,
                              list ? *list : QStringList(), index))
        image->setPicture(picture);
}

// Tiles the next background and remembers it. When the settings cannot be written the error
// ends the click before the index moves, so the next click applies the same background again.
void TFrmTavix::ImgBtChgBgClick() {
    if (!State.BackgroundFiles || State.BackgroundFiles->isEmpty())
        return;
    const QStringList& files = *State.BackgroundFiles;
    if (State.BackgroundIndex < 0 || State.BackgroundIndex >= files.size())
        State.BackgroundIndex = 0;
    TileBackground(ImgBackGrd, kBackgroundFolder, QString(), State.BackgroundFiles,
                   State.BackgroundIndex);
    State.BackgroundFile = files[State.BackgroundIndex];
    IniWriteString(
        ResolveAppPath(State.AppDir, QStringLiteral("\\sys\\") + QStringLiteral("config.ini")),
        QStringLiteral("sys"), QStringLiteral("backgrd"), State.BackgroundFile);
    if (State.BackgroundIndex < files.size() - 1)
        ++State.BackgroundIndex;
    else
        State.BackgroundIndex = 0;
}

} // namespace tavix
