#pragma once

#include "face/FaceTracker.h"
#include "forms/Camera.h"
#include "ui/LiveMirror.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tavix {

// Paints the latest picture it was given, as large as fits, on a dark ground: the live picture
// of the capture window and, once taken, the still.
class TVideoView : public QWidget {
public:
    explicit TVideoView(QWidget* parent);
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

// The capture window: a live picture from the chosen camera (a list when there are several), a
// take button, then retake or keep. Every device problem becomes a message in the window; it
// never waits on a device. Given a look and a face model it is a mirror: each frame is analysed
// off the UI thread (newest frame only) and shown with the look's items fitted to the face.
class TFrmCamera : public QDialog {
public:
    explicit TFrmCamera(QWidget* parent);
    ~TFrmCamera() override;

    enum class Phase { NoCamera, Starting, Live, Taking, Taken, Failed };

    // Shows the window and starts the first camera the platform offers.
    void OpenCamera();
    // Called with the kept picture; an exception it throws is shown in the window, which then
    // stays open with the picture still in hand.
    std::function<void(const QImage&)> OnKeep;

    // The look the mirror draws; without it (or without a model) the window is a plain camera.
    void setLook(MirrorLook look);
    // The look changed: its items are read again and the face on screen shows them at once.
    void LookChanged();
    // Where the two switches are remembered ([sys] of the settings file); empty: nowhere.
    void setSettingsFile(const QString& path);

    QComboBox* CbCamera;
    TVideoView* View;
    QLabel* LabMessage;
    QPushButton* BtTake;
    QPushButton* BtRetake;
    QPushButton* BtKeep;
    QPushButton* BtClose;
    QCheckBox* ChkFollowFace; // items follow the face
    QCheckBox* ChkMirror;     // the live picture shown mirrored, as a mirror
    QLabel* LabFaceNote;      // "no face": the items are hidden

    Phase phase() const { return phase_; }
    const QImage& takenPicture() const { return taken_; }
    // Where the items were drawn on the taken frame (empty when it showed none).
    const std::vector<LivePlacement>& takenPlacements() const { return takenPlacements_; }
    // True while frames go through the face tracker.
    bool mirroring() const { return tracker_ != nullptr; }
    // The last frame the mirror drew, its items' places and how many frames were drawn.
    const QImage& drawnFrame() const { return drawn_.frame; }
    const std::vector<LivePlacement>& drawnPlacements() const { return drawn_.placements; }
    std::uint64_t drawnCount() const { return drawnCount_; }
    // How long a device may take to show a picture or to take one before the window gives up.
    void setDeviceTimeout(int milliseconds) { deviceTimeoutMs_ = milliseconds; }

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void fillCameraList();
    void startSelected();
    void setPhase(Phase phase, const QString& message = {});
    void onFrame(const QImage& frame);
    void onCaptured(const QImage& picture);
    void onFailed(Camera::Failure failure, const QString& detail);
    void onDeviceTimeout();
    void take();
    void retake();
    void keep();
    void releaseCamera();
    void readLook();
    bool wantsMirror() const;
    void stopMirror();
    void onTracked(const TrackedFrame& result);
    void drawLive();
    void showPicture(const QImage& picture);
    void writeSwitch(const QString& key, bool on);

    std::unique_ptr<Camera> camera_;
    std::unique_ptr<Camera> retired_;
    bool deviceLost_ = false;
    Phase phase_ = Phase::NoCamera;
    QImage taken_;
    QTimer deviceTimer_;
    int deviceTimeoutMs_; // set by the constructor

    MirrorLook look_;
    std::vector<LiveItem> lookItems_; // as last read, to tell a change
    std::vector<PreparedItem> items_;
    bool lookQueued_ = false;
    QString settingsFile_;
    std::unique_ptr<FaceTracker> tracker_;
    std::map<std::uint64_t, QImage> pending_; // frames handed to the tracker, by id
    QElapsedTimer clock_;
    // The frame last drawn with the face found on it (if any) and where its items went.
    struct Drawn {
        QImage frame;
        std::optional<FaceLandmarks> face;
        std::vector<LivePlacement> placements;
    };
    Drawn drawn_;
    std::uint64_t drawnCount_ = 0;
    QImage shown_; // what the view shows, before the display's mirroring
    std::vector<LivePlacement> takenPlacements_;
    bool takenLive_ = false; // the taken picture is a frame the mirror drew
};

} // namespace tavix
