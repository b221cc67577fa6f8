#include "catalog/FolderList.h"
#include "catalog/Paths.h"
#include "catalog/SaveFiles.h"
#include "doc/LookFile.h"
#include "doc/Render.h"
#include "forms/Platform.h"
#include "forms/TImage.h"
#include "imaging/Jpeg.h"
#include "ui/FrmPreview.h"
#include "ui/FrmTavix.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QSlider>
#include <QUrl>

namespace tavix {

namespace {

// The save folder: searched and opened as "\Vorsel\", written as "\vorsel\"; both resolve to the
// folder on disk whatever its case.
QString SaveFolder(const QString& appDir) {
    return ResolveAppPath(appDir, QStringLiteral("\\Vorsel\\"));
}

} // namespace

QImage TFrmTavix::StageScreenCopy() {
    // The stage as the window draws it, at one image pixel per window pixel.
    QImage copy(ScoBxShow->size(), QImage::Format_RGB32);
    copy.fill(Qt::white);
    ScoBxShow->render(&copy, QPoint(), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return copy;
}

QImage TFrmTavix::SaveComposite(int scale) {
    return RenderComposite(CaptureComposition(), scale);
}

bool TFrmTavix::SaveGateOpen() const {
    return ImgPhoto->Visible() && ImgPhoto->Left() <= 300 && ImgPhoto->Top() <= 300 &&
           ImgPhoto->Left() + ImgPhoto->Width() >= 300 &&
           ImgPhoto->Top() + ImgPhoto->Height() >= 300;
}

void TFrmTavix::ImgBtSavePhotoClick() {
    if (!SaveGateOpen())
        return;
    const int scale = State.SaveScale;
    const Composition composition = CaptureComposition();
    QByteArray jpeg;
    if (scale == 0) {
        jpeg = BitmapToJpeg(StageScreenCopy(), 100);
    } else {
        // Composed and encoded in one pass: the same bytes as encoding SaveComposite(scale).
        jpeg = RenderCompositeJpeg(composition, scale, 100);
    }
    const QString folder = SaveFolder(State.AppDir);
    // The photo and its editable look share their number: a number either kind has taken is
    // skipped.
    const QString name =
        SaveInSeries(folder, jpeg, QStringList{QStringLiteral(".jpg"), QStringLiteral(".look")});
    const QString lookName = name.left(name.size() - 4) + QStringLiteral(".look");
    // The photo is saved whatever becomes of its look.
    try {
        if (beforeLookWriteForTests)
            beforeLookWriteForTests();
        WriteLookFile(QDir(folder).filePath(lookName), LookOfSave(composition, scale, jpeg));
    } catch (const std::exception& e) {
        platform().showMessage(this, QCoreApplication::translate(
                                         "TFrmTavix", "相片已保存为 %1，但试戴文件 %2 没有保存：%3")
                                         .arg(name, lookName, QString::fromStdString(e.what())));
    }
    historyMayHaveChanged(true);
    if (platform().askYesNo(this,
                            QCoreApplication::translate("TFrmTavix", "相片保存成功，是否浏览？")))
        platform().openUrl(QUrl::fromLocalFile(folder + name));
}

void TFrmTavix::ImgBtPreviewClick() {
    const QString folder = SaveFolder(State.AppDir);
    QString name;
    FindNewestFile(folder, QStringLiteral("*.jpg"), name);
    if (name.isEmpty())
        return;
    // The name comes back lower-cased; find the file's own spelling.
    platform().openUrl(
        QUrl::fromLocalFile(ResolveAppPath(State.AppDir, QStringLiteral("\\Vorsel\\") + name)));
}

void TFrmTavix::TrackSizeNChange() {
    State.SaveScale = TrackSizeN->maximum() - TrackSizeN->value();
    TrackSizeN->setToolTip(State.SaveScale == 0 ? QCoreApplication::translate("TFrmTavix", "局部")
                                                : QStringLiteral("x%1").arg(State.SaveScale));
}

} // namespace tavix
