#pragma once

#include <QWidget>

class QLabel;

namespace tavix {

class TImage;

// The about window: the about picture, the version and the maker's contact text, which is also
// the link to the maker's web site.
class TFrmAbout : public QWidget {
public:
    explicit TFrmAbout(QWidget* parent = nullptr);

    TImage* ImgAbout;
    QLabel* LabVer;
    QLabel* LabAbout;

    // Shows the window, not modal. The first showing centres it over `owner`; later showings keep
    // that place.
    void ShowOver(const QWidget& owner);
    // Where the first showing puts the window over an owner at `ownerGeometry` (screen).
    static QPoint FirstPlace(const QRect& ownerGeometry, QSize ownSize);

    void FormCreate();
    void ImgAboutClick();
    void LabAboutClick();
    void LabAboutMouseMove(QPoint pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool placed_ = false;
    bool labAboutPressed_ = false;
};

} // namespace tavix
