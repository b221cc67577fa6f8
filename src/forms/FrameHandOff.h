#pragma once

#include <QImage>
#include <QVideoFrame>
#include <functional>

class QObject;

namespace tavix {

// Takes a video sink's frames and hands them on as pictures from the event loop, the newest
// only. The sink's signal comes while the player's streaming thread waits on the GUI thread for
// a few hundred milliseconds at most; a frame converted and analysed inside that signal on a slow
// machine (or a sanitizer build) runs past the wait, and the player then stops with a stream
// error. Taking the frame is only a reference; converting it happens later, once per turn of the
// event loop however many frames came meanwhile.
class FrameHandOff {
public:
    // `owner` lives at least as long as this; `deliver` gets every non-null picture.
    FrameHandOff(QObject* owner, std::function<void(const QImage&)> deliver);
    FrameHandOff(const FrameHandOff&) = delete;
    FrameHandOff& operator=(const FrameHandOff&) = delete;

    // Call from the sink's videoFrameChanged.
    void take(const QVideoFrame& frame);
    // Forgets a frame not yet handed on (the device stopped).
    void clear() { waiting_ = QVideoFrame(); }

private:
    void handOn();

    QObject* owner_;
    std::function<void(const QImage&)> deliver_;
    QVideoFrame waiting_;
    bool queued_ = false;
};

} // namespace tavix
