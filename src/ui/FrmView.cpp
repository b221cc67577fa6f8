/*
 * Builds a small frameless detail window that shows one picture with its labels and hides again on
 * a click. The constructor lays out the controls at fixed positions, and ShowPicture fills, places
 * and shows the window for each picture. The frame is drawn once into a cached image, which
 * paintEvent copies beneath the child controls. A click on the picture hides the window directly,
 * while a click on the bare surface needs a press and release there and then passes a test of its
 * height in the window.
 */
#include "ui/FrmView.h"

#include "forms/ErrorReport.h"
#include "forms/Platform.h"
#include "forms/TImage.h"
#include "ui/Fonts.h"
#include "ui/Settings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace tavix {

namespace {

constexpr int kBoxLeft = 22;
constexpr int kBoxTop = 64;
constexpr int kBoxWidth = 500;
constexpr int kBoxHeight = 270;

// Grey for shadow step i, from 0x808080 at 0 to 0xDADADA at 5. The sum stays a neutral grey only
// up to i = 7; beyond that a channel overflows into its neighbour.
constexpr QRgb Shade(int i) {
    return 0x808080u + static_cast<QRgb>(i) * 0x121212u;
}

// An outline along the left and top edges and one pixel inside the right and bottom ones, the
// inside filled white: the rectangle of the form toolkit's canvas.
void OutlinedRectangle(QImage& surface, int left, int top, int right, int bottom, QRgb pen) {
    const int w = surface.width();
    const int h = surface.height();
    // Only the loops are clipped to the surface. The edge tests below use the unclipped
    // coordinates, so a side that falls outside is left out, not redrawn along the border.
    const int x0 = std::max(left, 0);
    const int x1 = std::min(right - 1, w - 1);
    if (x0 > x1)
        return;
    for (int y = std::max(top, 0); y <= std::min(bottom - 1, h - 1); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(surface.scanLine(y));
        const bool edgeRow = y == top || y == bottom - 1;
        for (int x = x0; x <= x1; ++x)
            row[x] = 0xFF000000u | ((edgeRow || x == left || x == right - 1) ? pen : 0xFFFFFFu);
    }
}

} // namespace

