#include "imaging/FileBytes.h"

#include "imaging/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tavix {

QByteArray ReadPictureFile(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.isDir()) {
        throw ImageError(
            QStringLiteral("%1 is a folder, not a picture file").arg(shown).toStdString());
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ImageError(
            QStringLiteral("Cannot open %1: %2").arg(shown, file.errorString()).toStdString());
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw ImageError(
            QStringLiteral("Cannot read %1: %2").arg(shown, file.errorString()).toStdString());
    }
    return data;
}

} // namespace tavix
