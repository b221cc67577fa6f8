#include "catalog/ResourceModule.h"

#include "catalog/PeFormat.h"
#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tavix {

namespace {

// No resource of a package comes near this; a damaged size must not allocate more.
constexpr quint64 kMaxResourceBytes = quint64(1) << 30;

// The bytes of resources read so far, for tests of what a lookup reads.
std::atomic<quint64> g_resourceBytesRead{0};

struct Section {
    quint32 virtualAddress = 0;
    quint32 rawSize = 0;
    quint32 rawOffset = 0;
};

// A resource key as FindResource takes it: a number, or a name (where "#123" means number 123).
struct Key {
    bool isId = false;
    quint32 id = 0;
    QString name;
};

Key keyFromString(const QString& text) {
    Key key;
    if (text.size() > 1 && text.front() == u'#') {
        bool ok = false;
        const uint value = QStringView(text).mid(1).toUInt(&ok, 10);
        if (ok && value <= 0xffff) {
            key.isId = true;
            key.id = value;
            return key;
        }
    }
    key.name = text;
    return key;
}

Key keyFromId(quint32 id) {
    Key key;
    key.isId = true;
    key.id = id;
    return key;
}

} // namespace

QString FoldedResourceName(const QString& name) {
    // Package names are ASCII: folded in one pass, without decoding code points.
    if (std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString folded = name;
        for (QChar& c : folded) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        return folded;
    }
    QString folded;
    folded.reserve(name.size());
    for (const char32_t c : name.toUcs4()) {
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            folded.append(QChar(QChar::highSurrogate(f)));
            folded.append(QChar(QChar::lowSurrogate(f)));
        } else {
            folded.append(QChar(char16_t(f)));
        }
    }
    return folded;
}

namespace {

QString foldedName(const QString& name) {
    return FoldedResourceName(name);
}

// Where a module's bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size when opened; every offset is checked against it.
    virtual quint64 size() const = 0;
    // Exactly `length` bytes at `offset`; false when they are not (or no longer) all there.
    virtual bool read(quint64 offset, char* out, quint64 length) const = 0;
    // Whether read() of those bytes would find them all there, without reading them.
    virtual bool holds(quint64 offset, quint64 length) const = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArray bytes) : bytes_(std::move(bytes)) {}
    quint64 size() const override { return quint64(bytes_.size()); }
    bool read(quint64 offset, char* out, quint64 length) const override {
        if (offset > size() || length > size() - offset)
            return false;
        std::memcpy(out, bytes_.constData() + offset, length);
        return true;
    }
    bool holds(quint64 offset, quint64 length) const override {
        return offset <= size() && length <= size() - offset;
    }

private:
    QByteArray bytes_;
};

// A file held open for the module's life. A read past the file's present end fails, so a file
// truncated meanwhile gives missing resources, and a file replaced on disk goes on being read
// from the one that was opened.
class FileSource final : public ByteSource {
public:
    explicit FileSource(RegularFile file) : file_(std::move(file)) {}
    quint64 size() const override { return quint64(file_.size()); }
    bool read(quint64 offset, char* out, quint64 length) const override {
        if (offset > size() || length > size() - offset)
            return false;
        return ReadFileAt(file_.descriptor(), qint64(offset), out, qint64(length));
    }
    bool holds(quint64 offset, quint64 length) const override {
        if (offset > size() || length > size() - offset)
            return false;
        struct stat now {};
        return ::fstat(file_.descriptor(), &now) == 0 && now.st_size >= 0 &&
               quint64(now.st_size) >= offset + length;
    }

private:
    RegularFile file_;
};

// Reads the small fields of the headers or of the resource directory. The bytes from `base` on
// are read once, in steps, into one buffer as far as the fields asked for reach (up to a cap), so
// walking a directory of thousands of entries costs a few reads, not one per field; a field
// elsewhere is read on its own.
class FieldReader {
public:
    FieldReader(const ByteSource& source, quint64 base) : source_(source), base_(base) {}

