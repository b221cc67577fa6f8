/*
 * Reads whole files, or exact ranges of them, into memory under a size limit. Opening comes first
 * and yields an owner of the descriptor, which closes it on each way out unless the descriptor has
 * been released. The whole-file reader builds on that opener and reads until the end is seen,
 * since the size found at opening may be out of date by then. Failures travel as an empty optional
 * plus a reason text, and only the picture reader turns them into an exception.
 */
#include "imaging/FileBytes.h"

#include "imaging/Error.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavix {

namespace {

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// Without the self check, a self-move would close the descriptor and then keep its stale number.
RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<RegularFile> OpenRegularFile(const QString& path, qint64 maxBytes, QString* problem) {
    auto fail = [problem](const QString& why) -> std::optional<RegularFile> {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };
    // Opening a pipe for reading waits for a writer unless told not to.
    RegularFile file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC),
                     0);
    if (file.descriptor() < 0)
        return fail(SystemError(errno));
    struct stat info {};
    if (::fstat(file.descriptor(), &info) != 0)
        return fail(SystemError(errno));
    // Opening a folder read-only succeeds on Linux, so it has to be refused here.
    if (S_ISDIR(info.st_mode))
        return fail(QStringLiteral("it is a folder"));
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("it is not a regular file"));
    if (info.st_size > maxBytes)
        return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    // A regular file reads the same either way; plain blocking reads are the expected ones.
    const int flags = ::fcntl(file.descriptor(), F_GETFL);
    // F_SETFL replaces the status flags as a set, hence the read of the current ones first.
    if (flags < 0 || ::fcntl(file.descriptor(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(SystemError(errno));
    // Ownership moves to the result; `file` is left with -1 and closes nothing.
    return RegularFile(file.release(), info.st_size);
}

// A length of 0 succeeds without reading. On failure `out` may already be partly filled.
bool ReadFileAt(int fd, qint64 offset, char* out, qint64 length) {
    if (offset < 0 || length < 0)
        return false;
    while (length > 0) {
        const ssize_t got = ::pread(fd, out, static_cast<std::size_t>(length), offset);
        if (got < 0 && errno == EINTR)
            continue;
        // 0 means the file ended before `length` bytes were read.
        if (got <= 0)
            return false;
        out += got;
        offset += got;
        length -= got;
    }
    return true;
}

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes, QString* problem) {
    auto fail = [problem](const QString& why) -> std::optional<QByteArray> {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };
    std::optional<RegularFile> file = OpenRegularFile(path, maxBytes, problem);
    if (!file)
        return std::nullopt;
    const int fd = file->descriptor();

    // One byte more than the file holds, so its end is seen without a second pass; a file that
    // grows meanwhile is followed up to the limit.
    QByteArray data(static_cast<qsizetype>(file->size()) + 1, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        // A file of 100 bytes gets a buffer of 101: one read returns 100, the next returns 0 and
        // the loop ends. A full buffer therefore means the file has grown.
        if (have == data.size()) {
            if (have > maxBytes)
                return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
            // The buffer at least doubles, by 64 KiB or more: 101 becomes 65637. The cap of
            // maxBytes + 1 still exceeds `have` here, so read is never asked for 0 bytes, which
            // would look like the end.
            data.resize(std::min<qsizetype>(have + std::max<qsizetype>(have, 65536), maxBytes + 1));
        }
        const ssize_t got =
            ::read(fd, data.data() + have, static_cast<std::size_t>(data.size() - have));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(SystemError(errno));
        }
        if (got == 0)
            break;
        have += got;
    }
    if (have > maxBytes)
        return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    data.truncate(have);
    return data;
}

QByteArray ReadPictureFile(const QString& path) {
    QString problem;
    std::optional<QByteArray> data = ReadRegularFile(path, kMaxPictureFileBytes, &problem);
    if (!data) {
        throw ImageError(QStringLiteral("Cannot read %1: %2")
                             .arg(QDir::toNativeSeparators(path), problem)
                             .toStdString());
    }
    return *std::move(data);
}

} // namespace tavix
