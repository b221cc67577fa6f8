#include "ui/FrmCamera.h"

#include "forms/ErrorReport.h"
#include "forms/Platform.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavix {

namespace {

// A device that shows no picture, or takes no shot, within this time is given up on.
constexpr int kDeviceTimeoutMs = 10000;

} // namespace

TVideoView::TVideoView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("View"));
    setMinimumSize(480, 360);
}

void TVideoView::setPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void TVideoView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x15, 0x46, 0x4C));
    if (picture_.isNull())
        return;
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                       fitted);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture_);
}

TFrmCamera::TFrmCamera(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCamera"));
    setWindowTitle(QCoreApplication::translate("TFrmCamera", "拍摄相片"));
    setWindowModality(Qt::ApplicationModal);
    CbCamera = new QComboBox(this);
    CbCamera->setObjectName(QStringLiteral("CbCamera"));
    View = new TVideoView(this);
    LabMessage = new QLabel(this);
    LabMessage->setObjectName(QStringLiteral("LabMessage"));
    LabMessage->setWordWrap(true);
    BtTake = new QPushButton(QCoreApplication::translate("TFrmCamera", "拍照"), this);
    BtRetake = new QPushButton(QCoreApplication::translate("TFrmCamera", "重拍"), this);
    BtKeep = new QPushButton(QCoreApplication::translate("TFrmCamera", "使用"), this);
    BtClose = new QPushButton(QCoreApplication::translate("TFrmCamera", "关闭"), this);
    BtTake->setObjectName(QStringLiteral("BtTake"));
    BtRetake->setObjectName(QStringLiteral("BtRetake"));
    BtKeep->setObjectName(QStringLiteral("BtKeep"));
    BtClose->setObjectName(QStringLiteral("BtClose"));
    BtTake->setAutoDefault(false);
    BtRetake->setAutoDefault(false);
    BtKeep->setAutoDefault(false);
    BtClose->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtTake);
    buttons->addWidget(BtRetake);
    buttons->addWidget(BtKeep);
    buttons->addStretch();
    buttons->addWidget(BtClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CbCamera);
    layout->addWidget(View, 1);
    layout->addWidget(LabMessage);
    layout->addLayout(buttons);

    deviceTimer_.setSingleShot(true);
    deviceTimer_.setInterval(kDeviceTimeoutMs);
    connect(&deviceTimer_, &QTimer::timeout, this, Guarded([this] { onDeviceTimeout(); }));
    connect(BtTake, &QPushButton::clicked, this, Guarded([this] { take(); }));
    connect(BtRetake, &QPushButton::clicked, this, Guarded([this] { retake(); }));
    connect(BtKeep, &QPushButton::clicked, this, Guarded([this] { keep(); }));
    connect(BtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(CbCamera, &QComboBox::activated, this, Guarded([this] { startSelected(); }));
    setPhase(Phase::NoCamera);
}

TFrmCamera::~TFrmCamera() = default;

void TFrmCamera::OpenCamera() {
    releaseCamera();
    taken_ = QImage();
    View->setPicture(QImage());
    camera_ = platform().createCamera();
    if (camera_) {
        Camera* c = camera_.get();
        connect(c, &Camera::frameChanged, this, [this](const QImage& f) { onFrame(f); });
        connect(c, &Camera::captured, this, [this](const QImage& p) { onCaptured(p); });
        connect(c, &Camera::failed, this,
                [this](Camera::Failure f, const QString& detail) { onFailed(f, detail); });
        connect(c, &Camera::devicesChanged, this, [this] {
            // A camera plugged in while none was there is started at once.
            const bool waiting = phase_ == Phase::NoCamera;
            fillCameraList();
            if (waiting && CbCamera->count() > 0)
                startSelected();
        });
    }
    show();
    raise();
    activateWindow();
    fillCameraList();
    startSelected();
}

void TFrmCamera::fillCameraList() {
    const QByteArray current = CbCamera->currentData().toByteArray();
    CbCamera->clear();
    if (camera_) {
        for (const CameraDevice& d : camera_->devices())
            CbCamera->addItem(d.description, d.id);
    }
    const int keep = CbCamera->findData(current);
    if (keep >= 0)
        CbCamera->setCurrentIndex(keep);
    CbCamera->setVisible(CbCamera->count() > 1);
}

void TFrmCamera::startSelected() {
    if (!camera_ || CbCamera->count() == 0) {
        setPhase(Phase::NoCamera, QCoreApplication::translate("TFrmCamera", "没有找到摄像头。"));
        return;
    }
    taken_ = QImage();
    View->setPicture(QImage());
    deviceLost_ = false;
    setPhase(Phase::Starting, QCoreApplication::translate("TFrmCamera", "正在打开摄像头…"));
    camera_->start(CbCamera->currentData().toByteArray());
}