    bool bytes(quint64 offset, char* out, quint64 length) {
        if (offset > source_.size() || length > source_.size() - offset)
            return false;
        if (offset >= base_ && offset - base_ + length <= kMaxBuffered) {
            const quint64 end = offset - base_ + length;
            if (end > quint64(buffer_.size()) && !extend(end))
                return false;
            std::memcpy(out, buffer_.constData() + (offset - base_), length);
            return true;
        }
        return source_.read(offset, out, length);
    }
    bool u16(quint64 offset, quint16& out) {
        unsigned char b[2];
        if (!bytes(offset, reinterpret_cast<char*>(b), 2))
            return false;
        out = quint16(b[0] | (b[1] << 8));
        return true;
    }
    bool u32(quint64 offset, quint32& out) {
        unsigned char b[4];
        if (!bytes(offset, reinterpret_cast<char*>(b), 4))
            return false;
        out = quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
        return true;
    }

private:
    static constexpr quint64 kStep = 64 * 1024;
    // A directory of 100,000 resources takes about 6 MB.
    static constexpr quint64 kMaxBuffered = quint64(32) << 20;

    // Reads on until the buffer holds `end` bytes (rounded up to a step, clipped to the file).
    bool extend(quint64 end) {
        const quint64 have = quint64(buffer_.size());
        const quint64 want =
            std::min<quint64>(std::min<quint64>((end + kStep - 1) / kStep * kStep, kMaxBuffered),
                              source_.size() - base_);
        if (want < end)
            return false;
        if (want > quint64(buffer_.capacity()))
            buffer_.reserve(qsizetype(
                std::min<quint64>(std::max<quint64>(want, 2 * have), source_.size() - base_)));
        buffer_.resize(qsizetype(want));
        if (!source_.read(base_ + have, buffer_.data() + have, want - have)) {
            buffer_.resize(qsizetype(have));
            return false;
        }
        return true;
    }

    const ByteSource& source_;
    quint64 base_;
    QByteArray buffer_;
};

// The resource directory seen through a FieldReader: offsets relative to its start, each checked
// against its extent (up to the end of its section's raw data, clipped to the file).
class DirectoryView {
public:
    DirectoryView(FieldReader& reader, quint64 offset, quint64 size)
        : reader_(reader), offset_(offset), size_(size) {}

    quint64 size() const { return size_; }

    // True when [offset, offset + length) lies inside the view.
    bool inView(quint64 offset, quint64 length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    bool u16(quint64 offset, quint16& out) const {
        return inView(offset, 2) && reader_.u16(offset_ + offset, out);
    }
    bool u32(quint64 offset, quint32& out) const {
        return inView(offset, 4) && reader_.u32(offset_ + offset, out);
    }

    struct Directory {
        quint32 named = 0; // entries [0, named) are named
        quint32 count = 0; // entries that lie in the view, named first
    };

    std::optional<Directory> directoryAt(quint32 offset) const {
        quint16 named = 0;
        quint16 ids = 0;
        if (!u16(quint64(offset) + 12, named) || !u16(quint64(offset) + 14, ids))
            return std::nullopt;
        // An absurd count is cut to the entries that actually lie in the file.
        const quint64 fits = (size_ - offset - pe::kResDirSize) / pe::kResDirEntrySize;
        Directory dir;
        dir.count = quint32(std::min<quint64>(quint64(named) + ids, fits));
        dir.named = std::min<quint32>(named, dir.count);
        return dir;
    }

    bool entryAt(quint32 dirOffset, quint32 index, quint32& nameField, quint32& dataField) const {
        const quint64 at =
            quint64(dirOffset) + pe::kResDirSize + quint64(index) * pe::kResDirEntrySize;
        return u32(at, nameField) && u32(at + 4, dataField);
    }

    // Appends the case-folded form of the name at nameField to `pool`; false (pool unchanged)
    // when the name does not lie in the view.
    bool appendFoldedName(quint32 nameField, std::u16string& pool) const {
        const quint64 at = nameField & ~pe::kResHighBit;
        quint16 length = 0;
        if (!u16(at, length) || !inView(at + 2, quint64(length) * 2))
            return false;
        const size_t start = pool.size();
        pool.resize(start + length);
        char16_t* units = pool.data() + start;
        if (!reader_.bytes(offset_ + at + 2, reinterpret_cast<char*>(units), quint64(length) * 2)) {
            pool.resize(start);
            return false;
        }
        bool ascii = true;
        for (quint16 i = 0; i < length; ++i) {
            char16_t c = qFromLittleEndian<quint16>(units[i]);
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c + (u'a' - u'A'));
            ascii &= c < 0x80;
            units[i] = c;
        }
        if (!ascii) {
            const QString folded =
                foldedName(QString(reinterpret_cast<const QChar*>(units), qsizetype(length)));
            pool.resize(start);
            pool.append(reinterpret_cast<const char16_t*>(folded.utf16()), size_t(folded.size()));
        }
        return true;
    }