TFrmView::TFrmView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmView"));
    setWindowTitle(QCoreApplication::translate("TFrmView", "查看"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // A detail window never decides whether the program goes on.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // window itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(546, 453);
    setFont(WindowFont());
    ImgView = new TImage(this, QStringLiteral("ImgView"));
    ImgView->setGeometry(kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight);
    ImgView->setStretch(true);
    ImgView->OnClick = [this] { ImgViewClick(); };
    const auto label = [this](const char* name, int l, int t, int w, int h, const QString& text,
                              const char* family, int height, bool bold) {
        auto* lab = new QLabel(text, this);
        lab->setObjectName(QString::fromLatin1(name));
        QFont f = NamedFont(QString::fromUtf8(family), height);
        f.setBold(bold);
        // The font must be set before adjustSize, which measures the text with it.
        lab->setFont(f);
        lab->setGeometry(l, t, w, h);
        // Labels size themselves to their text from their designed corner.
        lab->adjustSize();
        return lab;
    };
    LabLOGO = label("LabLOGO", 19, 18, 91, 22, QStringLiteral("LOGO | "),
                    "Copperplate Gothic Light", 21, false);
    Label1 = label("Label1", 107, 16, 47, 24, QCoreApplication::translate("TFrmView", "品 牌"),
                   "方正姚体", 21, false);
    Label2 = label("Label2", 392, 28, 138, 11, settings::WebAddress(), "幼圆", 11, false);
    Label3 = label("Label3", 32, 365, 51, 16, QCoreApplication::translate("TFrmView", "款式："),
                   "幼圆", 16, true);
    Label4 = label("Label4", 192, 365, 51, 16, QCoreApplication::translate("TFrmView", "材质："),
                   "幼圆", 16, true);
    Label5 = label("Label5", 336, 365, 51, 16, QCoreApplication::translate("TFrmView", "说明："),
                   "幼圆", 16, true);
    Label6 = label("Label6", 32, 401, 51, 16, QCoreApplication::translate("TFrmView", "名称："),
                   "幼圆", 16, true);
    Label7 = label("Label7", 192, 401, 51, 16, QCoreApplication::translate("TFrmView", "型号："),
                   "幼圆", 16, true);
}

QRect TFrmView::FitPictureBox(QSize pictureSize) {
    QRect box(kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight);
    const qint64 pw = pictureSize.width();
    const qint64 ph = pictureSize.height();
    if (pw <= 0 || ph <= 0)
        return box;
    // Compares pw/ph with 500/270 by cross-multiplying in 64 bits, without rounding. A 400 x 400
    // picture gives 10800 < 20000, so it becomes 270 wide with its left at 115 + 22 = 137. A 1000
    // x 250 picture takes the other branch: 125 high, top at 72 + 64 = 136.
    if (pw * 27 < ph * 50) {
        const int w = static_cast<int>(static_cast<double>(pw) / static_cast<double>(ph) * 270.0);
        box.setWidth(w);
        box.moveLeft((kBoxWidth - w) / 2 + kBoxLeft);
    } else {
        const int h = static_cast<int>(static_cast<double>(ph) / static_cast<double>(pw) * 500.0);
        box.setHeight(h);
        box.moveTop((kBoxHeight - h) / 2 + kBoxTop);
    }
    return box;
}

QImage TFrmView::ViewFrameImage(QSize windowSize) {
    const int w = windowSize.width();
    const int h = windowSize.height();
    QImage surface(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    surface.fill(Qt::white);
    // For the 546 x 453 window a is 540 and b is 447, which leaves six pixels on the right and
    // bottom for the shadow.
    const int a = w - 6;
    const int b = h - 6;
    // The right band leans down and the bottom band right, the lightest shade outermost.
    for (int i = 0; i <= 5; ++i) {
        const int x = a + i;
        if (x < 0 || x >= w)
            continue;
        for (int r = 0; r <= b; ++r) {
            const int y = r + i;
            if (y >= 0 && y < h)
                reinterpret_cast<QRgb*>(surface.scanLine(y))[x] = 0xFF000000u | Shade(i);
        }
    }
    // The two bands meet along the corner's diagonal without overlapping: in row b + i this one
    // ends at column a + i - 1, and the right band covers the columns from a + i on.
    for (int i = 0; i <= 5; ++i) {
        const int y = b + i;
        if (y < 0 || y >= h)
            continue;
        QRgb* row = reinterpret_cast<QRgb*>(surface.scanLine(y));
        for (int c = 0; c <= a - 1; ++c) {
            const int x = c + i;
            if (x >= 0 && x < w)
                row[x] = 0xFF000000u | Shade(i);
        }
    }
    OutlinedRectangle(surface, 0, 0, a, b, 0xC0C0C0u);
    // Must follow the silver rectangle, whose white filling would erase it.
    OutlinedRectangle(surface, 8, 55, w - 14, h - 106, 0x008080u); // teal
    return surface;
}

void TFrmView::ShowPicture(const QImage& picture, QPoint topLeft) {
    ImgView->setPicture(picture);
    move(topLeft);
    ImgView->setGeometry(kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight);
    ImgView->setGeometry(FitPictureBox(picture.size()));
    show();
    DrawViewFrame();
}

void TFrmView::DrawViewFrame() {
    // Kept and painted beneath the picture and labels on every repaint.
    frame_ = ViewFrameImage(size());
    update();
}

void TFrmView::paintEvent(QPaintEvent*) {
    // Rebuilds the cache if a paint comes before DrawViewFrame or after a size change.
    if (frame_.size() != size())
        frame_ = ViewFrameImage(size());
    QPainter painter(this);
    painter.drawImage(0, 0, frame_);
}

void TFrmView::mousePressEvent(QMouseEvent* e) {
    // Only a press on the surface itself: the labels pass theirs on to the window.
    surfacePressed_ = e->button() == Qt::LeftButton && childAt(e->position().toPoint()) == nullptr;
    QWidget::mousePressEvent(e);
}

void TFrmView::mouseReleaseEvent(QMouseEvent* e) {
    // Qt sends the release to the widget that took the press even when the pointer has left it,
    // hence the test against rect().
    const bool click = surfacePressed_ && e->button() == Qt::LeftButton &&
                       rect().contains(e->position().toPoint());
    surfacePressed_ = false;
    if (click)
        RunHandler([this] { FormClick(); });
    QWidget::mouseReleaseEvent(e);
}

void TFrmView::FormClick() {
    // Only the picture band closes; the header above and the caption area below do not.
    const int y = platform().cursorPos().y();
    // Both sides are screen coordinates, and both limits are exclusive: rows 56 to 329 of the
    // window close it.
    if (y > this->y() + 55 && y < this->y() + 330)
        hide();
}

void TFrmView::ImgViewClick() {
    hide();
}

} // namespace tavix
