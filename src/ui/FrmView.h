#pragma once

#include <QWidget>

class QLabel;

namespace tavix {

class TImage;

// The item detail window: the edit layer's catalog picture, enlarged into a 500 x 270 box.
class TFrmView : public QWidget {
public:
    explicit TFrmView(QWidget* parent = nullptr);

    TImage* ImgView;
    QLabel* LabLOGO;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;

    void FormClick();
    void ImgViewClick();
};

} // namespace tavix
