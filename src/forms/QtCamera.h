#pragma once

#include "forms/Camera.h"

#include <memory>

namespace tavix {

// The machine's cameras through Qt Multimedia.
std::unique_ptr<Camera> MakeQtCamera();

} // namespace tavix
