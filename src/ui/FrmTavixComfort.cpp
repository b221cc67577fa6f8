// Undo and redo, the before/after view and the keyboard. Keys do exactly what their buttons do:
// each key calls the button's handler.

#include "forms/ErrorReport.h"
#include "forms/TImage.h"
#include "ui/EditHistory.h"
#include "ui/FrmAbout.h"
#include "ui/FrmTavix.h"
#include "ui/FrmView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSlider>

namespace tavix {

namespace {

// Sees every key of the application before the focused control does, so the keys work wherever
// the focus is (the scale bar no longer takes the arrows and page keys).
class KeyFilter : public QObject {
public:
    explicit KeyFilter(TFrmTavix& window) : window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::ApplicationDeactivate && window_.ShowingPhotoAlone())
            window_.ShowBeforeAfter(false);
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || !ours(widget->window()))
            return false;
        // The member-name box keeps its keys (none goes on from it to the window); a modal box or
        // dialog keeps its own.
        if (widget == window_.EdMembName || QApplication::activeModalWidget() != nullptr)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space) {
            if (!key->isAutoRepeat())
                RunHandler([this, type] { window_.ShowBeforeAfter(type == QEvent::KeyPress); });
            return true;
        }
        if (type == QEvent::KeyRelease)
            return false;
        bool taken = false;
        RunHandler([this, key, &taken] { taken = window_.CommandKey(key); });
        return taken;
    }

private:
    bool ours(const QWidget* top) const {
        return top == &window_ ||
               (top != nullptr && (top == window_.FrmView || top == window_.FrmAbout));
    }
    TFrmTavix& window_;
};

} // namespace

void TFrmTavix::wireComfort() {
    ImgBtUndo->OnClick = [this] { ImgBtUndoClick(); };
    ImgBtRedo->OnClick = [this] { ImgBtRedoClick(); };
    ImgBtBeforeAfter->OnMouseDown = [this](Qt::MouseButton, QPoint) {
        PressButton(ImgBtBeforeAfter);
        ShowBeforeAfter(true);
    };
    ImgBtBeforeAfter->OnMouseUp = [this](Qt::MouseButton, QPoint) {
        ReleaseButton(ImgBtBeforeAfter);
        ShowBeforeAfter(false);
    };

    // Key names are the same in every language.
    const std::pair<TImage*, const char*> keys[] = {
        {ImgBtNarrowR, "→"},        {ImgBtNarrowL, "←"},
        {ImgBtNarrowU, "↑"},        {ImgBtNarrowD, "↓"},
        {ImgBtZoomIn, "+"},         {ImgBtZoomOut, "−"},
        {ImgBtZoomInQ, "Ctrl++"},   {ImgBtZoomOutQ, "Ctrl+−"},
        {ImgBtPagUp, "PgUp"},       {ImgBtPagDn, "PgDown"},
        {ImgBtSavePhoto, "Ctrl+S"}, {ImgBtOpenPhoto, "Ctrl+O"},
        {ImgAbout, "F1"},           {ImgBtUndo, "Ctrl+Z"},
        {ImgBtRedo, "Ctrl+Y"},      {ImgBtBeforeAfter, "Space"},
        {ImgBtHistory, "Ctrl+H"},
    };
    for (const auto& [button, key] : keys)
        button->setKeyHint(QString::fromUtf8(key));

    // The scale bar has the focus at start, as designed (left to itself, the toolkit gives it to
    // the member-name box, which keeps its keys).
    TrackSizeN->setFocus(Qt::OtherFocusReason);

    keyFilter_ = std::make_unique<KeyFilter>(*this);
    qApp->installEventFilter(keyFilter_.get());
}

void TFrmTavix::ImgBtUndoClick() {
    History->undo();
}

void TFrmTavix::ImgBtRedoClick() {
    History->redo();
}

void TFrmTavix::ShowBeforeAfter(bool photoAlone) {
    // Only what is drawn changes: each layer keeps its own visible flag.
    ScoBxShow->setPhotoAlone(photoAlone);
}

bool TFrmTavix::CommandKey(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const int key = e->key();
    if (mods.testFlag(Qt::AltModifier))
        return false;

    if (ctrl && key == Qt::Key_Z && !shift)
        ImgBtUndoClick();
    else if (ctrl && (key == Qt::Key_Y || (key == Qt::Key_Z && shift)))
        ImgBtRedoClick();
    else if (ctrl && key == Qt::Key_S)
        ImgBtSavePhotoClick();
    else if (ctrl && key == Qt::Key_O)
        ImgBtOpenPhotoClick();
    else if (ctrl && key == Qt::Key_K)
        shift ? ImgBtCompareClick() : ImgBtKeepLookClick();
    else if (ctrl && key == Qt::Key_H && !shift)
        ImgBtHistoryClick();
    // "+" needs Shift on many keyboards, so Shift is let through for the zoom keys.
    else if (key == Qt::Key_Plus || key == Qt::Key_Equal)
        ctrl ? ImgBtZoomInQClick() : ImgBtZoomInClick();
    else if (key == Qt::Key_Minus)
        ctrl ? ImgBtZoomOutQClick() : ImgBtZoomOutClick();
    else if (ctrl || shift)
        return false;
    else if (key == Qt::Key_Right)
        ImgBtNarrowRClick();
    else if (key == Qt::Key_Left)
        ImgBtNarrowLClick();
    else if (key == Qt::Key_Up)
        ImgBtNarrowUClick();
    else if (key == Qt::Key_Down)
        ImgBtNarrowDClick();
    else if (key == Qt::Key_PageUp)
        ImgBtPagUpClick();
    else if (key == Qt::Key_PageDown)
        ImgBtPagDnClick();
    else if (key == Qt::Key_F1)
        PopMini3Click();
    else if (key == Qt::Key_Escape) {
        if (FrmView != nullptr)
            FrmView->hide();
        if (FrmAbout != nullptr)
            FrmAbout->hide();
    } else
        return false;
    return true;
}

} // namespace tavix