    std::optional<QString> nameAt(quint32 nameField) const {
        const quint64 at = nameField & ~pe::kResHighBit;
        quint16 length = 0;
        if (!u16(at, length) || !inView(at + 2, quint64(length) * 2))
            return std::nullopt;
        QByteArray units(qsizetype(length) * 2, Qt::Uninitialized);
        if (!reader_.bytes(offset_ + at + 2, units.data(), quint64(units.size())))
            return std::nullopt;
        QString name(length, Qt::Uninitialized);
        for (quint16 i = 0; i < length; ++i) {
            name[i] = QChar(quint16(quint8(units[2 * i]) | (quint8(units[2 * i + 1]) << 8)));
        }
        return name;
    }

private:
    FieldReader& reader_;
    quint64 offset_;
    quint64 size_;
};

// Where a resource's bytes are, as its data entry says.
struct DataRef {
    quint32 rva = 0;
    quint32 size = 0;
};

// FNV-1a over UTF-16 units: the hash under which a folded name is filed.
quint32 NameHash(const char16_t* units, size_t length) {
    quint32 hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        hash ^= units[i];
        hash *= 16777619u;
    }
    return hash;
}

// The names of one type directory. A lookup finds the first entry that matches, as a walk of
// the directory in the file's order would; nullopt marks a first match that leads nowhere.
// The folded names lie one after another in one pool, so thousands of names cost no allocation
// each.
struct NameTable {
    // Kept small: a package of thousands of items has one per bitmap.
    struct Named {
        quint32 hash = 0;
        quint32 at = 0; // in pool
        quint32 length = 0;
        bool found = false; // whether ref leads to data
        DataRef ref;
        quint32 order = 0; // place among the directory's named entries
    };
    QHash<quint32, std::optional<DataRef>> ids;
    std::u16string pool;
    std::vector<Named> names; // by hash; equal hashes in the directory's order

    // The first matching name's data entry; nullopt when no name matches or the first match
    // leads nowhere.
    std::optional<DataRef> findName(const QString& folded) const {
        const auto* units = reinterpret_cast<const char16_t*>(folded.utf16());
        const size_t length = size_t(folded.size());
        const quint32 hash = NameHash(units, length);
        auto it = std::lower_bound(names.begin(), names.end(), hash,
                                   [](const Named& n, quint32 h) { return n.hash < h; });
        for (; it != names.end() && it->hash == hash; ++it) {
            if (it->length == length && pool.compare(it->at, length, units, length) == 0)
                return it->found ? std::optional<DataRef>(it->ref) : std::nullopt;
        }
        return std::nullopt;
    }
};

// The whole directory, indexed once: type -> name -> the first language's data. nullptr marks a
// type whose first match is not a usable directory.
struct ResourceIndex {
    QHash<quint32, std::shared_ptr<const NameTable>> typeIds;
    QHash<QString, std::shared_ptr<const NameTable>> typeNames;

    const NameTable* type(const Key& key) const {
        const auto& table =
            key.isId ? typeIds.value(key.id) : typeNames.value(foldedName(key.name));
        return table.get();
    }
};

// Builds the index. Every entry read costs one unit of a budget of as many entries as the
// directory could hold side by side, so directories that overlap or share entries (a damaged or
// hostile file) cost no more than a well-formed directory of the same size.
class IndexBuilder {
public:
    explicit IndexBuilder(const DirectoryView& view)
        : view_(view), budget_(view.size() / pe::kResDirEntrySize + 1) {}

