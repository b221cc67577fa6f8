#pragma once

#include "forms/Camera.h"

#include <memory>

namespace tavix {

// The machine's cameras through Qt Multimedia.
std::unique_ptr<Camera> MakeQtCamera();
// A video file played in a loop as the one camera (tavix --camera-file).
std::unique_ptr<Camera> MakeFileCamera(const QString& path);

} // namespace tavix
