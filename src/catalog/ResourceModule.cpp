#include "catalog/ResourceModule.h"

#include "catalog/PeFormat.h"
#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/FileBytes.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace tavix {

namespace {

// A package is a few MB; anything this large is not one, and reading it would only waste memory.
constexpr qint64 kMaxModuleFileSize = qint64(1) << 30;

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

struct ResourceModule::Impl {
    QByteArray file;
    std::vector<Section> sections;
    // The resource directory: file offset of its start and how many bytes of the file belong to
    // it (up to the end of its section's raw data, clipped to the file).
    qint64 rsrcOffset = 0;
    qint64 rsrcSize = 0;

    bool readU16(qint64 fileOffset, quint16& out) const {
        return pe::ReadU16(file, fileOffset, out);
    }
    bool readU32(qint64 fileOffset, quint32& out) const {
        return pe::ReadU32(file, fileOffset, out);
    }

    // True when [offset, offset + length) lies inside the resource directory view.
    bool inView(quint64 offset, quint64 length) const {
        const quint64 size = quint64(rsrcSize);
        return offset <= size && length <= size - offset;
    }
    bool viewU16(quint64 offset, quint16& out) const {
        return inView(offset, 2) && readU16(rsrcOffset + qint64(offset), out);
    }
    bool viewU32(quint64 offset, quint32& out) const {
        return inView(offset, 4) && readU32(rsrcOffset + qint64(offset), out);
    }

    // The file offset of [rva, rva + size) when it lies wholly in one section's file data.
    std::optional<qint64> mapRva(quint32 rva, quint32 size) const {
        for (const Section& s : sections) {
            if (rva < s.virtualAddress)
                continue;
            const quint64 delta = quint64(rva) - s.virtualAddress;
            if (delta >= s.rawSize || quint64(size) > s.rawSize - delta)
                continue;
            const quint64 begin = quint64(s.rawOffset) + delta;
            if (begin > quint64(file.size()) || quint64(size) > quint64(file.size()) - begin)
                continue;
            return qint64(begin);
        }
        return std::nullopt;
    }

    struct Directory {
        quint32 named = 0; // entries [0, named) are named
        quint32 count = 0; // entries that lie in the view, named first
    };

    std::optional<Directory> directoryAt(quint32 offset) const {
        quint16 named = 0;
        quint16 ids = 0;
        if (!viewU16(quint64(offset) + 12, named) || !viewU16(quint64(offset) + 14, ids))
            return std::nullopt;
        // An absurd count is cut to the entries that actually lie in the file.
        const quint64 fits = (quint64(rsrcSize) - offset - pe::kResDirSize) / pe::kResDirEntrySize;
        Directory dir;
        dir.count = quint32(std::min<quint64>(quint64(named) + ids, fits));
        dir.named = std::min<quint32>(named, dir.count);
        return dir;
    }

    bool entryAt(quint32 dirOffset, quint32 index, quint32& nameField, quint32& dataField) const {
        const quint64 at =
            quint64(dirOffset) + pe::kResDirSize + quint64(index) * pe::kResDirEntrySize;
        return viewU32(at, nameField) && viewU32(at + 4, dataField);
    }

    std::optional<QString> nameAt(quint32 nameField) const {
        const quint64 at = nameField & ~pe::kResHighBit;
        quint16 length = 0;
        if (!viewU16(at, length) || !inView(at + 2, quint64(length) * 2))
            return std::nullopt;
        QString name(length, Qt::Uninitialized);
        const char* chars = file.constData() + rsrcOffset + qint64(at) + 2;
        for (quint16 i = 0; i < length; ++i) {
            name[i] = QChar(quint16(quint8(chars[2 * i]) | (quint8(chars[2 * i + 1]) << 8)));
        }
        return name;
    }

    // The data field of the entry of the directory at dirOffset that matches key.
    std::optional<quint32> find(quint32 dirOffset, const Key& key) const {
        const auto dir = directoryAt(dirOffset);
        if (!dir)
            return std::nullopt;
        // Entries are scanned rather than binary-searched: a module made by another tool need
        // not be sorted the way Windows expects, and the scan is bounded by the file size.
        const quint32 from = key.isId ? dir->named : 0;
        const quint32 to = key.isId ? dir->count : dir->named;
        for (quint32 i = from; i < to; ++i) {
            quint32 nameField = 0;
            quint32 dataField = 0;
            if (!entryAt(dirOffset, i, nameField, dataField))
                return std::nullopt;
            const bool isName = (nameField & pe::kResHighBit) != 0;
            if (key.isId) {
                if (!isName && nameField == key.id)
                    return dataField;
            } else if (isName) {
                const auto name = nameAt(nameField);
                if (name && name->compare(key.name, Qt::CaseInsensitive) == 0)
                    return dataField;
            }
        }
        return std::nullopt;
    }

    // Reads the data entry at offset: the resource bytes when they lie in the file.
    std::optional<QByteArray> dataAt(quint32 offset, quint32* declaredSize = nullptr) const {
        quint32 rva = 0;
        quint32 size = 0;
        if (!viewU32(offset, rva) || !viewU32(quint64(offset) + 4, size))
            return std::nullopt;
        if (declaredSize)
            *declaredSize = size;
        const auto at = mapRva(rva, size);
        if (!at)
            return std::nullopt;
        return file.mid(*at, qsizetype(size));
    }

