#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>

namespace tavix {

// The image control of the form toolkit: a picture shown at 1:1 or stretched (nearest pixel),
// optionally transparent (pixels of the picture's bottom-left colour are not drawn), optionally
// sizing itself to its picture, with a hint shown as a tooltip only while ShowHint is true, and
// the click, mouse and drag events the program's handlers hang on.
//
// The picture is pixel data (Format_RGB32; an item image with transparency keeps
// Format_ARGB32_Premultiplied, which is then shown without its alpha). A control may instead carry
// built-in artwork (an SVG by name), drawn crisp at the control's size; Picture() then gives that
// artwork flattened.
class TImage : public QWidget {
public:
    explicit TImage(QWidget* parent = nullptr, const QString& objectName = {});

    // --- picture ---
    const QImage& Picture() const;
    // Takes a (shared, copy-on-write) copy; null clears. AutoSize resizes the control. Clears
    // sourceFile(): the new picture stands for itself.
    void setPicture(const QImage& picture);
    // The file whose full decode the picture stands for when it is a reduced copy (a strip
    // slot's item image); empty when the picture is the full one.
    const QString& sourceFile() const { return sourceFile_; }
    void setSourceFile(const QString& path) { sourceFile_ = path; }
    void clearPicture() { setPicture(QImage()); }
    // True when there is no picture or it has no pixels.
    bool PictureEmpty() const;
    // Call after writing into the picture through picturePixels() so the display is rebuilt.
    QImage& picturePixels();
    void pictureChanged();

    // Built-in artwork by name (see forms/Artwork.h); replaces the picture.
    void setArtwork(const QString& name);
    QString artworkName() const { return artworkName_; }
    // Background colour behind transparent artwork when it is flattened into Picture().
    void setArtworkBackground(QRgb colour) { artworkBackground_ = colour; }

    // --- display settings ---
    bool Stretch() const { return stretch_; }
    void setStretch(bool on);
    bool Transparent() const { return transparent_; }
    void setTransparent(bool on);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);

    // --- hint ---
    QString Hint() const { return hint_; }
    void setHint(const QString& hint) { hint_ = hint; }
    bool ShowHint() const { return showHint_; }
    void setShowHint(bool on) { showHint_ = on; }
    // The keyboard key that does what a click does, shown in the tooltip after the hint; the
    // hint itself stays as it is.
    QString KeyHint() const { return keyHint_; }
    void setKeyHint(const QString& key) { keyHint_ = key; }
    // What the tooltip shows: the hint, then the key in brackets.
    QString ToolTipText() const;

    // --- geometry in the parent's client coordinates ---
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void setLeft(int left) { move(left, y()); }
    void setTop(int top) { move(x(), top); }
    void setWidth(int w) { resize(w, height()); }
    void setHeight(int h) { resize(width(), h); }
    bool Visible() const { return visibleFlag_; }
    void setVisibleFlag(bool on);

    // --- automatic drag: a left press starts a drag, the release (anywhere) ends it ---
    bool DragAutomatic() const { return dragAutomatic_; }
    void setDragAutomatic(bool on) { dragAutomatic_ = on; }

    // --- events; positions are in the control's own coordinates ---
    std::function<void()> OnClick;
    std::function<void(Qt::MouseButton, QPoint)> OnMouseDown;
    std::function<void(Qt::MouseButton, QPoint)> OnMouseUp;
    std::function<void(QPoint)> OnMouseMove;
    std::function<void()> OnStartDrag;
    std::function<void()> OnEndDrag;
    // After the picture was replaced or written through picturePixels().
    std::function<void()> OnPictureChanged;

    // Device pixels the control keeps for painting itself: the picture as shown at 1:1 or the
    // artwork, or, when stretched, only the part of the stretched picture last found visible.
    QSize displayCacheSize() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void invalidateDisplay();
    void applyAutoSize();
    QPixmap displayPixmap();
    void paintStretched(QPainter& painter, const QRect& exposed);

    QImage picture_;
    QString sourceFile_;
    QString artworkName_;
    QRgb artworkBackground_ = qRgb(255, 251, 240);
    mutable QImage artworkFlat_;
    bool stretch_ = false;
    bool transparent_ = false;
    bool autoSize_ = false;
    QString hint_;
    QString keyHint_;
    bool showHint_ = false;
    bool visibleFlag_ = true;
    bool dragAutomatic_ = false;
    bool dragging_ = false;
    bool pressedInside_ = false;
    // The picture as painted at 1:1 or the artwork, rebuilt only when something changes.
    QPixmap display_;
    bool displayValid_ = false;
    // A stretched picture is sampled straight from the picture into the device pixels of the
    // visible part only; a layer zoomed far past the stage would otherwise hold a copy many
    // times the size of what can be seen. `stretchedRect_` is that part within the whole
    // stretched picture of `stretchedSize_` device pixels at `stretchedRatio_`.
    QImage stretched_;
    QRect stretchedRect_;
    QSize stretchedSize_;
    qreal stretchedRatio_ = 0;
};

} // namespace tavix
