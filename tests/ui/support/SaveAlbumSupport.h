#pragma once

#include "support/FakePlatform.h"
#include "support/UiTestSupport.h"
#include "ui/FrmPreview.h"
#include "ui/FrmTavix.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

namespace tavix::test {

// Writes a picture as a 24-bit BMP or a JPEG at quality 100, by the file name's extension
// (".bmp", anything else JPEG).
void WritePictureFile(const QString& path, const QImage& picture);
void WriteBytes(const QString& path, const QByteArray& bytes);

// True when the colours differ by at most `tolerance` in every channel (JPEG round trips).
bool Near(QRgb a, QRgb b, int tolerance = 10);

// Makes a folder unwritable even for the superuser (immutable), or by its mode for others,
// until destroyed; ok() is false when neither is possible here.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool ok() const { return ok_; }

private:
    QString path_;
    int fd_ = -1;
    bool ok_ = false;
    bool byMode_ = false;
};

// A main window over a fresh application folder, with the test platform installed. Nothing
// is shown, so the start-up sequence does not run: the tests set the state they need.
struct AppFolderWindow {
    AppFolderWindow();
    QTemporaryDir dir;
    FakePlatform fake;
    ScopedPlatform scoped{fake};
    TFrmTavix w;
    TFrmPreview preview;

    QString appDir() const { return dir.path(); }
    // Every entry of a folder below the application folder, sorted.
    QStringList entries(const QString& subfolder) const;
};

} // namespace tavix::test