    ResourceIndex build() {
        ResourceIndex index;
        forEachEntry(0, [&](bool named, quint32 nameField, quint32 dataField) {
            if (named) {
                const auto name = view_.nameAt(nameField);
                if (!name)
                    return;
                const QString key = foldedName(*name);
                if (!index.typeNames.contains(key))
                    index.typeNames.insert(key, typeTable(dataField));
            } else if (!index.typeIds.contains(nameField)) {
                index.typeIds.insert(nameField, typeTable(dataField));
            }
        });
        return index;
    }

private:
    // Calls visit(named, nameField, dataField) for the entries of the directory at dirOffset that
    // a lookup could match: names in the named part, numbers in the numbered part.
    template <typename Visit> void forEachEntry(quint32 dirOffset, Visit&& visit) {
        const auto dir = view_.directoryAt(dirOffset);
        if (!dir)
            return;
        reserved_ = std::min<quint64>(dir->named, budget_);
        for (quint32 i = 0; i < dir->count; ++i) {
            if (budget_ == 0)
                return;
            --budget_;
            quint32 nameField = 0;
            quint32 dataField = 0;
            if (!view_.entryAt(dirOffset, i, nameField, dataField))
                return;
            const bool isName = (nameField & pe::kResHighBit) != 0;
            if (i < dir->named) {
                if (!isName)
                    continue;
                visit(true, nameField, dataField);
            } else if (!isName) {
                visit(false, nameField, dataField);
            }
        }
    }

    std::shared_ptr<const NameTable> typeTable(quint32 typeField) {
        if (!(typeField & pe::kResHighBit))
            return nullptr;
        const quint32 typeDir = typeField & ~pe::kResHighBit;
        if (typeDir == 0)
            return nullptr;
        if (const auto it = tables_.find(typeDir); it != tables_.end())
            return it->second;
        auto table = std::make_shared<NameTable>();
        tables_.emplace(typeDir, table);
        bool reserved = false;
        // Each distinct folded name lies in the pool once, however many entries point at it (a
        // hostile file points thousands at one long name): by where it lies in the file, and by
        // its folded form. Distinct names are bounded by the bytes the directory holds.
        //
        // A packer lays the names out one after another in the entries' order. While each name
        // starts at or after the end of the one before, no two entries share a name's place and
        // no names overlap, so the pool holds no more than those names' own bytes (a name
        // written twice is pooled twice) and neither map is needed: both are built from the
        // names so far at the first entry out of that order.
        QHash<quint32, std::optional<Pooled>> byField;
        QMultiHash<quint32, Pooled> byHash;
        bool laidOut = true;
        quint64 laidEnd = 0;         // where the last name laid out ends
        std::vector<quint32> fields; // of table->names, while laid out
        const auto checkFromHere = [&] {
            laidOut = false;
            byField.reserve(qsizetype(reserved_));
            byHash.reserve(qsizetype(reserved_));
            for (size_t i = 0; i < fields.size(); ++i) {
                const NameTable::Named& n = table->names[i];
                const Pooled name{n.at, n.length, n.hash};
                byField.insert(fields[i], name);
                byHash.insert(n.hash, name);
            }
            fields = {};
        };
        forEachEntry(typeDir, [&](bool named, quint32 nameField, quint32 dataField) {
            if (named) {
                if (!reserved) {
                    // Room for every name at once, rather than growing (and copying) many times.
                    table->names.reserve(size_t(reserved_));
                    fields.reserve(size_t(reserved_));
                    table->pool.reserve(
                        size_t(std::min<quint64>(reserved_ * 8, view_.size() / 2 + 1)));
                    reserved = true;
                }
                std::optional<Pooled> pooled;
                if (laidOut) {
                    const quint64 at = nameField & ~pe::kResHighBit;
                    quint16 length = 0;
                    if (at >= laidEnd && view_.u16(at, length))
                        pooled = poolName(*table, nameField, nullptr);
                    if (pooled) {
                        laidEnd = at + 2 + quint64(length) * 2;
                        fields.push_back(nameField);
                    } else {
                        checkFromHere();
                    }
                }
                if (!laidOut) {
                    auto known = byField.constFind(nameField);
                    if (known == byField.cend())
                        known = byField.insert(nameField, poolName(*table, nameField, &byHash));
                    pooled = *known;
                }
                if (!pooled)
                    return;
                const Pooled name = *pooled;
                const std::optional<DataRef> ref = firstLanguage(typeDir, dataField);
                table->names.push_back(NameTable::Named{name.hash, name.at, name.length,
                                                        ref.has_value(), ref.value_or(DataRef()),
                                                        quint32(table->names.size())});
            } else if (!table->ids.contains(nameField)) {
                table->ids.insert(nameField, firstLanguage(typeDir, dataField));
            }
        });
        // By hash, and by place in the directory among equal hashes (entries that share a pooled
        // name keep the directory's order); a plain sort, with no buffer to allocate.
        std::sort(table->names.begin(), table->names.end(),
                  [](const NameTable::Named& a, const NameTable::Named& b) {
                      return a.hash != b.hash ? a.hash < b.hash : a.order < b.order;
                  });
        return table;
    }

