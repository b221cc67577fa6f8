#pragma once

#include <QString>

namespace tavix::pack {

// Writes a package back out as a catalog folder that `build` takes: every named bitmap as
// NAME.bmp, every named cursor group as NAME.cur, the descriptions as goodsinfo.txt in UTF-8 and
// the placements as fit.txt. The folder must not exist yet (or be empty): it is written under a
// temporary name beside it and renamed into place, so a failure leaves nothing behind. What build
// cannot make from a file is left out with a warning on stderr. Fails (Failure) naming the file.
void ExtractPackage(const QString& file, const QString& folder);

} // namespace tavix::pack
