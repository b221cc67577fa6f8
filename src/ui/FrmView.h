#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

class QLabel;

namespace tavix {

class TImage;

// The item detail window: the edit layer's catalog picture, enlarged into a 500 x 270 box inside
// a drawn frame with a soft shadow along its right and bottom edges.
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

    // Where a picture of `pictureSize` lies in the box at 22, 64 (500 x 270): as wide as the box
    // when it is relatively wider (or equal), as high as the box when it is relatively taller,
    // centred either way. An empty size gives the whole box.
    static QRect FitPictureBox(QSize pictureSize);
    // The window's surface: white, the silver outline inside the diagonal shadow bands and the
    // teal outline around the picture area.
    static QImage ViewFrameImage(QSize windowSize);

    // Puts `picture` into ImgView fitted to the box, places the window at `topLeft` (screen),
    // shows it and draws the frame.
    void ShowPicture(const QImage& picture, QPoint topLeft);
    void DrawViewFrame();

    void FormClick();
    void ImgViewClick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QImage frame_;
    bool surfacePressed_ = false;
};

} // namespace tavix
