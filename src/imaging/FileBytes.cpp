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

// Closes the descriptor however the read ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes, QString* problem) {
    auto fail = [problem](const QString& why) -> std::optional<QByteArray> {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };
    // Opening a pipe for reading waits for a writer unless told not to.
    const Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(SystemError(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return fail(SystemError(errno));
    if (S_ISDIR(info.st_mode))
        return fail(QStringLiteral("it is a folder"));
    if (!S_ISREG(info.st_mode))
        return fail(QStringLiteral("it is not a regular file"));
    if (info.st_size > maxBytes)
        return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
    // A regular file reads the same either way; plain blocking reads are the expected ones.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(SystemError(errno));

    // One byte more than the file holds, so its end is seen without a second pass; a file that
    // grows meanwhile is followed up to the limit.
    QByteArray data(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
    qsizetype have = 0;
    for (;;) {
        if (have == data.size()) {
            if (have > maxBytes)
                return fail(QStringLiteral("it is larger than %1 bytes").arg(maxBytes));
            data.resize(std::min<qsizetype>(have + std::max<qsizetype>(have, 65536), maxBytes + 1));
        }
        const ssize_t got =
            ::read(fd.get(), data.data() + have, static_cast<std::size_t>(data.size() - have));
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
