#pragma once

#include <memory>

namespace tavix {

class TFrmTavix;
class TFrmPreview;
class TFrmAbout;
class TFrmView;

// The four windows of the program, created in the order the entry creates them: the main window
// first, then the preview surface, the about window and the detail window, all hidden.
struct TavixWindows {
    TavixWindows();
    ~TavixWindows();
    std::unique_ptr<TFrmTavix> FrmTavix;
    std::unique_ptr<TFrmPreview> FrmPreview;
    std::unique_ptr<TFrmAbout> FrmAbout;
    std::unique_ptr<TFrmView> FrmView;
};

} // namespace tavix
