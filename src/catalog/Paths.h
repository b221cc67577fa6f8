#pragma once

#include <QString>

namespace tavix {

// Joins the application directory with a Windows-style tail such as "\pic\hairstyle\HS1.bmp"
// and resolves every component without regard to case against what is on disk, so the tail
// finds pic/Hairstyle/hs1.BMP. Components that do not exist are kept as written (a write path
// then lands in the existing folder whatever its case). Never leaves `appDir` through "..".
QString ResolveAppPath(const QString& appDir, const QString& windowsTail);

// Resolves an existing absolute path component by component without regard to case; returns
// the path as given when nothing better is found.
QString ResolveCaseInsensitive(const QString& path);

// The folder that holds the running executable, whatever the executable's name.
QString ApplicationDirectory();

// The face model (the 68-point shape predictor a distribution installs); the environment
// variable TAVIX_FACE_MODEL names another file.
QString FaceModelPath();

} // namespace tavix
