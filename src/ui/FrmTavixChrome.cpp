#include "catalog/Paths.h"
#include "catalog/ResourceModule.h"
#include "forms/Artwork.h"
#include "forms/Platform.h"
#include "forms/TImage.h"
#include "imaging/Alpha.h"
#include "ui/FrmAbout.h"
#include "ui/FrmTavix.h"
#include "ui/FrmView.h"
#include "ui/Settings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWindow>

namespace tavix {

namespace {

// The pressed state lives in the control's ShowHint switch; this marks which controls
// PressButton itself put down, so a release never lifts a control designed without hints.
constexpr const char* kPressedByPressButton = "tavixPressedByPressButton";
// The name of the hand cursor a control shows, so the cursor is not rebuilt on every move.
constexpr const char* kHandCursorName = "tavixHandCursor";

void ShowHandCursor(QWidget* control, const QString& cursorName) {
    if (control->property(kHandCursorName).toString() == cursorName)
        return;
    control->setCursor(ArtworkCursor(cursorName));
    control->setProperty(kHandCursorName, cursorName);
}

QIcon TrayIcon(const TImage* ico) {
    QIcon icon;
    const QString name = ico->artworkName();
    if (!name.isEmpty()) {
        for (const int side : {16, 22, 24, 32, 48, 64}) {
            const QPixmap pm = ArtworkPixmap(name, QSize(side, side), 1.0);
            if (!pm.isNull())
                icon.addPixmap(pm);
        }
    }
    if (icon.isNull() && !ico->PictureEmpty())
        icon.addPixmap(QPixmap::fromImage(ico->Picture()));
    return icon;
}

// Sees every mouse event of the application before its control does, and hands those of the
// main window's controls that fall in the dragging band to the window instead.
class DraggingBandFilter final : public QObject {
public:
    explicit DraggingBandFilter(TFrmTavix* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                           type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseButtonDblClick;
        if (!mouse && type != QEvent::ToolTip)
            return false;
        auto* control = qobject_cast<QWidget*>(watched);
        // The window's own events reach its mouse handlers anyway.
        if (control == nullptr || control == window_ || control->window() != window_)
            return false;
        if (type == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            return TFrmTavix::InDraggingBand(control->mapTo(window_, help->pos()));
        }
        auto* me = static_cast<QMouseEvent*>(event);
        return window_->DraggingBandMouse(me, control->mapTo(window_, me->position().toPoint()));
    }

private:
    TFrmTavix* window_;
};

} // namespace

// --- dragging band ---

void TFrmTavix::installDraggingBand() {
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new DraggingBandFilter(this));
}

bool TFrmTavix::InDraggingBand(QPoint windowPos) {
    return windowPos.x() > 50 && windowPos.x() < 800 && windowPos.y() > 1 && windowPos.y() < 30;
}

bool TFrmTavix::DraggingBandMouse(QMouseEvent* e, QPoint windowPos) {
    const QPoint global = e->globalPosition().toPoint();
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Each press decides who gets its release: the band or the control under it.
        if (!InDraggingBand(windowPos)) {
            bandPresses_ &= ~e->button();
            return false;
        }
        bandPresses_ |= e->button();
        if (e->button() == Qt::LeftButton) {
            QWindow* handle = windowHandle();
            // Where the window system will not move the window, follow the pointer ourselves.
            if (handle == nullptr || !handle->startSystemMove()) {
                manualMove_ = true;
                manualMoveOffset_ = global - pos();
            }
        }
        return true;
    case QEvent::MouseMove:
        if (manualMove_) {
            if (e->buttons().testFlag(Qt::LeftButton))
                move(global - manualMoveOffset_);
            else
                manualMove_ = false;
            return true;
        }
        // A control holding a press follows the pointer over the band too.
        if ((e->buttons() & ~bandPresses_) != Qt::NoButton)
            return false;
        return InDraggingBand(windowPos);
    case QEvent::MouseButtonRelease:
        if (!bandPresses_.testFlag(e->button()))
            return false;
        bandPresses_ &= ~e->button();
        if (e->button() == Qt::LeftButton)
            manualMove_ = false;
        return true;
    default:
        return false;
    }
}

void TFrmTavix::mousePressEvent(QMouseEvent* e) {
    if (!DraggingBandMouse(e, e->position().toPoint()))
        QWidget::mousePressEvent(e);
}

