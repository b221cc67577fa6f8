#include "support/SaveAlbumSupport.h"

#include "imaging/Bmp.h"
#include "imaging/Jpeg.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace tavix::test {

QImage SolidPicture(int width, int height, QRgb colour) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void WritePictureFile(const QString& path, const QImage& picture) {
    WriteBytes(path, path.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)
                         ? EncodeBmp24(picture)
                         : BitmapToJpeg(picture, 100));
}

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

AppFolderWindow::AppFolderWindow() {
    w.State.AppDir = dir.path();
    w.attachWindows(&preview, nullptr, nullptr);
}

QStringList AppFolderWindow::entries(const QString& subfolder) const {
    return QDir(dir.path() + QLatin1Char('/') + subfolder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDir::Name);
}

} // namespace tavix::test
