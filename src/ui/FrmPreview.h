#pragma once

#include <QImage>
#include <QWidget>

namespace tavix {

class TImage;

// The off-screen rendering surface of saving: never shown. Rendering a picture through it gives
// the picture stretched by nearest pixel, opaque.
class TFrmPreview : public QWidget {
public:
    explicit TFrmPreview(QWidget* parent = nullptr);
    TImage* ImgPreview;

    // Renders `picture` at width x height through ImgPreview (a copy: the source is untouched).
    QImage Render(const QImage& picture, int width, int height);
};

} // namespace tavix
