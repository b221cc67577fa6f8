#include "ui/FrmTavix.h"

namespace tavix {

void TFrmTavix::FormShow() {}
} // namespace tavix
