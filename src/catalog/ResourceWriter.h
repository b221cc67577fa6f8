#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>

namespace tavix {

// A resource type or name: a number or a string.
struct ResourceId {
    bool isNumber = false;
    quint16 number = 0;
    QString text;

    static ResourceId fromNumber(quint16 id) { return ResourceId{true, id, {}}; }
    static ResourceId fromText(const QString& name) { return ResourceId{false, 0, name}; }
};

// Builds a resource-only Windows module: a PE32 DLL without code whose single .rsrc section holds
// the resources, with the directory laid out as Windows expects (per level, named entries sorted
// without case first, then numbered entries in ascending order). Methods throw tavix::Error with
// a message naming what is wrong.
class ResourceWriter {
public:
    // Where the built module keeps its resource section (file offset and RVA).
    static constexpr quint32 kSectionFileOffset = 0x200;
    static constexpr quint32 kSectionRva = 0x1000;

    // Refuses a second resource of the same type, name (without case) and language.
    void add(const ResourceId& type, const ResourceId& name, quint16 language,
             const QByteArray& data);
    // A resource of `size` bytes that `load` makes only while the module is written, so that a
    // module of many large resources never holds more than one of them. `load` must give exactly
    // `size` bytes; it may throw tavix::Error.
    void addDeferred(const ResourceId& type, const ResourceId& name, quint16 language, quint32 size,
                     std::function<QByteArray()> load);
    // A .cur file as a cursor group: every image becomes an RT_CURSOR resource (hotspot first)
    // and the group directory an RT_GROUP_CURSOR resource named groupName.
    void addCursorFile(const QString& groupName, const QByteArray& curFile, quint16 language = 0);

    // The size of the module file. Throws when it would not fit the format: its addresses are
    // 32-bit, so the module must stay under 4 GiB.
    quint64 moduleSize() const;
    // Writes the module to `out` (open for writing and seekable), resource by resource. The size
    // is checked first: nothing is written when the module would be too large.
    void writeModule(QIODevice& out) const;
    // The whole module file in memory.
    QByteArray buildModule() const;

private:
    struct Resource {
        ResourceId type;
        ResourceId name;
        quint16 language = 0;
        quint32 size = 0;
        QByteArray data;
        std::function<QByteArray()> load; // when set, makes the data
    };
    struct Layout;
    Layout layout() const;
    void addResource(Resource resource);

    QList<Resource> resources_;
    quint16 nextCursorId_ = 1;
};

// The packed DIB of an RT_BITMAP resource from a .bmp file: the file without its 14-byte file
// header (pixels moved up to the colour table when the file leaves a gap). Throws tavix::Error
// when the file is not a BMP.
QByteArray PackedDibFromBmpFile(const QByteArray& file);

// The .bmp file of a packed DIB: the 14-byte file header in front, pointing at the pixels after
// the colour table. PackedDibFromBmpFile gives the DIB back unchanged. Throws tavix::Error when
// the DIB's header is damaged.
QByteArray BmpFileFromPackedDib(const QByteArray& dib);

} // namespace tavix
