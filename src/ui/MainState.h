#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavix {

class TImage;

// The state every handler of the main window shares, read and written directly. One instance
// lives in the main window, so a test can build as many windows as it likes.
struct MainState {
    QString AppDir; // no trailing separator; empty until the start-up sequence ran

    TImage* EditLayer = nullptr;   // the layer the edit tools act on
    TImage* BrowseLayer = nullptr; // the layer a thumbnail click fills

    QString CatalogPrefix;
    QString CatalogPackagePath;
    QString BackgroundFile;

    int PageStart = 0;
    int PageSize = 0;
    int BackgroundIndex = 0;
    int DragStartX = 0;
    int DragStartY = 0;
    int SaveScale = 0;
    bool AngleStepUp = false;
    // The angle control's direction; its hint only shows it.
    bool AngleCounterClockwise = false;
    int TimerMode = 0;

    // The folder lists, built once at start-up; absent until then.
    std::optional<QStringList> PhotoFiles;
    std::optional<QStringList> HeaddressFiles;
    std::optional<QStringList> HairstyleFiles;
    std::optional<QStringList> GlassesFiles;
    std::optional<QStringList> EardropFiles;
    std::optional<QStringList> NecklaceFiles;
    std::optional<QStringList> BroochFiles;
    std::optional<QStringList> NecktieFiles;
    std::optional<QStringList> SpareFiles;
    std::optional<QStringList> BackgroundFiles;
};

} // namespace tavix
