#include "forms/FrameHandOff.h"

#include <QObject>
#include <utility>

namespace tavix {

FrameHandOff::FrameHandOff(QObject* owner, std::function<void(const QImage&)> deliver)
    : owner_(owner), deliver_(std::move(deliver)) {}

void FrameHandOff::take(const QVideoFrame& frame) {
    waiting_ = frame;
    if (queued_)
        return;
    queued_ = true;
    // Queued on the owner: a call still waiting when it goes is dropped with it.
    QMetaObject::invokeMethod(
        owner_, [this] { handOn(); }, Qt::QueuedConnection);
}

void FrameHandOff::handOn() {
    queued_ = false;
    const QVideoFrame frame = std::exchange(waiting_, QVideoFrame());
    if (!frame.isValid())
        return;
    const QImage image = frame.toImage();
    if (!image.isNull())
        deliver_(image);
}

} // namespace tavix
