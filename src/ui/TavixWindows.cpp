/*
 * Builds the windows and lends the main one plain pointers to the others; the destructor sits here
 * because unique_ptr needs the complete window types.
 */
#include "ui/TavixWindows.h"

#include "ui/FrmAbout.h"
#include "ui/FrmPreview.h"
#include "ui/FrmTavix.h"
#include "ui/FrmView.h"

namespace tavix {

TavixWindows::TavixWindows()
    : FrmTavix(std::make_unique<TFrmTavix>()), FrmPreview(std::make_unique<TFrmPreview>()),
      FrmAbout(std::make_unique<TFrmAbout>()), FrmView(std::make_unique<TFrmView>()) {
    FrmTavix->attachWindows(FrmPreview.get(), FrmAbout.get(), FrmView.get());
}

TavixWindows::~TavixWindows() = default;

} // namespace tavix
