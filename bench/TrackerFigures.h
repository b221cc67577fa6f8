#pragma once

namespace tavix::bench {

// The live mirror's face tracking on the recorded sequence (prints one line per figure; 0 when
// every figure could be taken). Needs the face model.
int PrintTrackerFigures();

} // namespace tavix::bench
