#include "CatalogExtract.h"

#include "CatalogPictures.h"
#include "PackCommon.h"
#include "catalog/GoodsInfo.h"
#include "catalog/PeFormat.h"
#include "catalog/ResourceModule.h"
#include "catalog/ResourceWriter.h"
#include "imaging/Error.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>

namespace tavix::pack {

namespace {

quint16 u16At(const QByteArray& b, qint64 at) {
    quint16 v = 0;
    pe::ReadU16(b, at, v);
    return v;
}

void appendU16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void appendU32(QByteArray& out, quint32 v) {
    appendU16(out, quint16(v & 0xffff));
    appendU16(out, quint16(v >> 16));
}

// The .cur file of a cursor group: its directory and, for each entry, the RT_CURSOR resource
// (hot spot, then the image) it points at. Each image is used once, so the file is never larger
// than the package (`packageSize` bytes) it comes from.
QByteArray cursorFile(const ResourceModule& module, const QString& group, qint64 packageSize) {
    const auto directory =
        module.customResource(QStringLiteral("#%1").arg(pe::kRtGroupCursor), group);
    if (!directory || directory->size() < 6 || u16At(*directory, 2) != 2)
        throw Error("the cursor group is damaged");
    const quint16 count = u16At(*directory, 4);
    if (count == 0 || 6 + qint64(count) * 14 > directory->size())
        throw Error("the cursor group is damaged");
    QByteArray head;
    appendU16(head, 0);
    appendU16(head, 2);
    appendU16(head, count);
    QByteArray images;
    QSet<quint16> used;
    const quint32 firstImage = 6 + quint32(count) * 16;
    for (int i = 0; i < count; ++i) {
        const qint64 entry = 6 + qint64(i) * 14;
        const quint16 width = u16At(*directory, entry);
        const quint16 height = u16At(*directory, entry + 2); // both masks
        const quint16 id = u16At(*directory, entry + 12);
        if (used.contains(id))
            throw Error(QStringLiteral("cursor image #%1 is used twice: the group is damaged")
                            .arg(id)
                            .toStdString());
        used.insert(id);
        const auto cursor = module.customResource(QStringLiteral("#%1").arg(pe::kRtCursor),
                                                  QStringLiteral("#%1").arg(id));
        if (!cursor || cursor->size() <= 4)
            throw Error(QStringLiteral("cursor image #%1 is missing").arg(id).toStdString());
        const QByteArray image = cursor->mid(4);
        if (qint64(firstImage) + images.size() + image.size() > packageSize)
            throw Error("the cursor file would be larger than the package: the group is damaged");
        head.append(char(width >= 256 ? 0 : width));
        head.append(char(height / 2 >= 256 ? 0 : height / 2));
        head.append(char(0)); // colour count
        head.append(char(0));
        appendU16(head, u16At(*cursor, 0)); // hot spot
        appendU16(head, u16At(*cursor, 2));
        appendU32(head, quint32(image.size()));
        appendU32(head, firstImage + quint32(images.size()));
        images.append(image);
    }
    return head + images;
}

QByteArray pngFile(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Straight alpha, as PNG stores it.
    if (!picture.convertToFormat(QImage::Format_ARGB32).save(&buffer, "png"))
        throw Error("cannot be written as a PNG picture");
    return bytes;
}

// The picture of a bitmap with transparency; nothing for a keyed one, or for one that does not
// decode, which is written out as it is, as before.
std::optional<QImage> transparentOrNothing(const QByteArray& dib) {
    try {
        return TransparentPicture(dib);
    } catch (const Error&) {
        return std::nullopt;
    }
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        fail(QStringLiteral("%1: cannot write: %2").arg(path, file.errorString()));
}

// Why a resource name is no plain file name on every system the catalog may travel to, or is
// one build refuses; empty when it is fine.
QString fileNameProblem(const QString& name) {
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    if (name.isEmpty() || name.startsWith(u'.') || name.endsWith(u'.') || name.endsWith(u' ') ||
        std::any_of(name.begin(), name.end(),
                    [](QChar c) { return c.unicode() < 0x20 || forbidden.contains(c); }))
        return QStringLiteral("its name is no file name");
    return ResourceNameProblem(name);
}

void leftOut(const QString& file, const ResourceEntry& entry, const QString& why) {
    const QString line =
        QStringLiteral("tavix-pack: %1: left out %2 %3: %4\n")
            .arg(Printable(file), Printable(entry.type),
                 Printable(entry.name.size() > 80 ? entry.name.left(80) + QStringLiteral("…")
                                                  : entry.name),
                 Printable(why));
    std::fputs(line.toUtf8().constData(), stderr);
}

} // namespace

void ExtractPackage(const QString& file, const QString& folderArgument) {
    // "out/" is the folder "out": its name, not an empty one, is what the temporary copy and the
    // rename need.
    const QString folderPath = QDir::cleanPath(folderArgument);
    QString problem;
    const auto module = ResourceModule::open(file, &problem);
    if (!module)
        fail(QStringLiteral("%1: %2").arg(file, problem));
    const QFileInfo target(folderPath);
    if (target.exists() &&
        (!target.isDir() ||
         !QDir(folderPath).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)))
        fail(QStringLiteral("%1: already exists; extract writes a new folder").arg(folderPath));
    const QString parent = target.absolutePath();
    if (!QFileInfo(parent).isDir())
        fail(QStringLiteral("%1: no such folder").arg(parent));

