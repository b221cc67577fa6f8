#include "catalog/Paths.h"
#include "catalog/SaveFiles.h"
#include "doc/LookHistory.h"
#include "forms/Platform.h"
#include "forms/TImage.h"
#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/Jpeg.h"
#include "imaging/PictureFile.h"
#include "ui/EditHistory.h"
#include "ui/FrmTavix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

namespace tavix {

void TFrmTavix::PhotoFit(int width) {
    liveComposition().fitPhoto(width);
    RestoreGlasses(glassesLayer());
}

void TFrmTavix::EdMembNameChange() {
    const QString text = EdMembName->text();
    const QString hint = EdMembName->toolTip();
    ImgRename->setVisibleFlag(!(text + QStringLiteral(".jpg") == hint ||
                                text + QStringLiteral(".bmp") == hint ||
                                text + QStringLiteral(".jpeg") == hint));
}

void TFrmTavix::EdMembNameKeyDown(int key) {
    if (key != 13)
        return;
    const EditHistory::Scope step(*History);
    ImgRename->setVisibleFlag(false);
    const int width = ImgPhoto->Width();
    if (!State.PhotoFiles)
        return;
    const QString text = EdMembName->text();
    const QString asBmp = text + QStringLiteral(".bmp");
    const QString asJpg = text + QStringLiteral(".jpg");
    const QString asJpeg = text + QStringLiteral(".jpeg");
    // A copy: nothing below changes the list, but the loop must not depend on that.
    const QStringList entries = *State.PhotoFiles;
    for (const QString& entry : entries) {
        if (entry != asBmp && entry != asJpg && entry != asJpeg)
            continue;
        QImage picture;
        try {
            picture = LoadPictureByExtension(
                ResolveAppPath(State.AppDir, QStringLiteral("\\photo\\") + entry));
        } catch (const std::exception&) {
            platform().showMessage(
                this, QCoreApplication::translate("TFrmTavix", "没有%1的相片！").arg(text));
            return;
        }
        liveComposition().setPhoto(picture);
        PhotoFit(width);
    }
}

void TFrmTavix::ImgRenameClick() {
    ImgRename->setVisibleFlag(false);
    const QString oldName = EdMembName->toolTip();
    const QString base = TrimBlanksAndControls(EdMembName->text());
    QString extension;
    // A .jpeg photo keeps its own extension; a name merely containing ".jpg" or ".bmp" before it
    // must not change the file's kind.
    if (oldName.endsWith(QStringLiteral(".jpeg")))
        extension = QStringLiteral(".jpeg");
    else if (oldName.contains(QStringLiteral(".jpg")))
        extension = QStringLiteral(".jpg");
    else if (oldName.contains(QStringLiteral(".bmp")))
        extension = QStringLiteral(".bmp");
    else
        return;
    const QString newName = base + extension;
    if (newName == oldName)
        return;
    const QString folder = ResolveAppPath(State.AppDir, QStringLiteral("\\photo\\"));
    if (!RenameWithoutReplacing(folder, oldName, newName))
        return;
    // The same customer under a new name: the looks kept to compare stay, and the saved looks
    // carry the new name.
    if (!Tray.empty())
        trayMember_ = EdMembName->text();
    const auto member = [](const QString& file) {
        const qsizetype dot = file.lastIndexOf(u'.');
        return dot > 0 ? file.left(dot) : file;
    };
    RenameMemberLooks(ResolveAppPath(State.AppDir, QStringLiteral("\\Vorsel\\")), member(oldName),
                      member(newName));
    EdMembName->setToolTip(newName);
    // Slots that show the photo in reduced form decode the full picture from its file on a
    // click: let them follow the file to its new name.
    const QDir album(folder);
    for (const std::unique_ptr<TImage>& item : SlotItemImage) {
        if (item == nullptr || item->sourceFile().isEmpty())
            continue;
        const QFileInfo source(item->sourceFile());
        if (QDir(source.absolutePath()) == album &&
            source.fileName().compare(oldName, Qt::CaseInsensitive) == 0)
            item->setSourceFile(album.filePath(newName));
    }
    if (State.PhotoFiles) {
        for (QString& entry : *State.PhotoFiles) {
            if (entry == oldName)
                entry = newName;
        }
    }
}

void TFrmTavix::ImgBtOpenPhotoClick() {
    const EditHistory::Scope step(*History);
    const int width = ImgPhoto->Width();
    const QString path = platform().openPictureFileName(this);
    // A look brings its own places: no photo fit.
    if (LowerExtension(path) == QStringLiteral(".look")) {
        OpenLook(path);
        return;
    }
    if (!path.isEmpty() && !OpenPhotoFile(path))
        return;
    PhotoFit(width);
}

bool TFrmTavix::OpenPhotoFile(const QString& path) {
    const QString extension = LowerExtension(path);
    if (extension == QStringLiteral(".bmp")) {
        liveComposition().setPhoto(LoadBmpFile(path));
    } else if (extension == QStringLiteral(".jpg") || extension == QStringLiteral(".jpeg")) {
        // The dialog offers .jpeg beside .jpg, so both are read as JPEG.
        liveComposition().setPhoto(LoadJpegFile(path));
        photoRecord_ = PhotoRecord{
            ImgPhoto->Picture().cacheKey(), QFileInfo(path).absoluteFilePath(), {}, false, {}};
    } else {
        return false;
    }
    return true;
}

namespace {

// The file a file: address names on this machine. Another host's file is not ours to open, and a
// control character (a NUL above all) would make the system open another name than the one
// checked here, so both are refused.
QString LocalPathOfAddress(const QString& address) {
    const QUrl url(address);
    const QString host = url.host();
    if (!url.isValid() || (!host.isEmpty() && host != QLatin1String("localhost")))
        throw Error(QCoreApplication::translate("TFrmTavix", "无法打开 %1：只能打开本机上的相片。")
                        .arg(address)
                        .toStdString());
    const QString path = url.path(QUrl::FullyDecoded);
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw Error(
                QCoreApplication::translate("TFrmTavix", "无法打开 %1：地址中含有控制字符。")
                    .arg(address)
                    .toStdString());
    }
    return path;
}

} // namespace

void TFrmTavix::OpenPhotoArgument(const QStringList& arguments) {
    QString path;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // "--lang en" chooses the language, "--camera-file VIDEO" the camera: their words are
        // not photos.
        if (arguments[i] == QLatin1String("--lang") ||
            arguments[i] == QLatin1String("--camera-file")) {
            ++i;
            continue;
        }
        if (!arguments[i].startsWith(u'-')) {
            path = arguments[i];
            break;
        }
    }
    if (path.isEmpty())
        return;
    // A file manager may hand over an address instead of a path.
    if (path.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        path = LocalPathOfAddress(path);
    // A path relative to the folder the program was started in.
    if (LowerExtension(path) == QStringLiteral(".look")) {
        OpenLook(QFileInfo(path).absoluteFilePath());
        return;
    }
    const int width = ImgPhoto->Width();
    if (!OpenPhotoFile(path))
        throw Error(
            QCoreApplication::translate(
                "TFrmTavix", "无法打开 %1：只能打开 BMP 和 JPEG 相片以及试戴文件（.look）。")
                .arg(path)
                .toStdString());
    PhotoFit(width);
}

} // namespace tavix