    // A folded name in a table's pool: where, how long, and its hash.
    struct Pooled {
        quint32 at = 0;
        quint32 length = 0;
        quint32 hash = 0;
    };

    // The folded name at nameField in the table's pool, appended unless an equal name is there
    // already (as byHash knows; without it, always appended); nullopt when it does not lie in
    // the view or the distinct names would exceed what the directory can hold.
    std::optional<Pooled> poolName(NameTable& table, quint32 nameField,
                                   QMultiHash<quint32, Pooled>* byHash) {
        const size_t at = table.pool.size();
        if (!view_.appendFoldedName(nameField, table.pool))
            return std::nullopt;
        const size_t length = table.pool.size() - at;
        // Folding never lengthens a name much, so every distinct name fits in the directory.
        if (table.pool.size() > view_.size() / 2 + 1) {
            table.pool.resize(at);
            return std::nullopt;
        }
        const quint32 hash = NameHash(table.pool.data() + at, length);
        const Pooled placed{quint32(at), quint32(length), hash};
        if (byHash == nullptr)
            return placed;
        for (auto it = byHash->constFind(hash); it != byHash->cend() && it.key() == hash; ++it) {
            const Pooled& other = it.value();
            if (other.length == length &&
                table.pool.compare(other.at, other.length, table.pool.data() + at, length) == 0) {
                table.pool.resize(at);
                return other;
            }
        }
        byHash->insert(hash, placed);
        return placed;
    }

    // The data entry of the first language below a name; each step must lead to a directory
    // not already on the path, and the last to a data entry.
    std::optional<DataRef> firstLanguage(quint32 typeDir, quint32 nameField) {
        if (!(nameField & pe::kResHighBit))
            return std::nullopt;
        const quint32 langDir = nameField & ~pe::kResHighBit;
        if (langDir == 0 || langDir == typeDir)
            return std::nullopt;
        const auto dir = view_.directoryAt(langDir);
        if (!dir || dir->count == 0)
            return std::nullopt;
        quint32 langField = 0;
        quint32 dataField = 0;
        if (!view_.entryAt(langDir, 0, langField, dataField) || (dataField & pe::kResHighBit))
            return std::nullopt;
        DataRef ref;
        if (!view_.u32(dataField, ref.rva) || !view_.u32(quint64(dataField) + 4, ref.size))
            return std::nullopt;
        return ref;
    }

    const DirectoryView& view_;
    quint64 budget_;
    quint64 reserved_ = 0; // the named entries of the directory being walked
    std::map<quint32, std::shared_ptr<NameTable>> tables_;
};

} // namespace

struct ResourceModule::Impl {
    std::unique_ptr<ByteSource> source;
    std::vector<Section> sections;
    // The resource directory: file offset of its start and how many bytes of the file belong to
    // it (up to the end of its section's raw data, clipped to the file).
    quint64 rsrcOffset = 0;
    quint64 rsrcSize = 0;
    ResourceIndex index;

    // The file offset of [rva, rva + size) when it lies wholly in one section's file data.
    std::optional<quint64> mapRva(quint32 rva, quint32 size) const {
        const quint64 fileSize = source->size();
        for (const Section& s : sections) {
            if (rva < s.virtualAddress)
                continue;
            const quint64 delta = quint64(rva) - s.virtualAddress;
            if (delta >= s.rawSize || quint64(size) > s.rawSize - delta)
                continue;
            const quint64 begin = quint64(s.rawOffset) + delta;
            if (begin > fileSize || quint64(size) > fileSize - begin)
                continue;
            return begin;
        }
        return std::nullopt;
    }

