#pragma once

#include <QImage>
#include <map>

namespace tavix {

class StageLayer;

// The last mirror the fit made of an applied picture, so a second fit puts the very same
// picture back (no new step) instead of a fresh copy. The window's alone: no step keeps it.
struct MirroredPicture {
    qint64 sourceKey = 0;
    QImage picture;
};

// The main window's fitting state (FrmTavixFaceFit.cpp). What each layer took when its item was
// applied, and whether it was flipped since, is the composition's (a layer's chosen picture).
struct FaceFitState {
    std::map<const StageLayer*, MirroredPicture> mirrors;
    bool modelRequested = false;
};

} // namespace tavix
