#include "ui/FrmCamera.h"

#include "catalog/IniFile.h"
#include "forms/ErrorReport.h"
#include "forms/Platform.h"

#include <QCheckBox>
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
const QString kSettingSection = QStringLiteral("sys");
const QString kFollowFaceKey = QStringLiteral("MirrorFollowFace");
const QString kMirrorDisplayKey = QStringLiteral("MirrorDisplay");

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
    // The main window stays usable beside it: an item chosen there shows on the live face.
    setWindowModality(Qt::NonModal);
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
    ChkFollowFace = new QCheckBox(QCoreApplication::translate("TFrmCamera", "饰品跟随脸部"), this);
    ChkFollowFace->setObjectName(QStringLiteral("ChkFollowFace"));
    ChkFollowFace->setChecked(true);
    ChkMirror = new QCheckBox(QCoreApplication::translate("TFrmCamera", "镜像显示"), this);
    ChkMirror->setObjectName(QStringLiteral("ChkMirror"));
    ChkMirror->setChecked(true);
    LabFaceNote =
        new QLabel(QCoreApplication::translate("TFrmCamera", "未找到人脸，饰品已隐藏。"), this);
    LabFaceNote->setObjectName(QStringLiteral("LabFaceNote"));
    LabFaceNote->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtTake);
    buttons->addWidget(BtRetake);
    buttons->addWidget(BtKeep);
    buttons->addStretch();
    buttons->addWidget(BtClose);
    auto* top = new QHBoxLayout;
    top->addWidget(CbCamera);
    top->addStretch();
    top->addWidget(ChkFollowFace);
    top->addWidget(ChkMirror);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(View, 1);
    layout->addWidget(LabFaceNote);
    layout->addWidget(LabMessage);
    layout->addLayout(buttons);

    deviceTimer_.setSingleShot(true);
    deviceTimeoutMs_ = kDeviceTimeoutMs;
    connect(&deviceTimer_, &QTimer::timeout, this, Guarded([this] { onDeviceTimeout(); }));
    connect(BtTake, &QPushButton::clicked, this, Guarded([this] { take(); }));
    connect(BtRetake, &QPushButton::clicked, this, Guarded([this] { retake(); }));
    connect(BtKeep, &QPushButton::clicked, this, Guarded([this] { keep(); }));
    connect(BtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(CbCamera, &QComboBox::activated, this, Guarded([this] { startSelected(); }));
    connect(ChkFollowFace, &QCheckBox::toggled, this, Guarded([this] {
                if (!ChkFollowFace->isChecked()) {
                    // The plain camera from here on: the frame on screen loses its items at once.
                    // (Switched on, the next frame starts the tracker.)
                    const QImage frame = drawn_.frame;
                    stopMirror();
                    if (phase_ == Phase::Live && !frame.isNull())
                        showPicture(frame);
                }
                writeSwitch(kFollowFaceKey, ChkFollowFace->isChecked());
            }));
    connect(ChkMirror, &QCheckBox::toggled, this, Guarded([this] {
                showPicture(shown_);
                writeSwitch(kMirrorDisplayKey, ChkMirror->isChecked());
            }));
    setPhase(Phase::NoCamera);
}

TFrmCamera::~TFrmCamera() = default;

void TFrmCamera::setLook(MirrorLook look) {
    look_ = std::move(look);
    readLook();
}

void TFrmCamera::LookChanged() {
    // Read once the change is over: the history tells of it while the main window may still be
    // in the middle of it (or of its own end, which takes this window with it).
    if (lookQueued_)
        return;
    lookQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            lookQueued_ = false;
            readLook();
        },
        Qt::QueuedConnection);
}

void TFrmCamera::readLook() {
    lookItems_ = look_.items ? look_.items() : std::vector<LiveItem>();
    items_ = PrepareLiveItems(lookItems_);
    // The face on screen shows the new look now, not with the next analysed frame.
    if (phase_ == Phase::Live && tracker_ && !drawn_.frame.isNull())
        drawLive();
}

void TFrmCamera::setSettingsFile(const QString& path) {
    settingsFile_ = path;
    if (path.isEmpty())
        return;
    const auto read = [&path](const QString& key) {
        return IniReadString(path, kSettingSection, key, QStringLiteral("1")) != QLatin1String("0");
    };
    const QSignalBlocker followBlocker(ChkFollowFace);
    const QSignalBlocker mirrorBlocker(ChkMirror);
    ChkFollowFace->setChecked(read(kFollowFaceKey));
    ChkMirror->setChecked(read(kMirrorDisplayKey));
}