    // Where a resource's bytes lie in the file, as the directory says; nullopt when they do not
    // lie wholly in the file as opened.
    struct Place {
        quint64 offset = 0;
        quint32 size = 0;
    };
    std::optional<Place> locate(const Key& type, const Key& name) const {
        const NameTable* table = index.type(type);
        if (table == nullptr)
            return std::nullopt;
        std::optional<DataRef> ref;
        if (name.isId)
            ref = table->ids.value(name.id);
        else
            ref = table->findName(foldedName(name.name));
        if (!ref || ref->size > kMaxResourceBytes)
            return std::nullopt;
        const auto at = mapRva(ref->rva, ref->size);
        if (!at)
            return std::nullopt;
        return Place{*at, ref->size};
    }

    // Whether lookup() would find the resource's bytes, without reading them.
    bool holds(const Key& type, const Key& name) const {
        const std::optional<Place> place = locate(type, name);
        return place && source->holds(place->offset, place->size);
    }

    std::optional<QByteArray> lookup(const Key& type, const Key& name) const {
        const std::optional<Place> place = locate(type, name);
        if (!place)
            return std::nullopt;
        try {
            QByteArray bytes(qsizetype(place->size), Qt::Uninitialized);
            if (!source->read(place->offset, bytes.data(), place->size))
                return std::nullopt;
            g_resourceBytesRead.fetch_add(place->size, std::memory_order_relaxed);
            return bytes;
        } catch (const std::bad_alloc&) {
            return std::nullopt; // as a damaged resource
        }
    }
};

ResourceModule::ResourceModule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ResourceModule::~ResourceModule() = default;

namespace {

// Reads the headers and indexes the resource directory of the module in `source`; nullptr
// when it is not a PE module.
std::unique_ptr<ResourceModule::Impl> OpenModule(std::unique_ptr<ByteSource> source) {
    auto impl = std::make_unique<ResourceModule::Impl>();
    impl->source = std::move(source);
    FieldReader f(*impl->source, 0);

    quint16 mz = 0;
    quint32 peOffset = 0;
    if (!f.u16(0, mz) || mz != pe::kDosMagic || !f.u32(pe::kDosLfanewOffset, peOffset))
        return nullptr;
    quint32 signature = 0;
    if (!f.u32(peOffset, signature) || signature != pe::kPeSignature)
        return nullptr;
    const quint64 coff = quint64(peOffset) + 4;
    quint16 sectionCount = 0;
    quint16 optionalSize = 0;
    if (!f.u16(coff + 2, sectionCount) || !f.u16(coff + 16, optionalSize))
        return nullptr;
    const quint64 optional = coff + pe::kCoffHeaderSize;
    quint16 magic = 0;
    if (!f.u16(optional, magic))
        return nullptr;
    qint64 rvaCountAt = 0;
    qint64 directoriesAt = 0;
    if (magic == pe::kPe32Magic) {
        rvaCountAt = pe::kPe32RvaCountOffset;
        directoriesAt = pe::kPe32DataDirectoriesOffset;
    } else if (magic == pe::kPe32PlusMagic) {
        rvaCountAt = pe::kPe32PlusRvaCountOffset;
        directoriesAt = pe::kPe32PlusDataDirectoriesOffset;
    } else {
        return nullptr;
    }
    quint32 rvaCount = 0;
    if (rvaCountAt + 4 > optionalSize || !f.u32(optional + rvaCountAt, rvaCount))
        return nullptr;

    // Section table: every section whose header lies in the file.
    const quint64 sectionTable = optional + optionalSize;
    for (quint32 i = 0; i < sectionCount; ++i) {
        const quint64 at = sectionTable + quint64(i) * pe::kSectionHeaderSize;
        Section s;
        quint32 ignored = 0;
        if (!f.u32(at + 12, s.virtualAddress) || !f.u32(at + 16, s.rawSize) ||
            !f.u32(at + 20, s.rawOffset) || !f.u32(at + 36, ignored))
            return nullptr;
        impl->sections.push_back(s);
    }

    // A module without a resource directory, or with one that does not map into the file, is a
    // module without resources.
    const qint64 resourceEntry = directoriesAt + qint64(pe::kResourceDirectoryIndex) * 8;
    quint32 rsrcRva = 0;
    if (rvaCount > pe::kResourceDirectoryIndex && resourceEntry + 8 <= optionalSize &&
        f.u32(optional + resourceEntry, rsrcRva) && rsrcRva != 0) {
        for (const Section& s : impl->sections) {
            if (rsrcRva < s.virtualAddress || quint64(rsrcRva) - s.virtualAddress >= s.rawSize)
                continue;
            const quint64 begin = quint64(s.rawOffset) + (rsrcRva - s.virtualAddress);
            const quint64 sectionEnd = quint64(s.rawOffset) + s.rawSize;
            const quint64 end = std::min<quint64>(sectionEnd, impl->source->size());
            if (begin >= end)
                continue;
            impl->rsrcOffset = begin;
            impl->rsrcSize = end - begin;
            break;
        }
    }
    if (impl->rsrcSize != 0) {
        FieldReader directory(*impl->source, impl->rsrcOffset);
        const DirectoryView view(directory, impl->rsrcOffset, impl->rsrcSize);
        impl->index = IndexBuilder(view).build();
    }
    return impl;
}

} // namespace

