#include "catalog/FolderList.h"
#include "catalog/IniFile.h"
#include "catalog/Paths.h"
#include "catalog/ResourceModule.h"
#include "forms/ErrorReport.h"
#include "forms/TImage.h"
#include "imaging/Alpha.h"
#include "ui/EditHistory.h"
#include "ui/FrmAbout.h"
#include "ui/FrmTavix.h"

#include <QLineEdit>
#include <QSlider>
#include <exception>
#include <functional>
#include <vector>

namespace tavix {

namespace {

QString& ApplicationDirectoryOverride() {
    static QString dir;
    return dir;
}

// The folders listed once at start-up, with the spelling of the scan: the album, every
// category's folder, the backgrounds.
struct ListedFolder {
    QString folder;
    std::optional<QStringList>* list;
    QStringList masks;
};

// Item folders also list PNG items; the album and the backgrounds keep the picture masks.
std::vector<ListedFolder> ListedFolders(MainState& state) {
    std::vector<ListedFolder> folders{
        {QStringLiteral("\\photo\\"), &state.PhotoFiles, PictureMasks()}};
    for (const Category& c : Categories())
        folders.push_back({c.scanFolder, &state.CategoryFiles[c.key], ItemPictureMasks()});
    folders.push_back(
        {QStringLiteral("\\pic\\BackGround\\"), &state.BackgroundFiles, PictureMasks()});
    return folders;
}

} // namespace

QString TFrmTavix::applicationDirectory() {
    const QString& chosen = ApplicationDirectoryOverride();
    return chosen.isEmpty() ? ApplicationDirectory() : chosen;
}

void TFrmTavix::setApplicationDirectoryForTests(const QString& dir) {
    ApplicationDirectoryOverride() = dir;
}

// The start-up sequence, run on the first showing only (AppDir is empty until then).
//
// Every step runs even when an earlier one failed: the later handlers need the hidden images,
// the edit target and the browse layer of steps 12 to 14, and the album photo should reach the
// stage even when, say, the settings folder cannot be written. Errors are collected and shown
// through the general error report once the sequence has finished, in the order they arose.
void TFrmTavix::FormShow() {
    if (!State.AppDir.isEmpty())
        return;

    std::vector<std::exception_ptr> errors;
    const StartupStep step = [&errors](const std::function<void()>& body) {
        try {
            body();
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    };

    startProgramFolders(step); // 1
    // 2. Layer drags move the control by hand and never start a platform drag, so the pointer
    // keeps the arrow: there is no no-drop cursor to remove.
    startAboutPicture(step); // 3
    startState();            // 4 to 6
    startFolderLists(step);  // 7
    startStripAndLogo();     // 8 to 10
    startBackground(step);   // 11
    startAlbum(step);        // 12 to 16

    // 17. Fitting to the face: its setting now, its model once the window has painted.
    step([this] { StartFaceFitting(); });

    // The start-up's photo is where the user begins, not a step to undo.
    History->clear();

    for (const std::exception_ptr& error : errors)
        ReportException(error);
}

// 1. The executable's folder, whatever the executable is called; installed, the user's data
// folder for what the program writes and the shipped data folder for what it reads.
void TFrmTavix::startProgramFolders(const StartupStep& step) {
    QString exeDir = applicationDirectory();
    if (exeDir.isEmpty())
        exeDir = QStringLiteral(".");
    const ProgramRoots roots = DecideProgramRoots(exeDir, UserDataDirectory());
    State.AppDir = roots.user;
    // Portable, the data is wherever AppDir is: left empty, it follows AppDir.
    State.DataDir = roots.installed ? roots.data : QString();
    step([&roots] { PrepareUserFolders(roots); });
}

// 3. The package's about picture, when it has one.
void TFrmTavix::startAboutPicture(const StartupStep& step) {
    step([this] {
        const auto package = OpenPackage(State.packagePath());
        if (!package || FrmAbout == nullptr)
            return;
        if (std::optional<QImage> about = package->bitmap(QStringLiteral("ABOUT"));
            about && !about->isNull())
            FrmAbout->ImgAbout->setPicture(FlattenOntoWhite(*about));
    });
}

void TFrmTavix::startState() {
    // 4, 5.
    State.SaveScale = TrackSizeN->maximum() - TrackSizeN->value();
    State.PageStart = 1;
    State.BackgroundIndex = 0;

    // 6. The glasses keep their unblended picture from now on, never shown.
    MakeGlassesBackup();
}

// 7. Every list exists afterwards, also for a missing folder; BMP names, then .jpg names, then
// .jpeg names, then (item folders only) .png names.
void TFrmTavix::startFolderLists(const StartupStep& step) {
    for (const ListedFolder& f : ListedFolders(State)) {
        std::optional<QStringList>& list = *f.list;
        step([&] { ListFilesInRoots(State.rootsOf(f.folder), f.folder, f.masks, list); });
        if (!list)
            list.emplace();
    }
}

void TFrmTavix::startStripAndLogo() {
    // 8. Slots 20 pixels apart; the fifth reaches past the strip's lower edge.
    const int top = ImgScobox[0]->Top();
    for (std::size_t i = 1; i < ImgScobox.size(); ++i)
        ImgScobox[i]->setTop(top + 130 * static_cast<int>(i));

    // 9. The strip's background covers the whole strip.
    ImgBackGrd->setGeometry(0, 0, ScoBxImgList->width(), ScoBxImgList->height());

    // 10. The banner's picture is the logo until the package offers its own.
    liveComposition().setLogo(ImgAD->Picture());
}

// 11. The remembered background, or the first one (which is then remembered).
void TFrmTavix::startBackground(const StartupStep& step) {
    step([this] {
        State.BackgroundFile =
            IniReadString(ResolveAppPath(State.AppDir, QStringLiteral("\\sys\\config.ini")),
                          QStringLiteral("sys"), QStringLiteral("backgrd"), QString());
        if (!State.BackgroundFile.isEmpty())
            TileBackground(ImgBackGrd, QStringLiteral("\\pic\\BackGround\\"), State.BackgroundFile,
                           State.BackgroundFiles, -1);
        else
            ImgBtChgBgClick();
    });
}

void TFrmTavix::startAlbum(const StartupStep& step) {
    // 12. The item images behind the slots, owned here and never shown.
    for (std::unique_ptr<TImage>& item : SlotItemImage)
        item = std::make_unique<TImage>();

    // 13, 14. The photo is both the edit target and the browse layer; the strip shows the album.
    step([this] { MItemPhotoClick(); });
    step([this] { ImgBtAlmbClick(); });
    // Whatever happened above, the two references must hold a layer for every later handler.
    if (State.EditLayer == nullptr)
        State.EditLayer = ImgPhoto;
    if (State.BrowseLayer == nullptr)
        State.BrowseLayer = ImgPhoto;

    // 15. The first album photo onto the stage (nothing when the album is empty).
    step([this] { ImgScoboxClick(ImgScobox[0], SlotItemImage[0].get()); });

    // 16. The member name from the first album entry, also when its picture failed to load.
    step([this] {
        if (State.PhotoFiles && !State.PhotoFiles->isEmpty())
            ShowMemberName(State.PhotoFiles->first());
    });
}

} // namespace tavix
