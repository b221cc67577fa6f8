#pragma once

#include <QImage>
#include <QWidget>

namespace tavix {

class TImage;

// The off-screen rendering surface of saving: never shown.
class TFrmPreview : public QWidget {
public:
    explicit TFrmPreview(QWidget* parent = nullptr);
    TImage* ImgPreview;
};

} // namespace tavix