std::shared_ptr<const ResourceModule> ResourceModule::open(const QString& path, QString* problem) {
    QString reason;
    std::optional<RegularFile> file =
        OpenRegularFile(path, std::numeric_limits<qint64>::max(), &reason);
    if (!file) {
        if (problem != nullptr)
            *problem = QStringLiteral("cannot read: %1").arg(reason);
        return nullptr;
    }
    if (file->size() > kMaxModuleFileSize) {
        if (problem != nullptr)
            *problem = QStringLiteral("it is %1 bytes; a package must be smaller than 4 GiB "
                                      "(%2 bytes), the most its 32-bit offsets can address")
                           .arg(file->size())
                           .arg(kMaxModuleFileSize + 1);
        return nullptr;
    }
    std::unique_ptr<Impl> impl;
    try {
        impl = OpenModule(std::make_unique<FileSource>(*std::move(file)));
    } catch (const std::bad_alloc&) {
        if (problem != nullptr)
            *problem = QStringLiteral("damaged: its resource directory needs more memory than "
                                      "there is");
        return nullptr;
    }
    if (!impl) {
        if (problem != nullptr)
            *problem = QStringLiteral("not a resource module (no PE header)");
        return nullptr;
    }
    return std::shared_ptr<const ResourceModule>(new ResourceModule(std::move(impl)));
}

