/*
 * Builds a Windows PE32 DLL whose one section holds resources, and converts between BMP files and
 * packed DIBs. Resources are gathered first through add, addDeferred and addCursorFile, which all
 * end in addResource, where names and duplicates are checked. layout() turns the gathered list
 * into a finished directory and a place for each resource's data, working from sizes alone.
 * writeModule() then streams headers, directory and data in that order and seeks back to fill in
 * the checksum, and buildModule() does the same into memory. Input that cannot be stored is
 * reported by throwing Error.
 */
#include "catalog/ResourceWriter.h"

#include "catalog/PeFormat.h"
#include "imaging/Error.h"

#include <QBuffer>
#include <algorithm>
#include <optional>
#include <vector>

namespace tavix {

namespace {

constexpr quint32 kFileAlignment = 0x200;
constexpr quint32 kSectionAlignment = 0x1000;
constexpr quint32 kPeOffset = 0x40;
// 96 bytes of fixed PE32 fields plus 16 data directories of 8 bytes each, 224 in all; the section
// header starts right after them.
constexpr quint32 kPe32OptionalHeaderSize = 96 + 16 * 8;

// The mask works only when alignment is a power of two. With 0x200, 0x201 becomes 0x400, while
// 0x400 stays as it is.
quint64 alignUp64(quint64 value, quint64 alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

// Overwrites two bytes in place, low byte first, so the buffer must already reach at + 2;
// appendU16 is the one that grows it.
void putU16(QByteArray& out, qsizetype at, quint16 v) {
    out[at] = char(v & 0xff);
    out[at + 1] = char(v >> 8);
}

void putU32(QByteArray& out, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xff);
}

void appendU16(QByteArray& out, quint16 v) {
    out.append(char(v & 0xff));
    out.append(char(v >> 8));
}

void appendU32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

// The result is zero unless ReadU16 stores a value, so callers that must tell a real zero from a
// short buffer check the size themselves.
quint16 u16At(const QByteArray& b, qint64 at) {
    quint16 v = 0;
    pe::ReadU16(b, at, v);
    return v;
}

quint32 u32At(const QByteArray& b, qint64 at) {
    quint32 v = 0;
    pe::ReadU32(b, at, v);
    return v;
}

// Windows compares resource names by their upper-case form, one UTF-16 unit at a time.
QString upperKey(const QString& name) {
    // Each unit maps to one unit, so the key keeps the length of the name, and surrogate halves
    // are not combined into one character.
    QString key = name;
    for (QChar& c : key)
        c = c.toUpper();
    return key;
}

// Named before numbered; names by their upper-case form, numbers ascending.
bool idLess(const ResourceId& a, const ResourceId& b) {
    // A strict ordering, as std::sort needs. Both the order of the directory entries and the test
    // for duplicates rest on it, so a change here changes both.
    if (a.isNumber != b.isNumber)
        return !a.isNumber;
    if (a.isNumber)
        return a.number < b.number;
    return upperKey(a.text) < upperKey(b.text);
}

bool idSame(const ResourceId& a, const ResourceId& b) {
    // Equal means that neither sorts before the other, so "Logo" and "LOGO" are one name, but the
    // number 5 and the text "5" are not.
    return !idLess(a, b) && !idLess(b, a);
}

QString describe(const ResourceId& id) {
    return id.isNumber ? QStringLiteral("#%1").arg(id.number) : id.text;
}

// Size of the info header plus the colour table (and bit masks) of a packed DIB.
std::optional<quint32> dibHeaderAndTable(const QByteArray& dib) {
    // The result is where the pixels of a packed DIB begin. It is not compared with dib.size(),
    // which is left to the callers.
    const quint32 headerSize = u32At(dib, 0);
    if (headerSize == 12) {
        if (dib.size() < 12)
            return std::nullopt;
        const quint16 bits = u16At(dib, 10);
        // The old 12-byte header has 3-byte colours and no count of them, so the table is always
        // full: 8 bits give 12 + 256 * 3 = 780.
        return 12 + (bits <= 8 ? (1u << bits) * 3 : 0);
    }
    if (headerSize < 40 || qint64(headerSize) > dib.size())
        return std::nullopt;
    const quint16 bits = u16At(dib, 14);
    const quint32 compression = u32At(dib, 16);
    quint64 used = u32At(dib, 32);
    // A zero colour count means a full table at 8 bits or fewer: a 40-byte header with 8 bits
    // gives 40 + 256 * 4 = 1064. At higher depths zero means no table.
    if (used == 0 && bits <= 8)
        used = 1u << bits;
    quint64 masks = 0;
    // Only the 40-byte header is followed by separate bit masks, three or four of 4 bytes each;
    // longer headers hold them inside, so counting them again would move the pixel offset.
    if (headerSize == 40 && compression == 3)
        masks = 12;
    else if (headerSize == 40 && compression == 6)
        masks = 16;
    // Summed in 64 bits, because a damaged colour count times 4 can exceed 32 bits and would
    // otherwise wrap to a small, plausible size.
    const quint64 total = headerSize + masks + used * 4;
    if (total > 0xffffffffu)
        return std::nullopt;
    return quint32(total);
}

// The cursor directory entry of one image of a .cur file: width, height (of the XOR and AND
// masks together), planes, bit count.
struct CursorImageInfo {
    quint16 width = 0;
    quint16 height = 0;
    quint16 planes = 0;
    quint16 bitCount = 0;
};

// Takes the values from the image itself, not from the .cur directory. The index serves only the
// error messages, where images are counted from 1.
CursorImageInfo cursorImageInfo(const QByteArray& image, int index) {
    const QString where = QStringLiteral("cursor image %1").arg(index + 1);
    static const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    CursorImageInfo info;
    if (image.startsWith(pngSignature)) {
        if (image.size() < 24)
            throw Error(QStringLiteral("%1: PNG header is truncated").arg(where).toStdString());
        const auto* p = reinterpret_cast<const unsigned char*>(image.constData());
        // PNG numbers are big-endian, unlike the rest of this format. The width is at byte 16,
        // after the 8-byte signature and the 8-byte head of the first chunk, and the height
        // follows it.
        const quint32 w = (quint32(p[16]) << 24) | (quint32(p[17]) << 16) | (p[18] << 8) | p[19];
        const quint32 h = (quint32(p[20]) << 24) | (quint32(p[21]) << 16) | (p[22] << 8) | p[23];
        if (w == 0 || h == 0 || w > 256 || h > 256)
            throw Error(QStringLiteral("%1: PNG size is not 1 to 256").arg(where).toStdString());
        info.width = quint16(w);
        // A PNG has no separate AND mask, but the directory's height counts both masks, so it is
        // doubled: a 32 by 32 image is listed as 32 by 64.
        info.height = quint16(h * 2);
        info.planes = 1;
        info.bitCount = 32;
        return info;
    }
    const quint32 headerSize = u32At(image, 0);
    if (image.size() < 40 || headerSize < 40 || qint64(headerSize) > image.size())
        throw Error(QStringLiteral("%1: not a bitmap (bad header)").arg(where).toStdString());
    const qint32 w = qint32(u32At(image, 4));
    const qint32 h = qint32(u32At(image, 8));
    const quint16 planes = u16At(image, 12);
    const quint16 bits = u16At(image, 14);
    // Read as signed, so a top-down bitmap, which has a negative height, is refused here. The
    // upper limit is what the 16-bit directory fields can hold.
    if (w <= 0 || w > 0xffff || h <= 0 || h > 0xffff)
        throw Error(QStringLiteral("%1: bad bitmap size").arg(where).toStdString());
    if (planes != 1 ||
        (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        throw Error(QStringLiteral("%1: bad bit depth").arg(where).toStdString());
    info.width = quint16(w);
    // Not doubled as for PNG: the height in a cursor's DIB header already covers both masks.
    info.height = quint16(h);
    info.planes = planes;
    info.bitCount = bits;
    return info;
}

} // namespace

void ResourceWriter::add(const ResourceId& type, const ResourceId& name, quint16 language,
                         const QByteArray& data) {
    if (quint64(data.size()) > 0x7fffffffu)
        throw Error(QStringLiteral("resource %1 is too large").arg(describe(name)).toStdString());
    addResource(Resource{type, name, language, quint32(data.size()), data, {}});
}

// Only the size is needed up front; load is not called until writeModule reaches the resource, and
// must then return exactly that many bytes. Whatever load refers to has to live until the writing
// is done.
void ResourceWriter::addDeferred(const ResourceId& type, const ResourceId& name, quint16 language,
                                 quint32 size, std::function<QByteArray()> load) {
    if (size > 0x7fffffffu)
        throw Error(QStringLiteral("resource %1 is too large").arg(describe(name)).toStdString());
    addResource(Resource{type, name, language, size, {}, std::move(load)});
}

void ResourceWriter::addResource(Resource resource) {
    for (const ResourceId* id : {&resource.type, &resource.name}) {
        // The directory stores a name's length in 16 bits ahead of its characters, which sets the
        // upper limit.
        if (!id->isNumber && (id->text.isEmpty() || id->text.size() > 0xffff))
            throw Error("a resource name must have 1 to 65535 characters");
    }
    // The same name may appear again under another type or language; only all three together must
    // be unique. Each add scans the whole list, so the cost grows with the square of the number of
    // resources.
    for (const Resource& r : resources_) {
        if (idSame(r.type, resource.type) && idSame(r.name, resource.name) &&
            r.language == resource.language)
            throw Error(QStringLiteral("two resources named %1 (names are compared without case)")
                            .arg(describe(resource.name))
                            .toStdString());
    }
    resources_.push_back(std::move(resource));
}

// Splits a .cur file into one RT_CURSOR resource per image and one group resource that lists them
// by id. All images are checked before the first add, so a bad image leaves the writer as it was.
void ResourceWriter::addCursorFile(const QString& groupName, const QByteArray& file,
                                   quint16 language) {
    if (file.size() < 6 || u16At(file, 0) != 0 || u16At(file, 2) != 2)
        throw Error("not a cursor file (bad header)");
    const quint16 count = u16At(file, 4);
    if (count == 0)
        throw Error("cursor file holds no image");
    if (6 + qint64(count) * 16 > file.size())
        throw Error("cursor file is truncated in its directory");
    // Also keeps the id after the last one within 16 bits, since nextCursorId_ is advanced by
    // count at the end.
    if (quint32(nextCursorId_) + count > 0xffff)
        throw Error("too many cursor images");

    QByteArray group;
    appendU16(group, 0);
    appendU16(group, 2);
    appendU16(group, count);
    std::vector<std::pair<quint16, QByteArray>> cursors;
    for (int i = 0; i < count; ++i) {
        const qint64 entry = 6 + qint64(i) * 16;
        const quint16 hotX = u16At(file, entry + 4);
        const quint16 hotY = u16At(file, entry + 6);
        const quint32 size = u32At(file, entry + 8);
        const quint32 offset = u32At(file, entry + 12);
        // The sum is made in 64 bits so that a large offset plus size cannot wrap round and pass
        // as lying inside the file.
        if (quint64(offset) + size > quint64(file.size()) || size == 0)
            throw Error(
                QStringLiteral("cursor image %1 lies outside the file").arg(i + 1).toStdString());
        const QByteArray image = file.mid(offset, size);
        const CursorImageInfo info = cursorImageInfo(image, i);
        QByteArray cursor;
        // An RT_CURSOR resource begins with its hotspot, which a .cur file keeps in the directory
        // entry instead.
        appendU16(cursor, hotX);
        appendU16(cursor, hotY);
        cursor.append(image);
        const quint16 id = quint16(nextCursorId_ + i);
        appendU16(group, info.width);
        appendU16(group, info.height);
        appendU16(group, info.planes);
        appendU16(group, info.bitCount);
        // The size counts the 4 hotspot bytes too: an image of 1000 bytes is listed as 1004.
        appendU32(group, quint32(cursor.size()));
        appendU16(group, id);
        cursors.emplace_back(id, cursor);
    }
    // The group goes first, so a group name already in use throws before any image has been added.
    add(ResourceId::fromNumber(quint16(pe::kRtGroupCursor)), ResourceId::fromText(groupName),
        language, group);
    for (const auto& [id, data] : cursors)
        add(ResourceId::fromNumber(quint16(pe::kRtCursor)), ResourceId::fromNumber(id), language,
            data);
    nextCursorId_ = quint16(nextCursorId_ + count);
}

// The module's layout: the resource directory with every field filled in, and where each
// resource's data goes in the section.
struct ResourceWriter::Layout {
    QByteArray directory;                                  // from the section's start
    // The pointers refer to entries of resources_, so a Layout is valid only while that list is
    // unchanged. The offsets ascend, which writeModule relies on when it fills the gaps.
    std::vector<std::pair<quint64, const Resource*>> data; // section offset, resource
    // Where the last data ends, without padding; rawSize is this rounded up to the file alignment.
    quint64 sectionSize = 0;
    quint64 rawSize = 0; // the section's bytes in the file
    quint64 imageSize = 0;
    quint64 fileSize = 0;
};

// Works in two passes: the first fixes the offset of every directory, the second writes the
// entries that point to them. No loader is called, so the size of a module can be known without
// its data.
ResourceWriter::Layout ResourceWriter::layout() const {
    // The tree, sorted the way Windows searches it.
    struct Lang {
        quint16 language;
        const Resource* resource;
    };
    struct Name {
        ResourceId id;
        std::vector<Lang> langs;
    };
    struct Type {
        ResourceId id;
        std::vector<Name> names;
    };
    std::vector<Type> types;
    for (const Resource& r : resources_) {
        auto t = std::find_if(types.begin(), types.end(),
                              [&](const Type& x) { return idSame(x.id, r.type); });
        // insert may move the vector's storage, so the iterator is taken anew. The first spelling
        // met is the one written when later ones differ only in case.
        if (t == types.end())
            t = types.insert(types.end(), Type{r.type, {}});
        auto n = std::find_if(t->names.begin(), t->names.end(),
                              [&](const Name& x) { return idSame(x.id, r.name); });
        if (n == t->names.end())
            n = t->names.insert(t->names.end(), Name{r.name, {}});
        n->langs.push_back(Lang{r.language, &r});
    }
    std::sort(types.begin(), types.end(),
              [](const Type& a, const Type& b) { return idLess(a.id, b.id); });
    for (Type& t : types) {
        std::sort(t.names.begin(), t.names.end(),
                  [](const Name& a, const Name& b) { return idLess(a.id, b.id); });
        for (Name& n : t.names)
            std::sort(n.langs.begin(), n.langs.end(),
                      [](const Lang& a, const Lang& b) { return a.language < b.language; });
    }

    // Layout: root, type directories, language directories, data entries, name strings, data.
    auto dirSize = [](size_t entries) {
        return quint32(pe::kResDirSize + entries * pe::kResDirEntrySize);
    };
    // Offsets count from the section's start. With 16-byte directories and 8-byte entries, a
    // single resource puts the root at 0, its type directory at 24, its language directory at 48,
    // its data entry at 72 and the strings at 88.
    quint32 offset = dirSize(types.size());
    std::vector<quint32> typeDirAt;
    std::vector<std::vector<quint32>> langDirAt(types.size());
    for (const Type& t : types) {
        typeDirAt.push_back(offset);
        offset += dirSize(t.names.size());
    }
    for (size_t ti = 0; ti < types.size(); ++ti) {
        for (const Name& n : types[ti].names) {
            langDirAt[ti].push_back(offset);
            offset += dirSize(n.langs.size());
        }
    }
    const quint32 dataEntriesAt = offset;
    offset += quint32(resources_.size() * pe::kResDataEntrySize);

    QByteArray strings;
    const quint32 stringsAt = offset;
    // Appends the text as a side effect and returns its place, so it must be called once for each
    // entry written. The strings are a 16-bit length and UTF-16 units, with no terminator.
    auto stringOffset = [&](const QString& text) {
        const quint32 at = stringsAt + quint32(strings.size());
        appendU16(strings, quint16(text.size()));
        for (QChar c : text)
            appendU16(strings, c.unicode());
        return at;
    };
    auto nameField = [&](const ResourceId& id) {
        // The high bit tells a string offset from a plain number. In the second field of an entry
        // the same bit marks a subdirectory rather than a data entry.
        return id.isNumber ? quint32(id.number) : (stringOffset(id.text) | pe::kResHighBit);
    };

    Layout layout;
    QByteArray& out = layout.directory;
    // Ends exactly at stringsAt, so the strings appended later land where their offsets already
    // point. The fields not written below stay zero.
    out = QByteArray(qsizetype(dataEntriesAt + resources_.size() * pe::kResDataEntrySize), '\0');
    auto writeDir = [&](quint32 at, size_t named, size_t numbered) {
        // Named and numbered entries are counted separately, which is only meaningful because
        // idLess puts all named ones first.
        putU16(out, at + 12, quint16(named));
        putU16(out, at + 14, quint16(numbered));
    };
    auto countNamed = [](const auto& list) {
        return size_t(
            std::count_if(list.begin(), list.end(), [](const auto& x) { return !x.id.isNumber; }));
    };

    std::vector<std::pair<quint32, const Resource*>> leaves; // data entry offset, resource
    quint32 nextDataEntry = dataEntriesAt;
    const size_t namedTypes = countNamed(types);
    writeDir(0, namedTypes, types.size() - namedTypes);
    for (size_t ti = 0; ti < types.size(); ++ti) {
        const Type& t = types[ti];
        const quint32 rootEntry = quint32(pe::kResDirSize + ti * pe::kResDirEntrySize);
        putU32(out, rootEntry, nameField(t.id));
        putU32(out, rootEntry + 4, typeDirAt[ti] | pe::kResHighBit);
        const size_t namedNames = countNamed(t.names);
        writeDir(typeDirAt[ti], namedNames, t.names.size() - namedNames);
        for (size_t ni = 0; ni < t.names.size(); ++ni) {
            const Name& n = t.names[ni];
            const quint32 typeEntry =
                quint32(typeDirAt[ti] + pe::kResDirSize + ni * pe::kResDirEntrySize);
            putU32(out, typeEntry, nameField(n.id));
            putU32(out, typeEntry + 4, langDirAt[ti][ni] | pe::kResHighBit);
            writeDir(langDirAt[ti][ni], 0, n.langs.size());
            for (size_t li = 0; li < n.langs.size(); ++li) {
                const quint32 langEntry =
                    quint32(langDirAt[ti][ni] + pe::kResDirSize + li * pe::kResDirEntrySize);
                putU32(out, langEntry, n.langs[li].language);
                // No high bit here: a language entry leads to a data entry, the end of the tree.
                putU32(out, langEntry + 4, nextDataEntry);
                leaves.emplace_back(nextDataEntry, n.langs[li].resource);
                nextDataEntry += quint32(pe::kResDataEntrySize);
            }
        }
    }
    out.append(strings);
    // The data follows, each resource at an 8-byte boundary; the entries get their places now,
    // before any data is made.
    quint64 end = quint64(out.size());
    for (const auto& [entryAt, resource] : leaves) {
        const quint64 at = alignUp64(end, 8);
        // A data entry holds an address relative to the image, not to the section as the offsets
        // in the directories are, hence the added kSectionRva. An oversized sum may be cut to 32
        // bits here, but the check below then throws before the layout is used.
        putU32(out, entryAt, quint32(kSectionRva + at));
        putU32(out, entryAt + 4, resource->size);
        layout.data.emplace_back(at, resource);
        end = at + resource->size;
    }
    layout.sectionSize = end;
    layout.rawSize = alignUp64(end, kFileAlignment);
    layout.imageSize = alignUp64(kSectionRva + end, kSectionAlignment);
    layout.fileSize = kSectionFileOffset + layout.rawSize;
    // Every address of the image, and the file's size, must fit in 32 bits.
    if (layout.imageSize > 0xffffffffu || layout.fileSize > 0xffffffffu)
        throw Error(QStringLiteral("the package would be %1 bytes, too large: the format's 32-bit "
                                   "addresses allow less than 4 GiB (%2 bytes)")
                        .arg(layout.fileSize)
                        .arg(quint64(1) << 32)
                        .toStdString());
    return layout;
}

// Performs the whole layout on each call, and throws as writeModule would when the package is too
// large.
quint64 ResourceWriter::moduleSize() const {
    return layout().fileSize;
}

namespace {

// The image checksum: the file's 16-bit little-endian words added with the carries folded back
// in, plus the file's length. Fed in the order written; the sum does not depend on the order.
class ImageChecksum {
public:
    // Words may straddle two calls, so a lone low byte is kept in low_ until its partner comes.
    // The pieces can therefore have any length, even or odd.
    void add(const QByteArray& bytes) {
        for (const char c : bytes) {
            if (odd_)
                sum_ += quint64(low_) | (quint64(quint8(c)) << 8);
            else
                low_ = quint8(c);
            odd_ = !odd_;
        }
    }
    quint32 value(quint64 fileSize) const {
        quint64 sum = sum_ + (odd_ ? low_ : 0);
        // Repeats because one fold can carry again: 0x1ffff becomes 0x10000 and then 1.
        while (sum >> 16)
            sum = (sum & 0xffff) + (sum >> 16);
        return quint32(sum + fileSize);
    }

private:
    quint64 sum_ = 0;
    bool odd_ = false;
    quint8 low_ = 0;
};

} // namespace

// The device must be open for writing and able to seek. If this throws part way, what has been
// written so far stays on the device.
void ResourceWriter::writeModule(QIODevice& device) const {
    // Done before the first write, so a package that is too large throws with the device
    // untouched.
    const Layout l = layout();
    QByteArray out(qsizetype(kSectionFileOffset), '\0');
    // DOS header: only the signature and the offset of the PE header matter.
    putU16(out, 0, pe::kDosMagic);
    putU32(out, pe::kDosLfanewOffset, kPeOffset);
    putU32(out, kPeOffset, pe::kPeSignature);
    const quint32 coff = kPeOffset + 4;
    putU16(out, coff + 0, 0x14c); // i386
    putU16(out, coff + 2, 1);     // one section
    putU16(out, coff + 16, kPe32OptionalHeaderSize);
    // Executable image, 32-bit machine, DLL.
    putU16(out, coff + 18, 0x0002 | 0x0100 | 0x2000);

    const quint32 opt = coff + quint32(pe::kCoffHeaderSize);
    putU16(out, opt + 0, pe::kPe32Magic);
    putU32(out, opt + 8, quint32(l.rawSize)); // size of initialized data
    putU32(out, opt + 16, 0);                 // no entry point
    putU32(out, opt + 20, kSectionRva);       // base of code
    putU32(out, opt + 24, kSectionRva);       // base of data
    putU32(out, opt + 28, 0x10000000);        // image base
    putU32(out, opt + 32, kSectionAlignment);
    putU32(out, opt + 36, kFileAlignment);
    putU16(out, opt + 40, 4); // operating system version 4.0
    putU16(out, opt + 48, 4); // subsystem version 4.0
    putU32(out, opt + 56, quint32(l.imageSize));
    putU32(out, opt + 60, kSectionFileOffset);       // size of headers
    putU16(out, opt + 68, 2);                        // Windows GUI subsystem
    putU16(out, opt + 70, 0x0040 | 0x0100 | 0x0400); // relocatable, NX compatible, no SEH
    putU32(out, opt + 72, 0x100000);                 // stack reserve
    putU32(out, opt + 76, 0x1000);                   // stack commit
    putU32(out, opt + 80, 0x100000);                 // heap reserve
    putU32(out, opt + 84, 0x1000);                   // heap commit
    putU32(out, opt + quint32(pe::kPe32RvaCountOffset), 16);
    const quint32 resourceDir =
        opt + quint32(pe::kPe32DataDirectoriesOffset) + pe::kResourceDirectoryIndex * 8;
    putU32(out, resourceDir, kSectionRva);
    putU32(out, resourceDir + 4, quint32(l.sectionSize));

    const quint32 sectionHeader = opt + kPe32OptionalHeaderSize;
    // Replaces six bytes with six, so the header block keeps its length; the last two bytes of the
    // 8-byte name field are zero already.
    out.replace(sectionHeader, 6, QByteArray(".rsrc\0", 6));
    putU32(out, sectionHeader + 8, quint32(l.sectionSize)); // virtual size
    putU32(out, sectionHeader + 12, kSectionRva);
    putU32(out, sectionHeader + 16, quint32(l.rawSize));
    putU32(out, sectionHeader + 20, kSectionFileOffset);
    putU32(out, sectionHeader + 36, 0x40000040); // initialized data, readable

    ImageChecksum checksum;
    quint64 written = 0;
    // All output up to the checksum field goes through here, so that the sum and the count match
    // the bytes on the device. A short write counts as a failure.
    auto write = [&](const QByteArray& bytes) {
        if (device.write(bytes) != bytes.size())
            throw Error(QStringLiteral("cannot write: %1").arg(device.errorString()).toStdString());
        checksum.add(bytes);
        written += quint64(bytes.size());
    };
    // The module may begin anywhere in the device; the later seeks are relative to this position.
    const qint64 start = device.pos();
    write(out);
    write(l.directory);
    for (const auto& [at, resource] : l.data) {
        // Fills up to the 8-byte boundary chosen by layout(): a 3-byte resource at 88 ends at 91,
        // so 5 zeros precede the next one at 96.
        write(QByteArray(qsizetype(kSectionFileOffset + at - written), '\0'));
        if (!resource->load) {
            write(resource->data);
            continue;
        }
        // Loaded one at a time and released after writing, so deferred data is not all held here
        // at once.
        const QByteArray data = resource->load();
        // The directory with this size and all later offsets is already written, so data of
        // another length would shift everything after it.
        if (quint64(data.size()) != resource->size)
            throw Error(QStringLiteral("resource %1 changed while it was written")
                            .arg(describe(resource->name))
                            .toStdString());
        write(data);
    }
    write(QByteArray(qsizetype(l.fileSize - written), '\0'));

    // The checksum field was written as zero, so it added nothing to the sum.
    QByteArray field(4, '\0');
    putU32(field, 0, checksum.value(l.fileSize));
    const qint64 checksumAt = start + opt + 64;
    // Patches the field in place, then returns to the module's end so that the caller can go on
    // writing after it.
    if (!device.seek(checksumAt) || device.write(field) != field.size() ||
        !device.seek(start + qint64(l.fileSize)))
        throw Error(QStringLiteral("cannot write: %1").arg(device.errorString()).toStdString());
}

QByteArray ResourceWriter::buildModule() const {
    QByteArray module;
    // The buffer writes straight into module, which is declared first so that it outlives the
    // buffer.
    QBuffer buffer(&module);
    buffer.open(QIODevice::WriteOnly);
    writeModule(buffer);
    return module;
}

// Drops the 14-byte file header; what is left is the form an RT_BITMAP resource holds.
QByteArray PackedDibFromBmpFile(const QByteArray& file) {
    if (file.size() < 14 + 12 || !file.startsWith("BM"))
        throw Error("not a BMP file (no BM signature)");
    const QByteArray dib = file.mid(14);
    const auto headerAndTable = dibHeaderAndTable(dib);
    if (!headerAndTable)
        throw Error("BMP header is damaged or truncated");
    const quint32 pixelsAt = u32At(file, 10);
    // The lower limit is the end of the info header, not of the colour table, so a file whose
    // pixels start before the computed table end is accepted and passed on unchanged.
    if (pixelsAt < 14 + u32At(dib, 0) || pixelsAt > quint64(file.size()))
        throw Error("BMP pixel offset lies outside the file");
    // A packed DIB has its pixels right after the colour table; close any gap the file leaves.
    if (quint64(pixelsAt) > 14 + quint64(*headerAndTable) &&
        quint64(*headerAndTable) <= quint64(dib.size()))
        return dib.left(*headerAndTable) + file.mid(pixelsAt);
    return dib;
}

QByteArray BmpFileFromPackedDib(const QByteArray& dib) {
    const auto headerAndTable = dibHeaderAndTable(dib);
    // The table must lie wholly within the data, or the pixel offset written below would point
    // past the end; the file size field limits the total to 32 bits.
    if (!headerAndTable || *headerAndTable > quint64(dib.size()) ||
        quint64(dib.size()) + 14 > 0xffffffffu)
        throw Error("the bitmap's header is damaged or truncated");
    QByteArray file("BM");
    appendU32(file, quint32(14 + dib.size()));
    appendU32(file, 0);
    // The pixel offset has to be worked out, as a packed DIB does not store it: a 24-bit bitmap
    // with a 40-byte header and no colour table gives 54.
    appendU32(file, 14 + *headerAndTable);
    return file + dib;
}

} // namespace tavix
