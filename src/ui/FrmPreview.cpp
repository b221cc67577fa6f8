/*
 * Builds a frameless tool window holding one stretched image control, which starts at 1 x 1 pixel
 * in size.
 */
#include "ui/FrmPreview.h"

#include "forms/TImage.h"

namespace tavix {

TFrmPreview::TFrmPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmPreview"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    ImgPreview = new TImage(this, QStringLiteral("ImgPreview"));
    ImgPreview->setStretch(true);
    ImgPreview->setGeometry(0, 0, 1, 1);
}

} // namespace tavix
