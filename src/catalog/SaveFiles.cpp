#include "catalog/SaveFiles.h"

#include "catalog/FolderList.h"
#include "imaging/Error.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace tavix {

namespace {

QString JoinPath(const QString& folder, const QString& name) {
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void ThrowSaveError(const QString& folder, int error) {
    throw Error(
        QStringLiteral("Cannot save the photo in %1: %2").arg(folder, Reason(error)).toStdString());
}

// The outcome of moving a file to a name that must not exist yet.
enum class Placed { Done, NameTaken, Failed };

// Moves `from` to `to` unless `to` exists. Where the file system cannot do that atomically the
// move falls back to a hard link, and where hard links are not supported either, to a check
// followed by a plain rename.
Placed MoveNoReplace(const QString& from, const QString& to, int& error) {
    const QByteArray f = QFile::encodeName(from);
    const QByteArray t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return Placed::Done;
    error = errno;
    if (error == EEXIST)
        return Placed::NameTaken;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return Placed::Failed;
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return Placed::Done;
    }
    error = errno;
    if (error == EEXIST)
        return Placed::NameTaken;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS)
        return Placed::Failed;
    struct stat st {};
    if (::lstat(t.constData(), &st) == 0)
        return Placed::NameTaken;
    if (::rename(f.constData(), t.constData()) == 0)
        return Placed::Done;
    error = errno;
    return Placed::Failed;
}

// A file written under a temporary name in the target folder; removed unless it was placed.
class TemporaryFile {
public:
    explicit TemporaryFile(const QString& folder) : folder_(folder) {
        static unsigned counter = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = JoinPath(
                folder, QStringLiteral(".tavix-save-%1-%2.tmp").arg(::getpid()).arg(++counter));
            fd_ = ::open(QFile::encodeName(path_).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0)
                return;
            if (errno != EEXIST)
                ThrowSaveError(folder_, errno);
        }
        ThrowSaveError(folder_, EEXIST);
    }

    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!placed_)
            ::unlink(QFile::encodeName(path_).constData());
    }

    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Writes everything and makes sure it reached the disk, so a full disk shows here.
    void write(const QByteArray& data) {
        const char* p = data.constData();
        qsizetype left = data.size();
        while (left > 0) {
            const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(left));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                ThrowSaveError(folder_, errno);
            }
            p += n;
            left -= n;
        }
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
            ThrowSaveError(folder_, errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            ThrowSaveError(folder_, errno);
    }

    // Gives the file its final name unless that name is taken.
    bool placeAs(const QString& name) {
        int error = 0;
        switch (MoveNoReplace(path_, JoinPath(folder_, name), error)) {
        case Placed::Done:
            placed_ = true;
            return true;
        case Placed::NameTaken:
            return false;
        case Placed::Failed:
            break;
        }
        ThrowSaveError(folder_, error);
    }

private:
    QString folder_;
    QString path_;
    int fd_ = -1;
    bool placed_ = false;
};

} // namespace

QString FirstFreeSaveName(const QStringList& lowerNames) {
    return FirstFreeSaveName(lowerNames, QStringLiteral(".jpg"));
}

QString FirstFreeSaveName(const QStringList& lowerNames, const QString& extension) {
    const QSet<QString> taken(lowerNames.begin(), lowerNames.end());
    const QString lowerExtension = extension.toLower();
    // Each taken candidate uses up one name, so a free one lies within size() + 1 tries.
    for (qsizetype k = 1;; ++k) {
        if (!taken.contains(QStringLiteral("vorsel_%1").arg(k) + lowerExtension))
            return QStringLiteral("Vorsel_%1").arg(k);
    }
}

QString SaveInSeries(const QString& folder, const QByteArray& data) {
    return SaveInSeries(folder, data, QStringLiteral(".jpg"));
}

QString SaveInSeries(const QString& folder, const QByteArray& data, const QString& extension) {
    return SaveInSeries(folder, data, QStringList{extension});
}

