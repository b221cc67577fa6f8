#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace tavix::test {

// A Motion-JPEG AVI of `frames` (all one size, each stored as a JPEG of `quality` by our own
// encoder) at `framesPerSecond`: the smallest file a media player takes as a video, for tests
// that need a camera file without any recorded video stored beside them.
QByteArray MjpegAvi(const QList<QImage>& frames, int framesPerSecond, int quality = 90);

} // namespace tavix::test
