/*
 * Builds a small frameless window showing a picture, the version and a contact text; a click on
 * the picture hides it. The constructor creates the controls and then calls FormCreate, which
 * fills in the labels and so has to run last. ShowOver places the window over its owner the first
 * time. The contact label's mouse events pass through eventFilter, which turns them into a click
 * that opens the web site or a move that sets the hand cursor.
 */
#include "ui/FrmAbout.h"

#include "forms/Artwork.h"
#include "forms/ErrorReport.h"
#include "forms/Platform.h"
#include "forms/TImage.h"
#include "ui/Fonts.h"
#include "ui/Settings.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>

namespace tavix {

TFrmAbout::TFrmAbout(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QCoreApplication::translate("TFrmAbout", "关于"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // It may be the only window shown (opened from the tray); hiding it must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(391, 303);
    setFont(WindowFont());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(240, 240, 240)); // button face
    setPalette(pal);
    ImgAbout = new TImage(this, QStringLiteral("ImgAbout"));
    ImgAbout->setGeometry(0, 0, 391, 305);
    ImgAbout->setArtwork(QStringLiteral("AboutPicture"));
    ImgAbout->OnClick = [this] { ImgAboutClick(); };
    // Created after the picture, the labels stack above it as later siblings.
    LabVer = new QLabel(this);
    LabVer->setObjectName(QStringLiteral("LabVer"));
    LabVer->setGeometry(264, 10, 88, 24);
    LabVer->setAttribute(Qt::WA_TranslucentBackground);
    LabVer->setFont(NamedFont(QStringLiteral("Arial"), 21));
    LabAbout = new QLabel(this);
    LabAbout->setObjectName(QStringLiteral("LabAbout"));
    LabAbout->setGeometry(12, 236, 46, 13);
    LabAbout->setAttribute(Qt::WA_TranslucentBackground);
    // Without tracking, moves arrive only while a button is held, so hovering would not set the
    // cursor.
    LabAbout->setMouseTracking(true);
    LabAbout->installEventFilter(this);
    FormCreate();
}

void TFrmAbout::FormCreate() {
    // The contact text's lines are CR LF separated; a label breaks lines at LF alone.
    LabAbout->setText(
        QString(settings::ContactText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Fits the label to its text, which also sets the area that takes clicks.
    LabAbout->adjustSize();
    QPalette vp = LabVer->palette();
    vp.setColor(QPalette::WindowText, QColor(100, 166, 185));
    LabVer->setPalette(vp);
    LabVer->setText(settings::kVersionText);
    LabVer->adjustSize();
}

// Centres the window on its owner, but never left of or above 0. With a width of 391, an owner at
// left 100 and 800 wide gives 100 + 204 = 304; one at left 0 and 300 wide gives -45, raised to 0.
QPoint TFrmAbout::FirstPlace(const QRect& ownerGeometry, QSize ownSize) {
    const int left = ownerGeometry.left() + (ownerGeometry.width() - ownSize.width()) / 2;
    const int top = ownerGeometry.top() + (ownerGeometry.height() - ownSize.height()) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

void TFrmAbout::ShowOver(const QWidget& owner) {
    // Later calls leave the position alone, so the window reopens where it last was.
    if (!placed_) {
        placed_ = true;
        move(FirstPlace(QRect(owner.pos(), owner.size()), size()));
    }
    show();
}

void TFrmAbout::ImgAboutClick() {
    hide();
}

void TFrmAbout::LabAboutClick() {
    platform().openUrl(QUrl(settings::WebSiteUrl()));
}

void TFrmAbout::LabAboutMouseMove(QPoint) {
    static const QString kCursor = QStringLiteral("curHand");
    // The property records the cursor already set, so the stream of move events does not fetch it
    // again.
    if (LabAbout->property("tavixHandCursor").toString() == kCursor)
        return;
    LabAbout->setCursor(ArtworkCursor(kCursor));
    LabAbout->setProperty("tavixHandCursor", kCursor);
}

bool TFrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched != LabAbout)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* me = static_cast<QMouseEvent*>(event);
        labAboutPressed_ = me->button() == Qt::LeftButton;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const auto* me = static_cast<QMouseEvent*>(event);
        // A click needs a left press on the label and a left release inside it; dragging off
        // before letting go cancels it.
        const bool click = labAboutPressed_ && me->button() == Qt::LeftButton &&
                           LabAbout->rect().contains(me->position().toPoint());
        labAboutPressed_ = false;
        if (click)
            RunHandler([this] { LabAboutClick(); });
        return true;
    }
    case QEvent::MouseMove: {
        const auto* me = static_cast<QMouseEvent*>(event);
        RunHandler([this, me] { LabAboutMouseMove(me->position().toPoint()); });
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace tavix
