/*
 * Turns a picture name into a drawing rendered at the size asked for. Each public function goes
 * through Renderer, which resolves aliases, loads the SVG on first use and caches the outcome; a
 * null renderer then becomes false, a null picture or the stock hand cursor. Draw does the
 * painting for pixmaps and images alike. The cache is shared and has no lock, so calls must not
 * overlap across threads.
 */
#include "forms/Artwork.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>
#include <memory>

// The pictures live in a static library, so the resource's registration must be pulled in by hand.
static void InitArtworkResources() {
    // Qt's macro declares an external function and cannot be used inside a namespace, so this
    // helper stays at global scope.
    Q_INIT_RESOURCE(assets);
}

namespace tavix {

namespace {

// Names that share a drawing.
QString ArtworkFile(const QString& name) {
    static const QHash<QString, QString> aliases = {
        {"ImgIco", "AppIcon"},
        {"PagingBackdrop", "ImgPageBack"},
    };
    return QStringLiteral(":/assets/") + aliases.value(name, name) + QStringLiteral(".svg");
}

// Names are plain control names; anything else (paths, dots) names no picture.
bool IsPlainName(const QString& name) {
    if (name.isEmpty())
        return false;
    // isLetterOrNumber also accepts non-ASCII letters, hence the separate limit of 128.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return false;
    return true;
}

// Parsed drawings, kept for the run; a missing name is remembered as null.
QSvgRenderer* Renderer(const QString& name) {
    static bool initialised = false;
    if (!initialised) {
        InitArtworkResources();
        initialised = true;
    }
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        std::shared_ptr<QSvgRenderer> renderer;
        const QString file = ArtworkFile(name);
        if (IsPlainName(name) && QFile::exists(file)) {
            renderer = std::make_shared<QSvgRenderer>(file);
            // A file that exists but does not parse counts as missing, so callers need only test
            // for null.
            if (!renderer->isValid())
                renderer.reset();
        }
        it = cache.insert(name, renderer);
    }
    // The cache keeps ownership; entries are never removed, so the raw pointer stays valid.
    return it->get();
}

void Draw(QSvgRenderer* renderer, QPaintDevice* device, QSizeF logical) {
    QPainter painter(device);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer->render(&painter, QRectF(QPointF(0, 0), logical));
}

struct HotSpot {
    int x;
    int y;
};

HotSpot CursorHotSpot(const QString&) {
    return {11, 2}; // both hands point with the index finger tip
}

} // namespace

bool HasArtwork(const QString& name) {
    return Renderer(name) != nullptr;
}

QPixmap ArtworkPixmap(const QString& name, QSize size, qreal devicePixelRatio) {
    QSvgRenderer* renderer = Renderer(name);
    if (!renderer || size.isEmpty())
        return {};
    if (devicePixelRatio <= 0)
        devicePixelRatio = 1.0;
    QPixmap pixmap(size * devicePixelRatio);
    // Must precede Draw, which works in logical units: 32 x 32 at ratio 2 makes 64 x 64 pixels,
    // still painted as 32 x 32.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    Draw(renderer, &pixmap, size);
    return pixmap;
}

QImage ArtworkImage(const QString& name, QSize size, QRgb background) {
    QSvgRenderer* renderer = Renderer(name);
    if (!renderer || size.isEmpty())
        return {};
    QImage image(size, QImage::Format_RGB32);
    // Fills the uninitialised pixels and forces alpha to 0xFF, so 0x00FFFFFF becomes 0xFFFFFFFF.
    image.fill(background | 0xFF000000u);
    Draw(renderer, &image, size);
    return image;
}

QCursor ArtworkCursor(const QString& name) {
    qreal ratio = 1.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        ratio = screen->devicePixelRatio();
    const QPixmap pixmap = ArtworkPixmap(name, QSize(32, 32), ratio);
    if (pixmap.isNull())
        return QCursor(Qt::PointingHandCursor);
    const HotSpot hot = CursorHotSpot(name);
    return QCursor(pixmap, hot.x, hot.y);
}

} // namespace tavix
