#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tavix {

// The most bytes read from each kind of file; anything larger is treated as unreadable.
inline constexpr qint64 kMaxPictureFileBytes = qint64(512) << 20;
inline constexpr qint64 kMaxSettingsFileBytes = qint64(1) << 20;

// The whole content of a regular file (links followed) of at most `maxBytes` bytes; nullopt for
// a missing or unreadable file, a folder, a pipe, a device or a socket, or a larger file, with
// the reason in `problem` when given. A pipe or device never blocks the caller: the file is
// opened without waiting, and its type and size are checked on the opened descriptor before
// anything is read.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes,
                                          QString* problem = nullptr);

// The whole content of a picture file. Throws ImageError naming the file when it is missing, not
// a regular file, larger than kMaxPictureFileBytes or unreadable.
QByteArray ReadPictureFile(const QString& path);

} // namespace tavix
