#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

namespace tavix {

// One camera the machine offers.
struct CameraDevice {
    QByteArray id;
    QString description;
};

// The program's view of a camera: a list of devices, a live picture and single shots. The
// desktop one works over Qt Multimedia; tests put a scripted one in its place. Nothing here
// blocks: every result arrives as a signal.
class Camera : public QObject {
    Q_OBJECT
public:
    enum class Failure {
        NoCamera,      // the device asked for is not there
        Busy,          // the device is there but cannot be opened (in use, no permission)
        Lost,          // the device went away while in use
        CaptureFailed, // a shot was asked for and did not come
        Unplayable,    // a video file standing in for the camera cannot be read or decoded
    };
    Q_ENUM(Failure)

    using QObject::QObject;

    virtual QList<CameraDevice> devices() const = 0;
    // Starts the live picture of the device `id`; frames follow through frameChanged, a
    // problem through failed. Stops any device started before.
    virtual void start(const QByteArray& id) = 0;
    virtual void stop() = 0;
    // Asks for one still picture of the started device: captured or failed follows.
    virtual void capture() = 0;
    // Time a start may take beyond a device's before its first picture counts as overdue.
    virtual int startAllowanceMs() const { return 0; }

signals:
    void frameChanged(const QImage& frame);
    void captured(const QImage& picture);
    // `detail` is the device's own report, for the curious; the windows show their own text.
    void failed(tavix::Camera::Failure failure, const QString& detail);
    void devicesChanged();
};

} // namespace tavix
