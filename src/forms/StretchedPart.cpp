#include "forms/StretchedPart.h"

#include <QTransform>
#include <QtMath>
#include <algorithm>
#include <vector>

namespace tavix {

namespace {

// For each of `count` positions from `first` along a side of `target` device pixels, the picture
// pixel a nearest-pixel stretch of a side of `source` pixels shows there. Within the range the
// raster blit handles (`blitRange`), the blit's 16.16 fixed step, so the pixels are those of
// QImage::scaled(..., Qt::FastTransformation); past it the pixel whose centre is nearest.
std::vector<int> NearestSources(int source, int target, int first, int count, bool blitRange) {
    std::vector<int> out(static_cast<std::size_t>(count));
    const qint64 last = source - 1;
    if (blitRange) {
        // The target side as the blit sees it, through the scale of the picture's side.
        const double scale = static_cast<double>(target) / source;
        const double ratio = (source * scale) / source;
        const qint64 step = static_cast<int>(65536 / ratio);
        const qint64 start = (step + 1) / 2 - 1;
        for (int i = 0; i < count; ++i)
            out[static_cast<std::size_t>(i)] =
                static_cast<int>(std::min(last, (start + (first + i) * step) >> 16));
    } else {
        for (int i = 0; i < count; ++i) {
            const qint64 at =
                ((2 * static_cast<qint64>(first + i) + 1) * source) / (2 * qint64{target});
            out[static_cast<std::size_t>(i)] = static_cast<int>(std::min(last, at));
        }
    }
    return out;
}

} // namespace

QImage StretchedPart(const QImage& picture, QSize whole, const QRect& part, bool keyed) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 || part.isEmpty())
        return {};
    const bool blitRange = whole.width() < 0x7fff && whole.height() < 0x7fff &&
                           whole.width() < 512LL * picture.width() &&
                           whole.height() < 512LL * picture.height();
    // Layers keep RGB32; a picture written in place might not be.
    const QImage rgb = picture.format() == QImage::Format_RGB32
                           ? picture
                           : picture.convertToFormat(QImage::Format_RGB32);
    const std::vector<int> columns =
        NearestSources(rgb.width(), whole.width(), part.left(), part.width(), blitRange);
    const std::vector<int> rows =
        NearestSources(rgb.height(), whole.height(), part.top(), part.height(), blitRange);
    QImage out(part.size(), keyed ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return {};
    const QRgb key =
        reinterpret_cast<const QRgb*>(rgb.constScanLine(rgb.height() - 1))[0] | 0xff000000u;
    for (int y = 0; y < part.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(rows[std::size_t(y)]));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (keyed) {
            for (int x = 0; x < part.width(); ++x) {
                const QRgb c = src[columns[std::size_t(x)]] | 0xff000000u;
                dst[x] = c == key ? 0u : c;
            }
        } else {
            for (int x = 0; x < part.width(); ++x)
                dst[x] = src[columns[std::size_t(x)]];
        }
    }
    return out;
}

QRect DevicePixels(const QRect& logical, qreal ratio) {
    if (logical.isEmpty())
        return {};
    const QRectF r(QPointF(logical.topLeft()) * ratio, QSizeF(logical.size()) * ratio);
    return QRect(QPoint(qFloor(r.left()), qFloor(r.top())),
                 QPoint(qCeil(r.right()) - 1, qCeil(r.bottom()) - 1));
}

qreal PaintRatio(const QPainter& painter, qreal fallback) {
    const QTransform& device = painter.deviceTransform();
    return device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22()
               ? device.m11()
               : fallback;
}

} // namespace tavix
