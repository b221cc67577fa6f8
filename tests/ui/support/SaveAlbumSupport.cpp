/*
 * Writes test files, compares colours, lists an application folder and makes folders unwritable
 * for the tests that save.
 */
#include "support/SaveAlbumSupport.h"

#include "imaging/Bmp.h"
#include "imaging/Jpeg.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tavix::test {

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as a failure too, and qFatal ends the whole test program instead of
    // failing one test.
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

ReadOnlyFolder::ReadOnlyFolder(const QString& path) : path_(path) {
    // Mode bits stop an ordinary user but not the superuser, who needs the immutable flag below.
    if (geteuid() != 0) {
        ok_ = byMode_ = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
        return;
    }
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    // The present flags are read first so that the others survive. If the file system or the
    // process's rights do not allow this, ok_ stays false.
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
}

// Must run before the folder is deleted, since neither an immutable nor a write-protected folder
// lets its entries be removed.
ReadOnlyFolder::~ReadOnlyFolder() {
    if (byMode_)
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (fd_ >= 0) {
        int flags = 0;
        // The flag is cleared only if the constructor managed to set it; the descriptor is closed
        // either way.
        if (ok_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        ::close(fd_);
    }
}

} // namespace tavix::test
