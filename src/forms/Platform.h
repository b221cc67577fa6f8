#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class QMenu;
class QPagedPaintDevice;
class QWidget;

namespace tavix {

class Camera;

// Everything the windows ask of the desktop that a test must be able to replace: the pointer's
// screen position, message boxes, opening a file or address, the file dialog, the tray icon, the
// printer and the camera.
class Platform {
public:
    virtual ~Platform() = default;

    virtual QPoint cursorPos() const = 0;

    // The general error report: title "Tavix", an error icon, OK.
    virtual void showError(QWidget* parent, const QString& message) = 0;
    // A plain message box with OK and no icon.
    virtual void showMessage(QWidget* parent, const QString& message) = 0;
    // A question with Yes and No, no icon, title "Tavix"; Yes is the default, Esc answers No.
    virtual bool askYesNo(QWidget* parent, const QString& question) = 0;
    // A question answered by one of several buttons, each with its text and picture, and
    // Cancel; the chosen button's index, -1 for Cancel (also Esc).
    virtual int chooseOne(QWidget* parent, const QString& question, const QStringList& choices,
                          const QList<QImage>& pictures) = 0;

    // Opens a file or web address with the desktop's handler; the result is ignored by callers.
    virtual bool openUrl(const QUrl& url) = 0;

    // A picture open dialog with a preview pane; empty when cancelled.
    virtual QString openPictureFileName(QWidget* parent) = 0;

    // The notification-area icon. trayAvailable() is false where the desktop has none.
    enum class TrayClick { Left, Right };
    virtual bool trayAvailable() const = 0;
    virtual void trayShow(const QIcon& icon, const QString& tip, QMenu* menu,
                          std::function<void(TrayClick)> onClick) = 0;
    virtual void trayHide() = 0;
    virtual bool trayVisible() const = 0;

    // Where a sheet goes: asked in a small dialog with a print button, a PDF button and cancel.
    enum class SheetOutput { Cancel, Print, Pdf };
    virtual SheetOutput chooseSheetOutput(QWidget* parent) = 0;
    // The system's print dialog; when the user prints, `paint` draws onto the chosen printer.
    // False when the dialog was cancelled.
    virtual bool printPages(QWidget* parent,
                            const std::function<void(QPagedPaintDevice&)>& paint) = 0;

    // A new handle on the machine's cameras.
    virtual std::unique_ptr<Camera> createCamera() = 0;
};

// The platform in use: the desktop one unless a test installed another.
Platform& platform();

// From now on the desktop's camera is the video file `path`, played in a loop, instead of the
// machine's devices (a demonstration without a camera, the end-to-end tests); empty undoes it.
void UseCameraFile(const QString& path);

// Installs `replacement` until the returned guard dies (tests).
class ScopedPlatform {
public:
    explicit ScopedPlatform(Platform& replacement);
    ~ScopedPlatform();
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    Platform* previous_;
};

} // namespace tavix