QString SaveInSeries(const QString& folder, const QByteArray& data, const QStringList& extensions) {
    QStringList masks;
    for (const QString& extension : extensions)
        masks.append(QStringLiteral("*") + extension);
    std::optional<QStringList> names;
    ListFiles(folder, masks, names);
    const QStringList listed = names.value_or(QStringList());
    // A number taken by any kind of the series is taken for all of them.
    const auto takenBase = [](const QString& lowerName, const QString& extension) {
        return lowerName.endsWith(extension.toLower())
                   ? lowerName.left(lowerName.size() - extension.size())
                   : QString();
    };
    QSet<QString> bases;
    for (const QString& name : listed) {
        for (const QString& extension : extensions) {
            if (const QString base = takenBase(name, extension); !base.isEmpty())
                bases.insert(base);
        }
    }
    const QString extension = extensions.value(0);
    QStringList taken;
    for (const QString& base : bases)
        taken.append(base + extension.toLower());
    TemporaryFile file(folder);
    file.write(data);
    // A file that appears between the listing and the move only costs a number.
    for (;;) {
        const QString name = FirstFreeSaveName(taken, extension) + extension;
        if (file.placeAs(name))
            return name;
        taken.append(name.toLower());
    }
}

QString TrimBlanksAndControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

QString SaveAlbumPhoto(const QString& folder, const QByteArray& jpeg, const QString& memberName) {
    QSet<QString> taken;
    for (const QString& e : QDir(folder).entryList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort))
        taken.insert(e.toLower());
    const auto isFree = [&taken](const QString& base) {
        const QString lower = base.toLower();
        return !taken.contains(lower + QStringLiteral(".jpg")) &&
               !taken.contains(lower + QStringLiteral(".bmp"));
    };
    TemporaryFile file(folder);
    file.write(jpeg);
    const QString wanted = TrimBlanksAndControls(memberName);
    // A name the file system would refuse as too long takes a number instead.
    if (IsPlainFileName(wanted) && QFile::encodeName(wanted).size() <= 250 && isFree(wanted) &&
        file.placeAs(wanted + QStringLiteral(".jpg")))
        return wanted + QStringLiteral(".jpg");
    // A file that appears between the listing and the move only costs a number.
    for (qsizetype n = 1;; ++n) {
        const QString base = QStringLiteral("customer_%1").arg(n);
        if (!isFree(base))
            continue;
        if (file.placeAs(base + QStringLiteral(".jpg")))
            return base + QStringLiteral(".jpg");
        taken.insert(base.toLower() + QStringLiteral(".jpg"));
    }
}

bool WriteNewFile(const QString& folder, const QString& fileName, const QByteArray& data) {
    TemporaryFile file(folder);
    file.write(data);
    return file.placeAs(fileName);
}

bool RenameWithoutReplacing(const QString& folder, const QString& oldName, const QString& newName) {
    if (!IsPlainFileName(oldName) || !IsPlainFileName(newName))
        return false;
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    // The old file as spelled on disk: exactly, or else the first match without case.
    QString actualOld;
    if (entries.contains(oldName)) {
        actualOld = oldName;
    } else {
        for (const QString& e : entries) {
            if (e.compare(oldName, Qt::CaseInsensitive) == 0 &&
                (actualOld.isEmpty() || e.toUtf8() < actualOld.toUtf8()))
                actualOld = e;
        }
    }
    if (actualOld.isEmpty())
        return false;
    if (actualOld == newName)
        return true; // it already carries that name
    for (const QString& e : entries) {
        if (e != actualOld && e.compare(newName, Qt::CaseInsensitive) == 0)
            return false;
    }
    int error = 0;
    return MoveNoReplace(JoinPath(folder, actualOld), JoinPath(folder, newName), error) ==
           Placed::Done;
}

} // namespace tavix
