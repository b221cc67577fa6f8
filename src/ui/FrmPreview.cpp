#include "ui/FrmPreview.h"

#include "forms/TImage.h"
#include "imaging/Pixels.h"

namespace tavix {

TFrmPreview::TFrmPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmPreview"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    ImgPreview = new TImage(this, QStringLiteral("ImgPreview"));
    ImgPreview->setStretch(true);
    ImgPreview->setGeometry(0, 0, 1, 1);
}

QImage TFrmPreview::Render(const QImage& picture, int width, int height) {
    ImgPreview->setPicture(picture);
    ImgPreview->setGeometry(0, 0, width, height);
    resize(width, height);
    QImage out = MakeWhite(width, height);
    if (!out.isNull() && !picture.isNull())
        StretchNearest(out, 0, 0, width, height, picture, 0, 0, picture.width(), picture.height());
    return out;
}

} // namespace tavix
