#include "imaging/PictureFile.h"

#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/Jpeg.h"

#include <QDir>

namespace tavix {

QString LowerExtension(const QString& path) {
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < slash) {
        return {};
    }
    return path.mid(dot).toLower();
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