void TFrmTavix::mouseMoveEvent(QMouseEvent* e) {
    if (!DraggingBandMouse(e, e->position().toPoint()))
        QWidget::mouseMoveEvent(e);
}

void TFrmTavix::mouseReleaseEvent(QMouseEvent* e) {
    if (!DraggingBandMouse(e, e->position().toPoint()))
        QWidget::mouseReleaseEvent(e);
}

// --- pressed look ---

void TFrmTavix::PressButton(TImage* img) {
    // A control designed without hints never takes part.
    if (img == nullptr || !img->ShowHint())
        return;
    img->setShowHint(false);
    img->setTop(img->Top() + 1);
    img->setLeft(img->Left() + 1);
    img->setProperty(kPressedByPressButton, true);
}

void TFrmTavix::ReleaseButton(TImage* img) {
    if (img == nullptr || !img->property(kPressedByPressButton).toBool())
        return;
    img->setProperty(kPressedByPressButton, false);
    img->setShowHint(true);
    img->setTop(img->Top() - 1);
    img->setLeft(img->Left() - 1);
}

// --- tray ---

void TFrmTavix::ImgSysClsMouseDown(Qt::MouseButton, QPoint) {
    PressButton(ImgSysCls);
}

void TFrmTavix::ImgSysClsMouseUp(Qt::MouseButton, QPoint) {
    ReleaseButton(ImgSysCls);
    Platform& desktop = platform();
    if (!desktop.trayAvailable()) {
        // Without a notification area the window must stay reachable: the task bar keeps it.
        showMinimized();
        return;
    }
    const QString tip = settings::kVersionText + QStringLiteral("\r\n") + settings::ProductSlogan();
    desktop.trayShow(TrayIcon(ImgIco), tip, PopMeuMin, [this](Platform::TrayClick click) {
        if (click == Platform::TrayClick::Left) {
            PopMini1Click();
        } else if (!PopMeuMin->isVisible()) {
            // Some trays already opened the menu on the press.
            PopMeuMin->popup(platform().cursorPos());
        }
    });
    hide();
}

void TFrmTavix::PopMini1Click() {
    platform().trayHide();
    showNormal();
}

void TFrmTavix::PopMini3Click() {
    if (FrmAbout != nullptr && !FrmAbout->isVisible())
        FrmAbout->ShowOver(*this);
}

void TFrmTavix::PopMini2Click() {
    close();
}

void TFrmTavix::ImgBtCloseClick() {
    close();
}

void TFrmTavix::closeEvent(QCloseEvent* e) {
    QWidget::closeEvent(e);
    if (!e->isAccepted())
        return;
    platform().trayHide();
    if (FrmAbout != nullptr)
        FrmAbout->hide();
    if (FrmView != nullptr)
        FrmView->hide();
    // Closing the main window ends the program, also from the tray where the window is already
    // hidden and the toolkit would not count it as the last window closing.
    QCoreApplication::quit();
}

// --- links ---

void TFrmTavix::ImgURLClick() {
    platform().openUrl(QUrl(settings::ForumUrl()));
}

void TFrmTavix::ImgURLMouseMove(QPoint) {
    ShowHandCursor(ImgURL, QStringLiteral("curHand"));
}

void TFrmTavix::ImgADClick() {
    platform().openUrl(QUrl(settings::WebSiteUrl()));
}

void TFrmTavix::ImgADMouseMove(QPoint) {
    ShowHandCursor(ImgAD, QStringLiteral("curHand"));
    ImgAD->setHint(settings::AdHint());
}

// --- the detail window ---

void TFrmTavix::ImgBtSelLayer2Click() {
    const StageLayer* layer = State.EditLayer;
    if (layer == nullptr || !layer->Visible() || FrmView == nullptr || FrmView->isVisible())
        return;
    const QString hint = layer->data().itemKey;
    const qsizetype cut = hint.indexOf(QLatin1Char('_'));
    const QString itemId = cut < 0 ? QString() : hint.left(cut);
    if (itemId.isEmpty())
        return;
    const auto package = OpenPackage(State.packagePath());
    if (!package)
        return;
    const std::optional<QImage> picture = package->bitmap(itemId);
    if (!picture || picture->isNull())
        return;
    FrmView->ShowPicture(KeyedItemPicture(*picture), pos() + QPoint(70, 125));
}

void TFrmTavix::ImgBtSelLayer2MouseMove(QPoint) {
    ShowHandCursor(ImgBtSelLayer2, QStringLiteral("HAND2"));
}

} // namespace tavix