std::shared_ptr<const ResourceModule> ResourceModule::fromBytes(QByteArray bytes) {
    std::unique_ptr<Impl> impl;
    try {
        impl = OpenModule(std::make_unique<MemorySource>(std::move(bytes)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!impl)
        return nullptr;
    return std::shared_ptr<const ResourceModule>(new ResourceModule(std::move(impl)));
}

bool ResourceModule::hasBitmap(const QString& name) const {
    // Asked on every page (the banner): the directory and the file's size answer it, the
    // picture is not read.
    return impl_->holds(keyFromId(pe::kRtBitmap), keyFromString(name));
}

std::optional<QImage> ResourceModule::bitmap(const QString& name) const {
    const auto dib = bitmapData(name);
    if (!dib)
        return std::nullopt;
    try {
        QImage image = DecodeDib(*dib);
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<QByteArray> ResourceModule::bitmapData(const QString& name) const {
    return impl_->lookup(keyFromId(pe::kRtBitmap), keyFromString(name));
}

bool ResourceModule::hasCursorGroup(const QString& name) const {
    return impl_->lookup(keyFromId(pe::kRtGroupCursor), keyFromString(name)).has_value();
}

std::optional<QByteArray> ResourceModule::customResource(const QString& type,
                                                         const QString& name) const {
    return impl_->lookup(keyFromString(type), keyFromString(name));
}

QList<ResourceEntry> ResourceModule::entries() const {
    QList<ResourceEntry> out;
    if (impl_->rsrcSize == 0)
        return out;
    FieldReader reader(*impl_->source, impl_->rsrcOffset);
    const DirectoryView m(reader, impl_->rsrcOffset, impl_->rsrcSize);
    // Every directory is walked at most once, so a loop or a shared subdirectory costs no more
    // than the entries in the file.
    std::set<quint32> visited{0};
    // A name is read once and shared by every entry that points at it, and the distinct names
    // read are bounded by the directory's size, so entries pointing at one long name cost no
    // more than the file.
    std::map<quint32, QString> names;
    quint64 nameUnits = 0;
    auto label = [&](quint32 field) -> QString {
        if (!(field & pe::kResHighBit))
            return QStringLiteral("#%1").arg(field);
        if (const auto it = names.find(field); it != names.end())
            return it->second;
        QString name = m.nameAt(field).value_or(QStringLiteral("?"));
        nameUnits += quint64(name.size());
        if (nameUnits > m.size() / 2 + 1)
            name = QStringLiteral("?");
        names.emplace(field, name);
        return name;
    };
    auto subdirectories = [&](quint32 dirOffset, auto&& visit) {
        const auto dir = m.directoryAt(dirOffset);
        if (!dir)
            return;
        for (quint32 i = 0; i < dir->count; ++i) {
            quint32 nameField = 0;
            quint32 dataField = 0;
            if (!m.entryAt(dirOffset, i, nameField, dataField))
                return;
            visit(nameField, dataField);
        }
    };
    subdirectories(0, [&](quint32 typeField, quint32 typeData) {
        const quint32 typeDir = typeData & ~pe::kResHighBit;
        if (!(typeData & pe::kResHighBit) || !visited.insert(typeDir).second)
            return;
        QString type =
            (typeField & pe::kResHighBit) ? label(typeField) : pe::ResourceTypeName(typeField);
        subdirectories(typeDir, [&](quint32 nameField, quint32 nameData) {
            const quint32 langDir = nameData & ~pe::kResHighBit;
            if (!(nameData & pe::kResHighBit) || !visited.insert(langDir).second)
                return;
            const QString name = label(nameField);
            subdirectories(langDir, [&](quint32 langField, quint32 dataField) {
                if (dataField & pe::kResHighBit)
                    return;
                ResourceEntry entry;
                entry.type = type;
                entry.name = name;
                entry.language = langField & 0xffff;
                quint32 size = 0;
                quint32 rva = 0;
                if (!m.u32(dataField, rva) || !m.u32(quint64(dataField) + 4, size))
                    return;
                entry.size = size;
                out.push_back(entry);
            });
        });
    });
    return out;
}

namespace {

// What tells a file apart from its earlier self (a new file, a new size or a new time stamp):
// a failed open is not tried again until it changes, so a damaged package is not read again on
// every page.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileStamp of(const QString& path) {
        FileStamp stamp;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return stamp;
        stamp.exists = true;
        stamp.device = st.st_dev;
        stamp.inode = st.st_ino;
        stamp.size = st.st_size;
        stamp.modified = st.st_mtim;
        return stamp;
    }
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

struct PackageCache {
    std::mutex mutex;
    std::map<QString, std::shared_ptr<const ResourceModule>> modules;
    std::map<QString, FileStamp> failed;
};

PackageCache& OpenedPackages() {
    static PackageCache cache;
    return cache;
}

} // namespace

std::shared_ptr<const ResourceModule> OpenPackage(const QString& path) {
    PackageCache& cache = OpenedPackages();
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const std::lock_guard lock(cache.mutex);
    if (const auto it = cache.modules.find(key); it != cache.modules.end())
        return it->second;
    // Stamped before opening: a file that changes while it is read is tried again.
    const FileStamp stamp = FileStamp::of(key);
    if (const auto it = cache.failed.find(key); it != cache.failed.end() && it->second == stamp)
        return nullptr;
    auto module = ResourceModule::open(key);
    // An opened module is kept for the run; a failed open until the file changes (a missing
    // package is looked for again once it is there).
    if (module) {
        cache.modules.emplace(key, module);
        cache.failed.erase(key);
    } else {
        cache.failed.insert_or_assign(key, stamp);
    }
    return module;
}

void ForgetOpenedPackagesForTests() {
    PackageCache& cache = OpenedPackages();
    const std::lock_guard lock(cache.mutex);
    cache.modules.clear();
    cache.failed.clear();
}

quint64 ResourceBytesReadForTests() {
    return g_resourceBytesRead.load(std::memory_order_relaxed);
}

} // namespace tavix
