#include "ui/FrmAbout.h"

#include "forms/TImage.h"
#include "ui/Settings.h"

#include <QLabel>

namespace tavix {

TFrmAbout::TFrmAbout(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(391, 303);
    ImgAbout = new TImage(this, QStringLiteral("ImgAbout"));
    ImgAbout->setGeometry(0, 0, 391, 305);
    ImgAbout->setArtwork(QStringLiteral("AboutPicture"));
    ImgAbout->OnClick = [this] { ImgAboutClick(); };
    LabVer = new QLabel(this);
    LabVer->setObjectName(QStringLiteral("LabVer"));
    LabVer->setGeometry(264, 10, 88, 24);
    LabAbout = new QLabel(this);
    LabAbout->setObjectName(QStringLiteral("LabAbout"));
    LabAbout->setGeometry(12, 236, 46, 13);
    FormCreate();
}

void TFrmAbout::FormCreate() {
    LabAbout->setText(settings::ContactText());
    LabVer->setText(settings::kVersionText);
}

void TFrmAbout::ImgAboutClick() {
    hide();
}

void TFrmAbout::LabAboutClick() {}

} // namespace tavix