void TFrmCamera::setPhase(Phase phase, const QString& message) {
    phase_ = phase;
    LabMessage->setText(message);
    BtTake->setEnabled(phase == Phase::Live);
    BtRetake->setEnabled(phase == Phase::Taken);
    BtKeep->setEnabled(phase == Phase::Taken);
    if (phase == Phase::Starting || phase == Phase::Taking)
        deviceTimer_.start();
    else
        deviceTimer_.stop();
}

void TFrmCamera::onFrame(const QImage& frame) {
    if (phase_ == Phase::Starting)
        setPhase(Phase::Live);
    if (phase_ == Phase::Live || phase_ == Phase::Taking)
        View->setPicture(frame);
}

void TFrmCamera::onCaptured(const QImage& picture) {
    if (phase_ != Phase::Taking)
        return;
    if (picture.isNull()) {
        setPhase(Phase::Live, QCoreApplication::translate("TFrmCamera", "拍照失败，请重试。"));
        return;
    }
    taken_ = picture.convertToFormat(QImage::Format_RGB32);
    View->setPicture(taken_);
    setPhase(Phase::Taken,
             QCoreApplication::translate("TFrmCamera", "满意请点“使用”，不满意请点“重拍”。"));
}

void TFrmCamera::onFailed(Camera::Failure failure, const QString& detail) {
    // A picture already taken stays in hand whatever happens to the device afterwards.
    const bool keepTaken = phase_ == Phase::Taken;
    if (failure != Camera::Failure::CaptureFailed)
        deviceLost_ = true;
    QString message;
    switch (failure) {
    case Camera::Failure::NoCamera:
        message = QCoreApplication::translate("TFrmCamera", "没有找到摄像头。");
        break;
    case Camera::Failure::Busy:
        message =
            QCoreApplication::translate("TFrmCamera", "摄像头无法打开，可能正被其他程序使用。");
        break;
    case Camera::Failure::Lost:
        message = QCoreApplication::translate("TFrmCamera", "摄像头已断开。");
        break;
    case Camera::Failure::Unplayable:
        // The file is the user's own choice: name it and what is wrong with it.
        message = QCoreApplication::translate("TFrmCamera", "视频文件无法播放：%1").arg(detail);
        break;
    case Camera::Failure::CaptureFailed:
        message = QCoreApplication::translate("TFrmCamera", "拍照失败，请重试。");
        // The device still shows its picture: the user may simply try again.
        if (phase_ == Phase::Taking) {
            setPhase(Phase::Live, message);
            return;
        }
        break;
    }
    if (keepTaken) {
        LabMessage->setText(message);
        return;
    }
    View->setPicture(QImage());
    setPhase(failure == Camera::Failure::NoCamera ? Phase::NoCamera : Phase::Failed, message);
}

void TFrmCamera::onDeviceTimeout() {
    if (phase_ == Phase::Taking) {
        setPhase(Phase::Live, QCoreApplication::translate("TFrmCamera", "拍照失败，请重试。"));
        return;
    }
    if (phase_ == Phase::Starting) {
        if (camera_)
            camera_->stop();
        setPhase(Phase::Failed, QCoreApplication::translate("TFrmCamera", "摄像头没有响应。"));
    }
}

void TFrmCamera::take() {
    if (phase_ != Phase::Live || !camera_)
        return;
    setPhase(Phase::Taking);
    camera_->capture();
}

void TFrmCamera::retake() {
    if (phase_ != Phase::Taken)
        return;
    taken_ = QImage();
    View->setPicture(QImage());
    if (deviceLost_) {
        fillCameraList();
        startSelected();
        return;
    }
    // The device kept running: the live picture resumes with the next frame.
    setPhase(Phase::Live);
}

void TFrmCamera::keep() {
    if (phase_ != Phase::Taken || taken_.isNull())
        return;
    try {
        if (OnKeep)
            OnKeep(taken_);
    } catch (const std::exception& e) {
        LabMessage->setText(QCoreApplication::translate("TFrmCamera", "相片无法保存：%1")
                                .arg(QString::fromUtf8(e.what())));
        return;
    }
    accept();
}

void TFrmCamera::hideEvent(QHideEvent* e) {
    releaseCamera();
    QDialog::hideEvent(e);
}

void TFrmCamera::releaseCamera() {
    deviceTimer_.stop();
    if (camera_) {
        camera_->disconnect(this);
        camera_->stop();
        // Kept until the next release or the window's end: this may run inside one of the
        // camera's own signals.
        retired_ = std::move(camera_);
    }
    phase_ = Phase::NoCamera;
}

} // namespace tavix
