#include "catalog/Paths.h"

#include "catalog/IniFile.h"
#include "imaging/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>

namespace tavix {

namespace {

bool IsSeparator(QChar c) {
    return c == u'/' || c == u'\\';
}

QStringList SplitComponents(const QString& tail) {
    QStringList parts;
    QString current;
    for (QChar c : tail) {
        if (IsSeparator(c)) {
            parts.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current);
    return parts;
}

QString JoinPath(const QString& dir, const QString& name) {
    if (dir.endsWith(u'/'))
        return dir + name;
    return dir + u'/' + name;
}

// The entry of `dir` that `name` refers to when case is ignored: the exact spelling when it
// exists, otherwise the first case-insensitive match in byte order of the names, otherwise
// nothing.
QString FindEntry(const QString& dir, const QString& name) {
    const QString exact = JoinPath(dir, name);
    const QFileInfo exactInfo(exact);
    // exists() follows links; a dangling link is still an entry of the folder.
    if (exactInfo.exists() || exactInfo.isSymLink())
        return name;
    const QDir folder(dir);
    if (!folder.exists())
        return {};
    const QStringList entries = folder.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QString best;
    QByteArray bestBytes;
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QByteArray bytes = entry.toUtf8();
        if (best.isEmpty() || bytes < bestBytes) {
            best = entry;
            bestBytes = bytes;
        }
    }
    return best;
}

// Walks `components` down from `base`, replacing each by its spelling on disk where one exists.
// Once a component is missing, the rest are kept as written.
QString ResolveFrom(QString base, const QStringList& components) {
    bool onDisk = true;
    for (const QString& component : components) {
        QString name = component;
        if (onDisk) {
            const QString found = FindEntry(base, component);
            if (found.isEmpty())
                onDisk = false;
            else
                name = found;
        }
        base = JoinPath(base, name);
    }
    return base;
}

} // namespace

QString ResolveAppPath(const QString& appDir, const QString& windowsTail) {
    // Only plain names are kept: empty components, "." and ".." never take the path outside
    // the application directory (a hand-edited settings value could otherwise point anywhere).
    QStringList components;
    for (const QString& part : SplitComponents(windowsTail)) {
        if (part.isEmpty() || part == u"." || part == u"..")
            continue;
        components.append(part);
    }
    QString base = appDir;
    while (base.size() > 1 && IsSeparator(base.back()))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral(".");
    QString result = components.isEmpty() ? base : ResolveFrom(base, components);
    if (!windowsTail.isEmpty() && IsSeparator(windowsTail.back()) && !result.endsWith(u'/'))
        result.append(u'/');
    return result;
}

QString ResolveCaseInsensitive(const QString& path) {
    if (path.isEmpty())
        return path;
    const QStringList parts = SplitComponents(path);
    QString base;
    QStringList components;
    int first = 0;
    if (IsSeparator(path.front())) {
        base = QStringLiteral("/");
        first = 1;
    } else {
        base = QStringLiteral(".");
    }
    for (int i = first; i < parts.size(); ++i) {
        // "." and ".." exist in every folder and are kept as they are, like empty components.
        if (parts[i].isEmpty())
            continue;
        components.append(parts[i]);
    }
    bool onDisk = true;
    QString result = base;
    for (const QString& component : components) {
        QString name = component;
        if (onDisk && component != u"." && component != u"..") {
            const QString found = FindEntry(result, component);
            if (found.isEmpty())
                onDisk = false;
            else
                name = found;
        }
        result = JoinPath(result, name);
    }
    if (!IsSeparator(path.front()) && result.startsWith(QStringLiteral("./")))
        result.remove(0, 2);
    if (IsSeparator(path.back()) && !result.endsWith(u'/'))
        result.append(u'/');
    return result;
}

QString ApplicationDirectory() {
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Without an application object (tools, tests) the kernel still knows the executable.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self.canonicalFilePath()).absolutePath();
}

namespace {

// The key in the user's settings that records the sample album's copy.
const QString kSetupSection = QStringLiteral("setup");
const QString kSampleAlbumKey = QStringLiteral("samplealbum");

bool IsRegularFile(const QString& path) {
    return QFileInfo(path).isFile();
}

void MakeFolder(const QString& path) {
    if (!QDir().mkpath(path))
        throw Error(QCoreApplication::translate("ProgramRoots", "无法创建文件夹 %1")
                        .arg(path)
                        .toStdString());
}

} // namespace

ProgramRoots DecideProgramRoots(const QString& executableDir, const QString& userDataDir) {
    const QString exeDir = QDir::cleanPath(executableDir);
    const ProgramRoots portable{exeDir, exeDir, false};
    if (IsRegularFile(PackagePath(exeDir)))
        return portable;
    const QFileInfo bin(exeDir);
    if (bin.fileName() != QStringLiteral("bin") || userDataDir.isEmpty())
        return portable;
    const QString data = QDir::cleanPath(bin.path() + QStringLiteral("/share/tavix"));
    if (!IsRegularFile(data + QStringLiteral("/dat/pic.dat")))
        return portable;
    return {data, QDir::cleanPath(userDataDir), true};
}

QString PackagePath(const QString& dataRoot) {
    return ResolveAppPath(dataRoot, QStringLiteral("\\dat\\pic.dat"));
}

QString UserDataDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void PrepareUserFolders(const ProgramRoots& roots) {
    if (!roots.installed)
        return;
    for (const QString& tail :
         {QStringLiteral("\\photo\\"), QStringLiteral("\\Vorsel\\"), QStringLiteral("\\sys\\")})
        MakeFolder(ResolveAppPath(roots.user, tail));
    const QString settings = ResolveAppPath(roots.user, QStringLiteral("\\sys\\config.ini"));
    if (!IniReadString(settings, kSetupSection, kSampleAlbumKey, QString()).isEmpty())
        return;
    const QDir samples(ResolveAppPath(roots.data, QStringLiteral("\\photo\\")));
    const QString album = ResolveAppPath(roots.user, QStringLiteral("\\photo\\"));
    for (const QFileInfo& sample : samples.entryInfoList(QDir::Files, QDir::Name)) {
        // The user's file of the same name (in any case) stays as it is.
        const QString target = ResolveAppPath(album, sample.fileName());
        if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
            continue;
        if (!QFile::copy(sample.filePath(), target))
            throw Error(QCoreApplication::translate("ProgramRoots", "无法复制示例相片到 %1")
                            .arg(target)
                            .toStdString());
        // The copy keeps the shipped file's read-only mode; the user's album must be writable.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    IniWriteString(settings, kSetupSection, kSampleAlbumKey, QStringLiteral("1"));
}

QStringList ContentRoots(const QString& userRoot, const QString& dataRoot) {
    QStringList roots{userRoot};
    if (!dataRoot.isEmpty() && QDir::cleanPath(dataRoot) != QDir::cleanPath(userRoot))
        roots.append(dataRoot);
    return roots;
}

QString ResolveInRoots(const QStringList& roots, const QString& tail) {
    for (const QString& root : roots) {
        const QString path = ResolveAppPath(root, tail);
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            return path;
    }
    return ResolveAppPath(roots.isEmpty() ? QString() : roots.first(), tail);
}

QString FaceModelPath() {
    const QString chosen = qEnvironmentVariable("TAVIX_FACE_MODEL");
    if (!chosen.isEmpty())
        return chosen;
    return QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
}

} // namespace tavix
