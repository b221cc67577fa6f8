#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace tavix {

// One resource of a module, as listed by `tavix-pack list`.
struct ResourceEntry {
    QString type; // "BITMAP", "GROUP_CURSOR", … for numeric types, the name for named types
    QString name; // the name, or "#<id>" for numeric ids
    unsigned language = 0;
    quint32 size = 0;
};

// The largest module file: its offsets are 32-bit, so it must be smaller than 4 GiB.
inline constexpr qint64 kMaxModuleFileSize = (qint64(1) << 32) - 1;

// A Windows resource module (PE32 or PE32+, the .rsrc section), read-only. Every offset, size
// and count is checked; a damaged module behaves as a module without the resource asked for.
// Names are matched without case, as Windows does; the first language of a name is used.
//
// An opened file is not read whole: its headers and resource directory are read and indexed at
// open, and each resource is read from the file (held open) when it is asked for, checked
// against the size the file had when opened. A file that shrinks or is replaced meanwhile only
// makes the resources it no longer holds missing.
class ResourceModule {
public:
    // nullptr when the file is missing, unreadable, 4 GiB or larger, not a resource module, or
    // damaged so that indexing it runs out of memory; the reason in `problem` when given.
    static std::shared_ptr<const ResourceModule> open(const QString& path,
                                                      QString* problem = nullptr);
    static std::shared_ptr<const ResourceModule> fromBytes(QByteArray bytes);

    // Whether the file holds bitmap data of that name, from the directory and the file's size:
    // nothing of it is read, so a picture that cannot be decoded counts as present.
    bool hasBitmap(const QString& name) const;
    // The decoded bitmap; nullopt when missing or undecodable.
    std::optional<QImage> bitmap(const QString& name) const;
    // The raw packed DIB of an RT_BITMAP resource.
    std::optional<QByteArray> bitmapData(const QString& name) const;
    bool hasCursorGroup(const QString& name) const;
    // A resource of a named custom type, e.g. customResource("TXT", "goodsinfo").
    std::optional<QByteArray> customResource(const QString& type, const QString& name) const;

    QList<ResourceEntry> entries() const;

    ~ResourceModule();
    struct Impl;

private:
    explicit ResourceModule(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The form under which resource names equal without case are one: each code point case-folded
// on its own, as QString::compare with Qt::CaseInsensitive compares them.
QString FoldedResourceName(const QString& name);

// The package cache: every request for the same path yields the same open module for the whole
// run; a path that could not be opened is not tried again until its file changes (or appears).
std::shared_ptr<const ResourceModule> OpenPackage(const QString& path);
// Forgets every package opened so far, so that the next request opens its file afresh (for
// benchmarks that measure the opening, and tests).
void ForgetOpenedPackagesForTests();
// The bytes of resources (not headers or directories) read so far in this process, so that a
// test can see what a lookup reads.
quint64 ResourceBytesReadForTests();

} // namespace tavix
