#pragma once

#include "forms/Camera.h"

#include <QDialog>
#include <QImage>
#include <QTimer>
#include <functional>
#include <memory>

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
// never waits on a device.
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

    QComboBox* CbCamera;
    TVideoView* View;
    QLabel* LabMessage;
    QPushButton* BtTake;
    QPushButton* BtRetake;
    QPushButton* BtKeep;
    QPushButton* BtClose;

    Phase phase() const { return phase_; }
    const QImage& takenPicture() const { return taken_; }
    // How long a device may take to show a picture or to take one before the window gives up.
    void setDeviceTimeout(int milliseconds) { deviceTimer_.setInterval(milliseconds); }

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

    std::unique_ptr<Camera> camera_;
    std::unique_ptr<Camera> retired_;
    bool deviceLost_ = false;
    Phase phase_ = Phase::NoCamera;
    QImage taken_;
    QTimer deviceTimer_;
};

} // namespace tavix