    // Written under a temporary name beside the target, renamed into place when complete.
    QTemporaryDir temporary(
        QDir(parent).filePath(QStringLiteral(".%1-XXXXXX").arg(target.fileName())));
    if (!temporary.isValid())
        fail(QStringLiteral("%1: cannot write: %2").arg(parent, temporary.errorString()));
    const QDir out(temporary.path());
    const qint64 packageSize = QFileInfo(file).size();

    // Names the program would take for one: the first is written, the others left out.
    ResourceNames bitmaps;
    ResourceNames cursors;
    // Why the entry cannot be written under its name; empty when it can (and it is taken).
    const auto nameProblem = [](ResourceNames& names, const QString& name) {
        if (QString problem = fileNameProblem(name); !problem.isEmpty())
            return problem;
        if (const QString other = names.clash(name); !other.isEmpty())
            return QStringLiteral("the program takes it for %1, written already")
                .arg(other.size() > 80 ? other.left(80) + QStringLiteral("…") : other);
        names.insert(name);
        return QString();
    };
    // An entry that repeats an earlier one's type and name (a damaged directory) is the same
    // resource to the program: written, or left out, once.
    QSet<QPair<QString, QString>> listed;
    for (const ResourceEntry& entry : module->entries()) {
        if (entry.language == 0 && (entry.type == u"BITMAP" || entry.type == u"GROUP_CURSOR")) {
            if (listed.contains({entry.type, entry.name}))
                continue;
            listed.insert({entry.type, entry.name});
        }
        try {
            if (entry.language != 0) {
                leftOut(file, entry, QStringLiteral("build makes language 0 only"));
            } else if (entry.type == u"BITMAP") {
                if (const QString why = nameProblem(bitmaps, entry.name); !why.isEmpty()) {
                    leftOut(file, entry, why);
                    continue;
                }
                const auto dib = module->bitmapData(entry.name);
                if (!dib)
                    throw Error("cannot be read");
                // A bitmap with transparency goes back to the PNG it was built from; build
                // turns it into the same bitmap again.
                if (const std::optional<QImage> picture = transparentOrNothing(*dib))
                    writeFile(out.filePath(entry.name + QStringLiteral(".png")), pngFile(*picture));
                else
                    writeFile(out.filePath(entry.name + QStringLiteral(".bmp")),
                              BmpFileFromPackedDib(*dib));
            } else if (entry.type == u"GROUP_CURSOR") {
                if (const QString why = nameProblem(cursors, entry.name); !why.isEmpty()) {
                    leftOut(file, entry, why);
                    continue;
                }
                writeFile(out.filePath(entry.name + QStringLiteral(".cur")),
                          cursorFile(*module, entry.name, packageSize));
            } else if (entry.type == u"CURSOR") {
                continue; // written with its group
            } else if (entry.type == u"TXT" &&
                       entry.name.compare(u"goodsinfo", Qt::CaseInsensitive) == 0) {
                const QByteArray gbk = module->customResource(QStringLiteral("TXT"), entry.name)
                                           .value_or(QByteArray());
                const QString text = DecodeGbk(gbk);
                // build writes the UTF-8 file back as these very bytes, or the text is not GBK.
                if (EncodeGbk(text) != gbk)
                    throw Error("the descriptions are not valid GBK text");
                writeFile(out.filePath(QStringLiteral("goodsinfo.txt")), text.toUtf8());
            } else if (entry.type == u"TXT" &&
                       entry.name.compare(u"fitinfo", Qt::CaseInsensitive) == 0) {
                writeFile(out.filePath(QStringLiteral("fit.txt")),
                          module->customResource(QStringLiteral("TXT"), entry.name)
                              .value_or(QByteArray()));
            } else {
                leftOut(file, entry, QStringLiteral("build makes no such resource"));
            }
        } catch (const Error& e) {
            fail(QStringLiteral("%1: %2 %3: %4")
                     .arg(file, entry.type, entry.name, QString::fromStdString(e.what())));
        } catch (const std::bad_alloc&) {
            fail(QStringLiteral("%1: %2 %3: out of memory: the package is damaged")
                     .arg(file, entry.type, entry.name));
        }
    }
    if (target.exists() && !QDir().rmdir(folderPath))
        fail(QStringLiteral("%1: cannot replace the empty folder").arg(folderPath));
    if (!QDir().rename(temporary.path(), folderPath))
        fail(QStringLiteral("%1: cannot write (renaming %2 failed)")
                 .arg(folderPath, temporary.path()));
    temporary.setAutoRemove(false);
}

} // namespace tavix::pack
