/*
 * Turns a picture file into a QImage and throws ImageError for what it cannot accept.
 * LoadPictureByExtension picks the loader from the name alone, through LowerExtension, so the
 * content is first looked at by the loader it chose. LoadPngFile is a separate entry which that
 * choice does not lead to.
 */
#include "imaging/PictureFile.h"

#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/FileBytes.h"
#include "imaging/Jpeg.h"
#include "imaging/Limits.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <string>

namespace tavix {

QString LowerExtension(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder: "album.old/photo" has its dot at 5 and
    // its slash at 9, so the result is empty.
    if (dot < 0 || dot < slash) {
        return {};
    }
    return path.mid(dot).toLower();
}

QImage LoadPngFile(const QString& path) {
    const QString what = QStringLiteral("PNG file %1").arg(QDir::toNativeSeparators(path));
    QByteArray bytes = ReadPictureFile(path);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Read as PNG whatever the content: another kind of picture under this name is damage.
    QImageReader reader(&buffer, "png");
    // Any orientation stored in the file is ignored, so the picture comes out with the width and
    // height checked below.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw ImageError(
            QStringLiteral("The %1 is damaged or not a PNG picture").arg(what).toStdString());
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000, which overflows a 32-bit int.
    // Exactly kMaxPicturePixels still passes.
    if (static_cast<std::int64_t>(size.width()) * size.height() > kMaxPicturePixels)
        throw ImageError(QStringLiteral("The %1 is too large: %2 x %3 pixels")
                             .arg(what)
                             .arg(size.width())
                             .arg(size.height())
                             .toStdString());
    QImage picture = reader.read();
    if (picture.isNull())
        throw ImageError(
            QStringLiteral("The %1 is damaged: %2").arg(what, reader.errorString()).toStdString());
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

QImage LoadPictureByExtension(const QString& path) {
    const QString ext = LowerExtension(path);
    if (ext == QLatin1String(".bmp")) {
        return LoadBmpFile(path);
    }
    if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) {
        return LoadJpegFile(path);
    }
    throw ImageError(QStringLiteral("%1 is not a .bmp, .jpg or .jpeg picture")
                         .arg(QDir::toNativeSeparators(path))
                         .toStdString());
}

} // namespace tavix
