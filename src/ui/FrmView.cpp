#include "ui/FrmView.h"

#include "forms/TImage.h"

#include <QLabel>

namespace tavix {

TFrmView::TFrmView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmView"));
    setWindowTitle(QStringLiteral("查看"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(546, 453);
    ImgView = new TImage(this, QStringLiteral("ImgView"));
    ImgView->setGeometry(22, 64, 500, 270);
    ImgView->setStretch(true);
    ImgView->OnClick = [this] { ImgViewClick(); };
    const auto label = [this](const char* name, int l, int t, int w, int h, const char* text) {
        auto* lab = new QLabel(QString::fromUtf8(text), this);
        lab->setObjectName(QString::fromLatin1(name));
        lab->setGeometry(l, t, w, h);
        return lab;
    };
    LabLOGO = label("LabLOGO", 19, 18, 91, 22, "LOGO | ");
    Label1 = label("Label1", 107, 16, 47, 24, "品 牌");
    Label2 = label("Label2", 392, 28, 138, 11, "");
    Label3 = label("Label3", 32, 365, 51, 16, "款式：");
    Label4 = label("Label4", 192, 365, 51, 16, "材质：");
    Label5 = label("Label5", 336, 365, 51, 16, "说明：");
    Label6 = label("Label6", 32, 401, 51, 16, "名称：");
    Label7 = label("Label7", 192, 401, 51, 16, "型号：");
}

void TFrmView::FormClick() {}
void TFrmView::ImgViewClick() {
    hide();
}

} // namespace tavix
