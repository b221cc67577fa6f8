#pragma once

#include <QWidget>

class QLabel;

namespace tavix {

class TImage;

// The about window: the about picture, the version and the maker's contact text.
class TFrmAbout : public QWidget {
public:
    explicit TFrmAbout(QWidget* parent = nullptr);

    TImage* ImgAbout;
    QLabel* LabVer;
    QLabel* LabAbout;

    void FormCreate();
    void ImgAboutClick();
    void LabAboutClick();
};

} // namespace tavix
