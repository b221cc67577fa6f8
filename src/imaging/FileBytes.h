#pragma once

#include <QByteArray>
#include <QString>

namespace tavix {

// The whole content of a picture file. Throws ImageError naming the file when it is missing, a
// directory or unreadable.
QByteArray ReadPictureFile(const QString& path);

} // namespace tavix