    std::optional<QByteArray> lookup(const Key& type, const Key& name) const {
        if (rsrcSize == 0)
            return std::nullopt;
        // type -> name -> language; each step must lead to a directory not already on the path,
        // and the last to a data entry.
        const auto typeField = find(0, type);
        if (!typeField || !(*typeField & pe::kResHighBit))
            return std::nullopt;
        const quint32 typeDir = *typeField & ~pe::kResHighBit;
        if (typeDir == 0)
            return std::nullopt;
        const auto nameField = find(typeDir, name);
        if (!nameField || !(*nameField & pe::kResHighBit))
            return std::nullopt;
        const quint32 langDir = *nameField & ~pe::kResHighBit;
        if (langDir == 0 || langDir == typeDir)
            return std::nullopt;
        const auto dir = directoryAt(langDir);
        if (!dir || dir->count == 0)
            return std::nullopt;
        quint32 langField = 0;
        quint32 dataField = 0;
        if (!entryAt(langDir, 0, langField, dataField) || (dataField & pe::kResHighBit))
            return std::nullopt;
        return dataAt(dataField);
    }
};

ResourceModule::ResourceModule(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ResourceModule::~ResourceModule() = default;

std::shared_ptr<const ResourceModule> ResourceModule::open(const QString& path) {
    std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxModuleFileSize);
    if (!bytes)
        return nullptr;
    return fromBytes(*std::move(bytes));
}

std::shared_ptr<const ResourceModule> ResourceModule::fromBytes(QByteArray bytes) {
    auto impl = std::make_unique<Impl>();
    impl->file = std::move(bytes);
    const QByteArray& f = impl->file;

    quint16 mz = 0;
    quint32 peOffset = 0;
    if (!pe::ReadU16(f, 0, mz) || mz != pe::kDosMagic ||
        !pe::ReadU32(f, pe::kDosLfanewOffset, peOffset))
        return nullptr;
    quint32 signature = 0;
    if (!pe::ReadU32(f, peOffset, signature) || signature != pe::kPeSignature)
        return nullptr;
    const qint64 coff = qint64(peOffset) + 4;
    quint16 sectionCount = 0;
    quint16 optionalSize = 0;
    if (!pe::ReadU16(f, coff + 2, sectionCount) || !pe::ReadU16(f, coff + 16, optionalSize))
        return nullptr;
    const qint64 optional = coff + pe::kCoffHeaderSize;
    quint16 magic = 0;
    if (!pe::ReadU16(f, optional, magic))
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
    if (rvaCountAt + 4 > optionalSize || !pe::ReadU32(f, optional + rvaCountAt, rvaCount))
        return nullptr;

    // Section table: every section whose header lies in the file.
    const qint64 sectionTable = optional + optionalSize;
    for (quint32 i = 0; i < sectionCount; ++i) {
        const qint64 at = sectionTable + qint64(i) * pe::kSectionHeaderSize;
        Section s;
        quint32 ignored = 0;
        if (!pe::ReadU32(f, at + 12, s.virtualAddress) || !pe::ReadU32(f, at + 16, s.rawSize) ||
            !pe::ReadU32(f, at + 20, s.rawOffset) || !pe::ReadU32(f, at + 36, ignored))
            return nullptr;
        impl->sections.push_back(s);
    }

    // A module without a resource directory, or with one that does not map into the file, is a
    // module without resources.
    const qint64 resourceEntry = directoriesAt + qint64(pe::kResourceDirectoryIndex) * 8;
    quint32 rsrcRva = 0;
    if (rvaCount > pe::kResourceDirectoryIndex && resourceEntry + 8 <= optionalSize &&
        pe::ReadU32(f, optional + resourceEntry, rsrcRva) && rsrcRva != 0) {
        for (const Section& s : impl->sections) {
            if (rsrcRva < s.virtualAddress || quint64(rsrcRva) - s.virtualAddress >= s.rawSize)
                continue;
            const quint64 begin = quint64(s.rawOffset) + (rsrcRva - s.virtualAddress);
            const quint64 sectionEnd = quint64(s.rawOffset) + s.rawSize;
            const quint64 end = std::min<quint64>(sectionEnd, quint64(f.size()));
            if (begin >= end)
                continue;
            impl->rsrcOffset = qint64(begin);
            impl->rsrcSize = qint64(end - begin);
            break;
        }
    }
    return std::shared_ptr<const ResourceModule>(new ResourceModule(std::move(impl)));
}

bool ResourceModule::hasBitmap(const QString& name) const {
    return bitmapData(name).has_value();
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
    const Impl& m = *impl_;
    if (m.rsrcSize == 0)
        return out;
    // Every directory is walked at most once, so a loop or a shared subdirectory costs no more
    // than the entries in the file.
    std::set<quint32> visited{0};
    auto label = [&m](quint32 field) -> QString {
        if (field & pe::kResHighBit)
            return m.nameAt(field).value_or(QStringLiteral("?"));
        return QStringLiteral("#%1").arg(field);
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
                if (!m.viewU32(dataField, rva) || !m.viewU32(quint64(dataField) + 4, size))
                    return;
                entry.size = size;
                out.push_back(entry);
            });
        });
    });
    return out;
}

std::shared_ptr<const ResourceModule> OpenPackage(const QString& path) {
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<const ResourceModule>> cache;
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const std::lock_guard lock(mutex);
    if (const auto it = cache.find(key); it != cache.end())
        return it->second;
    auto module = ResourceModule::open(key);
    // Only an opened module is kept: a missing package is looked for again next time.
    if (module)
        cache.emplace(key, module);
    return module;
}

} // namespace tavix
