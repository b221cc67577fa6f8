#pragma once

#include "catalog/Paths.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace tavix {

class StageLayer;

// The state every handler of the main window shares, read and written directly. One instance
// lives in the main window, so a test can build as many windows as it likes.
struct MainState {
    // The program's folders (ProgramRoots in catalog/Paths.h), no trailing separator. AppDir is
    // where the program writes and keeps the album, the saves and the settings: the executable's
    // folder when portable, the user's data folder when installed; empty until the start-up
    // sequence ran. DataDir holds the shipped content (dat/, pic/) when installed; empty (portable)
    // means AppDir.
    QString AppDir;
    QString DataDir;
    QString dataRoot() const { return DataDir.isEmpty() ? AppDir : DataDir; }
    // The catalog package, read from the shipped data whichever folder the program writes to.
    QString packagePath() const { return PackagePath(dataRoot()); }
    // A picture folder of pic/ is read from the user's root first, then from the shipped data.
    QStringList contentRoots() const { return ContentRoots(AppDir, dataRoot()); }
    // The roots a folder literal such as "\\pic\\Spare\\" is read from: the album only from
    // AppDir (installed, the user's copy of it), every other folder from contentRoots().
    QStringList rootsOf(const QString& folderTail) const {
        if (folderTail.compare(QStringLiteral("\\photo\\"), Qt::CaseInsensitive) == 0)
            return {AppDir};
        return contentRoots();
    }

    // Stage layers by name (the main window's ImgPhoto, layerOf(category) …).
    const StageLayer* EditLayer = nullptr;   // the layer the edit tools act on
    const StageLayer* BrowseLayer = nullptr; // the layer a thumbnail click fills

    QString CatalogPrefix;
    QString CatalogPackagePath;
    QString BackgroundFile;

    int PageStart = 0;
    int BackgroundIndex = 0;
    int DragStartX = 0;
    int DragStartY = 0;
    int SaveScale = 0;
    bool AngleStepUp = false;
    // The angle control's direction; its hint only shows it.
    bool AngleCounterClockwise = false;

    // The folder lists, built once at start-up; absent until then.
    std::optional<QStringList> PhotoFiles;
    // Each category's folder list, by the category's key.
    std::map<QString, std::optional<QStringList>> CategoryFiles;
    std::optional<QStringList> BackgroundFiles;
};

} // namespace tavix
