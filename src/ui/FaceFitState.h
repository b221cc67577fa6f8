#pragma once

#include <QImage>
#include <QString>
#include <map>

namespace tavix {

class TImage;

// What a layer took when its item was applied: the picture as applied, whether the layer was
// flipped an odd number of times since, and the item's key, so a fit always starts from it and
// a second fit gives the same result as the first. A flip is only the flag: every undo step
// keeps these records (as its composition's chosen pictures), and a mirrored copy per flip would
// pile up unseen by the history's limit.
struct AppliedItem {
    QImage picture;
    QString key;
    bool mirrored = false;
};

// The last mirror the fit made of an applied picture, so a second fit puts the very same
// picture back (no new step) instead of a fresh copy. The window's alone: no step keeps it.
struct MirroredPicture {
    qint64 sourceKey = 0;
    QImage picture;
};

// The main window's fitting state (FrmTavixFaceFit.cpp), read into the composition and put back
// from one (FrmTavixComposition.cpp).
struct FaceFitState {
    std::map<const TImage*, AppliedItem> applied;
    std::map<const TImage*, MirroredPicture> mirrors;
    bool modelRequested = false;
};

} // namespace tavix
