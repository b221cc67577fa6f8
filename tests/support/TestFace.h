#pragma once

// A face with known points and a way to find coloured marks, for the tests of fitting items.

#include "face/FaceLandmarks.h"

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <optional>

namespace tavix::test {

// A frontal face: eyes at (100,100) and (160,100) (d = 60), temples 0/16 at x 60 and 200 (face
// width 140), brows at y 80, nose point 33 at (130,140), chin 8 at (130,200), jaw 4/12 at x 80
// and 180 (jaw width 100), ear-lobe points 2/3 and 13/14.
inline FaceLandmarks FrontalTestFace() {
    FaceLandmarks f;
    f.score = 1;
    for (QPointF& p : f.points)
        p = QPointF(130, 150);
    const QPointF eyeRing[] = {{-10, 0}, {-4, -4}, {4, -4}, {10, 0}, {4, 4}, {-4, 4}};
    for (int i = 0; i < 6; ++i) {
        f.points[static_cast<std::size_t>(36 + i)] = QPointF(100, 100) + eyeRing[i];
        f.points[static_cast<std::size_t>(42 + i)] = QPointF(160, 100) + eyeRing[i];
    }
    for (int i = 17; i <= 26; ++i)
        f.points[static_cast<std::size_t>(i)] = QPointF(85 + 10 * (i - 17), 80);
    f.points[0] = {60, 100};
    f.points[16] = {200, 100};
    f.points[2] = {65, 140};
    f.points[3] = {70, 155};
    f.points[13] = {190, 155};
    f.points[14] = {195, 140};
    f.points[4] = {80, 170};
    f.points[12] = {180, 170};
    f.points[8] = {130, 200};
    f.points[33] = {130, 140};
    return f;
}

// Glasses on white: two oval rims joined by a bridge, whose openings the fit rules find as the
// lens centres. The default is the large pair the face tests fit to photographs; `marked` puts
// a 7 x 7 mark of kLeftLensMark in the left opening's centre and of kRightLensMark in the
// right's, to find them again after the glasses are turned and scaled.
constexpr QRgb kLeftLensMark = 0xFFFF0000u;
constexpr QRgb kRightLensMark = 0xFF0000FFu;
struct GlassesDrawing {
    QSize size{400, 140};
    QPointF left{100, 70}, right{300, 70}; // the rims' centres
    QSizeF rim{60, 45};                    // the rims' radii
    double bridgeRise = 10;                // the bridge above the centres' line
    int pen = 8;
    bool marked = false;
};
inline QImage DrawGlasses(const GlassesDrawing& g = {}) {
    QImage img(g.size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, g.pen));
    p.drawEllipse(g.left, g.rim.width(), g.rim.height());
    p.drawEllipse(g.right, g.rim.width(), g.rim.height());
    p.drawLine(QPointF(g.left.x() + g.rim.width(), g.left.y() - g.bridgeRise),
               QPointF(g.right.x() - g.rim.width(), g.right.y() - g.bridgeRise));
    if (g.marked) {
        p.fillRect(QRectF(g.left - QPointF(3, 3), QSizeF(7, 7)), QColor::fromRgb(kLeftLensMark));
        p.fillRect(QRectF(g.right - QPointF(3, 3), QSizeF(7, 7)), QColor::fromRgb(kRightLensMark));
    }
    return img;
}

// The mean position of the pixels of exactly `colour` (alpha ignored); nullopt when there are none.
inline std::optional<QPointF> ColourCentre(const QImage& picture, QRgb colour) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((row[x] | 0xFF000000u) == (colour | 0xFF000000u)) {
                sx += x;
                sy += y;
                ++n;
            }
    }
    if (n == 0)
        return std::nullopt;
    return QPointF(sx / n, sy / n);
}

// Glasses drawn as a plain bar (no lens openings to find) with a red mark at (55,36) and a blue
// one at (145,36): only the catalog's anchors can put the marks on the eyes.
inline constexpr QRgb kFirstMark = 0xFFFF0000u;
inline constexpr QRgb kSecondMark = 0xFF0000FFu;
inline QImage MarkedBarGlasses() {
    QImage img(200, 70, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(20, 30, 160, 14, QColor(60, 60, 60));
    p.fillRect(52, 33, 7, 7, QColor::fromRgb(kFirstMark));
    p.fillRect(142, 33, 7, 7, QColor::fromRgb(kSecondMark));
    return img;
}

} // namespace tavix::test
