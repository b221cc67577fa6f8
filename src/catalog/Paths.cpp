#include "catalog/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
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

QString FaceModelPath() {
    const QString chosen = qEnvironmentVariable("TAVIX_FACE_MODEL");
    if (!chosen.isEmpty())
        return chosen;
    return QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat");
}

} // namespace tavix