void TFrmCamera::writeSwitch(const QString& key, bool on) {
    if (!settingsFile_.isEmpty())
        IniWriteString(settingsFile_, kSettingSection, key,
                       on ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TFrmCamera::wantsMirror() const {
    return ChkFollowFace->isChecked() && look_.items && look_.model && look_.model() != nullptr;
}

void TFrmCamera::stopMirror() {
    // Waits for the frame being analysed; nothing more is delivered after.
    tracker_.reset();
    pending_.clear();
    drawn_ = Drawn();
    LabFaceNote->hide();
}

void TFrmCamera::onTracked(const TrackedFrame& result) {
    const auto it = pending_.find(result.id);
    if (it == pending_.end())
        return;
    const QImage frame = it->second;
    // Older frames were dropped by the tracker: their results never come.
    pending_.erase(pending_.begin(), std::next(it));
    if (phase_ != Phase::Live)
        return;
    // A change the history did not tell of (it says nothing once it is full and drops its
    // oldest step for each new one) is seen here, within a frame.
    if (look_.items) {
        std::vector<LiveItem> now = look_.items();
        if (now != lookItems_) {
            lookItems_ = std::move(now);
            items_ = PrepareLiveItems(lookItems_);
        }
    }
    drawn_ = Drawn{frame, result.face, {}};
    drawLive();
}

void TFrmCamera::drawLive() {
    if (drawn_.face)
        drawn_.placements = PlaceLiveItems(items_, *drawn_.face);
    else
        drawn_.placements.clear();
    LabFaceNote->setVisible(!drawn_.face);
    ++drawnCount_;
    showPicture(DrawLiveItems(drawn_.frame, items_, drawn_.placements));
}

void TFrmCamera::showPicture(const QImage& picture) {
    shown_ = picture;
    View->setPicture(ChkMirror->isChecked() && !picture.isNull() ? picture.mirrored(true, false)
                                                                 : picture);
}

void TFrmCamera::OpenCamera() {
    releaseCamera();
    taken_ = QImage();
    showPicture(QImage());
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
    stopMirror();
    taken_ = QImage();
    showPicture(QImage());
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
        deviceTimer_.start(deviceTimeoutMs_ +
                           (phase == Phase::Starting && camera_ ? camera_->startAllowanceMs() : 0));
    else
        deviceTimer_.stop();
}

void TFrmCamera::onFrame(const QImage& frame) {
    if (phase_ == Phase::Starting)
        setPhase(Phase::Live);
    if (phase_ != Phase::Live && phase_ != Phase::Taking)
        return;
    if (phase_ == Phase::Live && wantsMirror()) {
        if (!tracker_) {
            tracker_ = std::make_unique<FaceTracker>(
                look_.model(), [this](const TrackedFrame& r) { onTracked(r); });
            clock_.start();
        }
        // Shown once analysed, with its items: the picture and the items never disagree.
        pending_[tracker_->submit(frame, clock_.nsecsElapsed() / 1000)] = frame;
        return;
    }
    if (tracker_)
        stopMirror(); // switched off, or the model went
    showPicture(frame);
}

void TFrmCamera::onCaptured(const QImage& picture) {
    if (phase_ != Phase::Taking)
        return;
    if (picture.isNull()) {
        setPhase(Phase::Live, QCoreApplication::translate("TFrmCamera", "拍照失败，请重试。"));
        return;
    }
    taken_ = picture.convertToFormat(QImage::Format_RGB32);
    takenPlacements_.clear();
    takenLive_ = false;
    showPicture(taken_);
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
    stopMirror();
    if (keepTaken) {
        LabMessage->setText(message);
        return;
    }
    showPicture(QImage());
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
    if (tracker_ && !drawn_.frame.isNull()) {
        // The very frame on screen, with its items where they were drawn: a still taken now
        // would show the customer a moment later than what they saw.
        taken_ = drawn_.frame.convertToFormat(QImage::Format_RGB32);
        takenPlacements_ = drawn_.placements;
        takenLive_ = true;
        setPhase(Phase::Taken,
                 QCoreApplication::translate("TFrmCamera", "满意请点“使用”，不满意请点“重拍”。"));
        return;
    }
    setPhase(Phase::Taking);
    camera_->capture();
}

void TFrmCamera::retake() {
    if (phase_ != Phase::Taken)
        return;
    taken_ = QImage();
    takenPlacements_.clear();
    takenLive_ = false;
    showPicture(QImage());
    LabFaceNote->hide();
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
        if (takenLive_ && look_.keep)
            look_.keep(taken_, takenPlacements_);
        else if (OnKeep)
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
    stopMirror();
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
