// The desktop camera: Qt Multimedia's devices, camera, capture session, still capture and a
// video sink whose frames the capture window paints itself.
#include "forms/QtCamera.h"

#include "forms/FrameHandOff.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace tavix {

namespace {

// Runs one camera device at a time and reports everything through signals. start() drops the
// previous chain of camera, still capture, sink and session and builds a new one; video frames
// then pass from the sink through frames_ to frameChanged, while stills come separately from
// capture_ as captured. A device error or an unplugged device tears the chain down before failed
// is emitted. A null camera_ means stopped, and the callbacks rely on that.
class QtCamera final : public Camera {
public:
    QtCamera()
        : frames_(this, [this](const QImage& image) {
              // After stop() the old sink lives until its deferred deletion and may still pass on
              // a frame; this check drops it.
              if (camera_)
                  emit frameChanged(image);
          }) {
        connect(&mediaDevices_, &QMediaDevices::videoInputsChanged, this, [this] {
            // The device in use went away: say so once and let go of it.
            if (camera_ && !devicePresent(deviceId_)) {
                // Stopping comes before the signal, so a listener that calls start() from its slot
                // does not have its new chain torn down here.
                stop();
                emit failed(Failure::Lost, QString());
            }
            emit devicesChanged();
        });
    }

    ~QtCamera() override { release(false); }

    QList<CameraDevice> devices() const override {
        QList<CameraDevice> list;
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            list.append({d.id(), d.description()});
        return list;
    }

    // Calling this while running restarts the camera. The old device is released even when `id`
    // matches nothing; there is no fallback to a default device, just NoCamera.
    void start(const QByteArray& id) override {
        stop();
        QCameraDevice device;
        for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
            if (d.id() == id)
                device = d;
        }
        if (device.isNull()) {
            emit failed(Failure::NoCamera, QString());
            return;
        }
        deviceId_ = id;
        camera_ = std::make_unique<QCamera>(device);
        capture_ = std::make_unique<QImageCapture>();
        sink_ = std::make_unique<QVideoSink>();
        session_ = std::make_unique<QMediaCaptureSession>();
        // The session links these objects without owning them; release() deletes each one itself.
        session_->setCamera(camera_.get());
        session_->setImageCapture(capture_.get());
        session_->setVideoSink(sink_.get());
        connect(camera_.get(), &QCamera::errorOccurred, this,
                [this](QCamera::Error error, const QString& detail) {
                    if (error == QCamera::NoError)
                        return;
                    // The device list decides what the error means: still listed gives Busy, no
                    // longer listed gives Lost.
                    const bool present = devicePresent(deviceId_);
                    stop();
                    emit failed(present ? Failure::Busy : Failure::Lost, detail);
                });
        connect(sink_.get(), &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame& f) { frames_.take(f); });
        connect(capture_.get(), &QImageCapture::imageCaptured, this,
                [this](int, const QImage& image) {
                    if (image.isNull())
                        emit failed(Failure::CaptureFailed, QString());
                    else
                        emit captured(image);
                });
        connect(capture_.get(), &QImageCapture::errorOccurred, this,
                [this](int, QImageCapture::Error, const QString& detail) {
                    emit failed(Failure::CaptureFailed, detail);
                });
        camera_->start();
    }

    void stop() override { release(true); }

    // The picture arrives later through imageCaptured. Failure can show up in three places: not
    // ready yet, a negative id because the request was not accepted, or errorOccurred afterwards.
    void capture() override {
        if (!capture_ || !capture_->isReadyForCapture()) {
            emit failed(Failure::CaptureFailed, QString());
            return;
        }
        if (capture_->capture() < 0)
            emit failed(Failure::CaptureFailed, capture_->errorString());
    }

private:
    // Lets go of the device. Stopping may happen inside one of its own signals, so the objects
    // are deleted later unless this camera itself is going away.
    void release(bool later) {
        frames_.clear();
        if (camera_)
            camera_->stop();
        // The members become null before anything is deleted, so a repeated call finds nothing to
        // do. The session comes first in the list, so with immediate deletion it is gone before
        // the objects it points to.
        for (QObject* o : std::initializer_list<QObject*>{session_.release(), capture_.release(),
                                                          sink_.release(), camera_.release()}) {
            if (o == nullptr)
                continue;
            if (later)
                o->deleteLater();
            else
                delete o;
        }
    }

    static bool devicePresent(const QByteArray& id) {
        for (const QCameraDevice& d : QMediaDevices::videoInputs()) {
            if (d.id() == id)
                return true;
        }
        return false;
    }

    // Kept as a member because videoInputsChanged is delivered through a living QMediaDevices
    // object.
    QMediaDevices mediaDevices_;
    // Keeps its value after stop(), so it counts only while camera_ is set.
    QByteArray deviceId_;
    std::unique_ptr<QCamera> camera_;
    std::unique_ptr<QImageCapture> capture_;
    std::unique_ptr<QVideoSink> sink_;
    std::unique_ptr<QMediaCaptureSession> session_;
    FrameHandOff frames_;
};

} // namespace

std::unique_ptr<Camera> MakeQtCamera() {
    return std::make_unique<QtCamera>();
}

} // namespace tavix
