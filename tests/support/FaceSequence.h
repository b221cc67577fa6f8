#pragma once

// A camera's view of the sample portrait for the face tracker's tests and benchmark: 640 x 480
// frames in which the portrait moves, turns by up to 20 degrees either way and changes size
// smoothly, or stands still, with a little sensor noise of its own in every frame.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tavix::test {

// The midpoint of the portrait's eyes (content/photo/astronaut.jpg, marked by hand).
inline constexpr QPointF kPortraitEyes{224.0, 102.35};
inline constexpr int kSequenceFrameMicroseconds = 33333; // 30 frames a second

// Where the portrait goes in frame `index` of `count`: one slow sweep left and right, a turn to
// +20 and -20 degrees and a change of size by 15% either way; `still` keeps the first pose.
inline QTransform SequencePose(int index, int count, bool still) {
    const double s = still || count < 2 ? 0.0 : static_cast<double>(index) / (count - 1);
    const double wave = std::sin(2 * std::numbers::pi * s);
    const double angle = 20.0 * wave;
    const double scale = 1.5 * (1.0 + 0.15 * std::sin(std::numbers::pi * s * 3));
    const QPointF eyes(320 + 60 * wave, 190 + 25 * std::sin(std::numbers::pi * s));
    return QTransform::fromTranslate(-kPortraitEyes.x(), -kPortraitEyes.y()) *
           QTransform().scale(scale, scale) * QTransform().rotate(angle) *
           QTransform::fromTranslate(eyes.x(), eyes.y());
}

// Frame `index` of `count`: the portrait in its pose on a grey wall, with noise of up to two
// levels per channel, the same for the same index.
inline QImage SequenceFrame(const QImage& portrait, int index, int count, bool still) {
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(QColor(118, 124, 130));
    {
        QPainter p(&frame);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(SequencePose(index, count, still));
        p.drawImage(0, 0, portrait);
    }
    std::uint32_t seed = 2654435761u * static_cast<std::uint32_t>(index + 1);
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = static_cast<int>(seed >> 29) - 4; // -4..3
            const auto add = [n](int c) { return std::clamp(c + n / 2, 0, 255); };
            row[x] = qRgb(add(qRed(row[x])), add(qGreen(row[x])), add(qBlue(row[x])));
        }
    }
    return frame;
}

// The frame's time stamp: 30 frames a second from zero.
inline std::int64_t SequenceTimeUs(int index) {
    return static_cast<std::int64_t>(index) * kSequenceFrameMicroseconds;
}

} // namespace tavix::test
