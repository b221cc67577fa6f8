#pragma once

#include "support/FakePlatform.h"
#include "support/UiTestSupport.h"
#include "ui/TavixWindows.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace tavix {
class TFrmTavix;
}

namespace tavix::test {

// The bytes of a small valid cursor file (32 x 32, one bit per pixel).
QByteArray TinyCursorFile();

// A small application directory of the program's shape in a temporary folder: album photos,
// category folders, background tiles, a settings folder and a catalog package packed by
// tavix-pack (env TAVIX_PACK).
class AppDirFixture {
public:
    AppDirFixture();
    QString path() const { return dir_.path(); }
    bool isValid() const { return dir_.isValid(); }

    void makeFolder(const QString& relative);
    // Writes the picture by the suffix of the name: ".bmp" as BMP, anything else as JPEG.
    void writePicture(const QString& relative, const QImage& picture);
    void writeFile(const QString& relative, const QByteArray& bytes);
    QByteArray readFile(const QString& relative) const;

    // What goes into dat/pic.dat.
    struct Package {
        QList<QPair<QString, QImage>> bitmaps; // resource name, picture
        QString goodsinfo;                     // UTF-8 lines; empty: no goodsinfo resource
        bool cursor = true;                    // the marker cursor "CR0"
        QString fitinfo;                       // fit.txt; empty: no anchors
    };
    // Packs `package` into dat/pic.dat; false (with a test failure message) when the packer fails.
    bool writePackage(const Package& package);

    // A package with `count` items of one prefix: item n is NAME n (a 45 x 55 thumbnail) and
    // NAME n_1 (a layer picture of `layerSize`), each with a description "item n".
    static Package CategoryPackage(const QString& prefix, int count, QSize layerSize = {60, 40});

private:
    bool writePackageWithoutCursor(const Package& package);

    QTemporaryDir dir_;
};

// The user's data folder of this run below a private home, restored afterwards: an installed
// program started meanwhile writes there.
class PrivateDataHome {
public:
    PrivateDataHome();
    ~PrivateDataHome();
    PrivateDataHome(const PrivateDataHome&) = delete;
    PrivateDataHome& operator=(const PrivateDataHome&) = delete;
    QString userRoot() const;

private:
    QTemporaryDir home_;
    QString oldName_;
    QByteArray oldXdg_;
};

// Moves the program's shipped data of a portable tree at `root` (dat/, photo/ and pic/ where
// present) to <root>/usr/share/tavix and makes <root>/usr/bin, the installed layout; a program
// started in <root>/usr/bin then reads the data from there.
void MakeInstalledLayout(const QString& root);

// The four windows started on an application directory, with a fake platform recording what
// the program reports. The main window is shown, which runs the start-up sequence.
class StartedProgram {
public:
    explicit StartedProgram(const QString& appDir, bool show = true);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    TFrmTavix& w() const { return *windows_->FrmTavix; }
    TavixWindows& windows() const { return *windows_; }
    FakePlatform platform;

private:
    std::unique_ptr<ScopedPlatform> scoped_;
    std::unique_ptr<TavixWindows> windows_;
};

// True when every pixel of the picture lies within `tolerance` of `colour` per channel.
bool AllPixelsNear(const QImage& picture, QColor colour, int tolerance = 0);
// The colour of one pixel.
QColor PixelAt(const QImage& picture, int x, int y);

// The 32 x 32 picture of a layer-menu item as the edit-target icon shows it: its artwork on the
// window's cream, or plain cream where the artwork is missing.
QImage LayerItemIcon(const QString& itemName);

// The five slot hints, slot 1 first.
QStringList SlotHints(const TFrmTavix& w);

} // namespace tavix::test
