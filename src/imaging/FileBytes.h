#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <utility>

namespace tavix {

// The most bytes read from each kind of file; anything larger is treated as unreadable.
inline constexpr qint64 kMaxPictureFileBytes = qint64(512) << 20;
inline constexpr qint64 kMaxSettingsFileBytes = qint64(1) << 20;

// A regular file opened for reading, closed when the object goes; `size` is its size when opened.
class RegularFile {
public:
    RegularFile() = default;
    RegularFile(int fd, qint64 size) : fd_(fd), size_(size) {}
    RegularFile(RegularFile&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int descriptor() const { return fd_; }
    qint64 size() const { return size_; }
    // Gives up the descriptor without closing it.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
    qint64 size_ = 0;
};

// Opens a regular file (links followed) of at most `maxBytes` bytes for blocking reads; nullopt
// for a missing or unreadable file, a folder, a pipe, a device, a socket or a larger file, with
// the reason in `problem` when given. A pipe or device never blocks the caller: the file is
// opened without waiting, and its type and size are checked on the opened descriptor.
std::optional<RegularFile> OpenRegularFile(const QString& path, qint64 maxBytes,
                                           QString* problem = nullptr);

// Reads exactly `length` bytes at `offset` (pread, so callers on other threads do not disturb
// each other); false when the file now ends earlier or the read fails.
bool ReadFileAt(int fd, qint64 offset, char* out, qint64 length);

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
