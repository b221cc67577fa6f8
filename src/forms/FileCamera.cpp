// A video file as the camera: Qt Multimedia's player decodes it into a video sink, over and over,
// so a demonstration or a test shows a moving customer without a device.
#include "forms/FrameHandOff.h"
#include "forms/QtCamera.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

namespace tavix {

namespace {

const QByteArray kFileDeviceId = QByteArrayLiteral("file");

class FileCamera final : public Camera {
public:
    explicit FileCamera(QString path)
        : path_(std::move(path)), frames_(this, [this](const QImage& image) {
              if (!player_)
                  return;
              last_ = image;
              anyFrame_ = true;
              firstFrame_.stop();
              emit frameChanged(image);
          }) {}
    ~FileCamera() override { release(false); }

    QList<CameraDevice> devices() const override {
        return {{kFileDeviceId, QFileInfo(path_).fileName()}};
    }

    void start(const QByteArray&) override {
        stop();
        // Only a regular, readable file: a pipe or a device would hold the player up.
        const QFileInfo info(path_);
        if (!info.exists()) {
            emit failed(Failure::Unplayable,
                        QCoreApplication::translate("Camera", "%1 不存在").arg(path_));
            return;
        }
        if (!info.isFile() || !info.isReadable()) {
            emit failed(Failure::Unplayable,
                        QCoreApplication::translate("Camera", "%1 无法读取").arg(path_));
            return;
        }
        anyFrame_ = false;
        // A cut-short file can leave the player waiting for data that never comes, with neither
        // an error nor an end: without a first picture in time the file counts as unplayable,
        // before the window's own start allowance runs out.
        firstFrame_.setSingleShot(true);
        firstFrame_.disconnect();
        QObject::connect(&firstFrame_, &QTimer::timeout, this, [this] {
            if (!player_ || anyFrame_)
                return;
            stop();
            emit failed(Failure::Unplayable, QFileInfo(path_).fileName());
        });
        firstFrame_.start(kFirstFrameMs);
        player_ = std::make_unique<QMediaPlayer>();
        sink_ = std::make_unique<QVideoSink>();
        player_->setVideoSink(sink_.get());
        connect(sink_.get(), &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame& f) { frames_.take(f); });
        connect(player_.get(), &QMediaPlayer::errorOccurred, this,
                [this](QMediaPlayer::Error error, const QString& detail) {
                    if (error == QMediaPlayer::NoError)
                        return;
                    stop();
                    emit failed(Failure::Unplayable,
                                detail.isEmpty() ? QFileInfo(path_).fileName() : detail);
                });
        connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus status) {
                    if (!player_)
                        return;
                    if (status == QMediaPlayer::EndOfMedia) {
                        // A file that ends before its first picture (cut short, sound only)
                        // would loop forever showing nothing.
                        if (!anyFrame_) {
                            stop();
                            emit failed(Failure::Unplayable, QFileInfo(path_).fileName());
                            return;
                        }
                        // Played in a loop: the file stands for a camera that never ends.
                        player_->setPosition(0);
                        player_->play();
                    } else if (status == QMediaPlayer::InvalidMedia) {
                        stop();
                        emit failed(Failure::Unplayable, QFileInfo(path_).fileName());
                    }
                });
        player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
        player_->play();
    }

    void stop() override { release(true); }

    // The player loads its decoders before the first frame, which on a busy machine takes far
    // longer than a device takes to wake.
    int startAllowanceMs() const override { return 50000; }

    // The still is the frame last shown: a file has no sensor to take a sharper one.
    void capture() override {
        if (!player_ || last_.isNull()) {
            emit failed(Failure::CaptureFailed, QString());
            return;
        }
        emit captured(last_);
    }

private:
    // Stopping may happen inside one of the player's own signals: its objects go later unless
    // this camera itself is going away.
    void release(bool later) {
        firstFrame_.stop();
        frames_.clear();
        if (player_)
            player_->stop();
        last_ = QImage();
        for (QObject* o : std::initializer_list<QObject*>{player_.release(), sink_.release()}) {
            if (o == nullptr)
                continue;
            o->disconnect(this);
            if (later)
                o->deleteLater();
            else
                delete o;
        }
    }

    // Well inside the window's allowance (startAllowanceMs plus the device's own), so the file's
    // own message is the one shown.
    static constexpr int kFirstFrameMs = 40000;

    QString path_;
    QImage last_;
    bool anyFrame_ = false;
    QTimer firstFrame_;
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QVideoSink> sink_;
    FrameHandOff frames_;
};

} // namespace

std::unique_ptr<Camera> MakeFileCamera(const QString& path) {
    return std::make_unique<FileCamera>(path);
}

} // namespace tavix
