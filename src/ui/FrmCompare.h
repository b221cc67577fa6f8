#pragma once

#include "ui/CompareTray.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QRect>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;

namespace tavix {

// The kept looks side by side, each as large as its cell allows with its items listed
// underneath: one or two in a row, three or four in a 2 x 2 grid.
class TCompareView : public QWidget {
public:
    explicit TCompareView(QWidget* parent);

    void setLooks(const std::vector<KeptLook>& looks);
    int count() const { return static_cast<int>(looks_.size()); }

    // The cells of `count` looks in an area of `size`.
    static QList<QRect> Cells(QSize size, int count);
    // Inside a cell: the caption line, the picture's box and the list of items.
    static QRect PictureBox(const QRect& cell);
    static QRect ItemsBox(const QRect& cell);
    // Where the look's picture is drawn in its cell (fitted, centred), in view coordinates.
    QRect pictureRect(int index) const;

    std::function<void(int)> OnChoose; // a click on a look's picture
    std::function<void(int)> OnDrop;   // its drop button

    // The drop buttons, one per look, in the looks' order.
    const QList<QPushButton*>& dropButtons() const { return dropButtons_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    struct Shown {
        QImage picture;
        QList<SheetItem> items;
        QImage fitted; // the picture reduced to its box, made when the box changes
    };
    void placeButtons();
    const QImage& fittedPicture(int index);

    std::vector<Shown> looks_;
    QList<QPushButton*> dropButtons_;
};

// The compare window: a window of its own beside the main window, which stays usable.
class TFrmCompare : public QDialog {
public:
    explicit TFrmCompare(QWidget* parent);

    // Shows the tray's looks (an empty tray: a short note instead).
    void setLooks(const std::vector<KeptLook>& looks);

    TCompareView* View;
    QLabel* LabEmpty;
    QPushButton* BtClose;

    // A look to bring back to the stage, and a look to drop from the tray, by index.
    std::function<void(int)> OnChoose;
    std::function<void(int)> OnDrop;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

} // namespace tavix
