/*
 * Turns a look into a sequence of tagged, checksummed chunks and back. Writing collects each
 * picture once in a table, lets the layer records refer to it by index, and emits header,
 * thumbnail, pictures, layers and an end chunk in that order. Reading walks the chunks, parses
 * their fields, checks limits and references, and decodes pixels last. The header reader uses the
 * same walk but stops before the pictures, which is why the chunk order matters. Problems found in
 * the data are raised as LookError, and the functions that read from a path add the path to the
 * message.
 */
#include "doc/LookFile.h"

#include "catalog/SaveFiles.h"
#include "imaging/Alpha.h"
#include "imaging/FileBytes.h"
#include "imaging/Jpeg.h"
#include "imaging/Limits.h"
#include "imaging/Pixels.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>
#include <zlib.h>

namespace tavix {

namespace {

// --- the layout (docs/look-format.md) -----------------------------------------------------------

constexpr char kMagic[8] = {'T', 'A', 'V', 'I', 'X', 'L', 'K', '\x1a'};
// 8 bytes of magic and two 16-bit version numbers, so the first chunk starts at byte 12.
constexpr qint64 kPrefixBytes = 12;   // magic, major, minor
// Three 4-byte fields around the payload. The stored length counts the payload alone, so a chunk
// with 100 payload bytes takes 112 bytes in the file.
constexpr qint64 kChunkOverhead = 12; // tag, length, checksum
// Counts chunks of every tag, the end chunk and unknown ones included, so a file of countless
// empty chunks cannot keep the walk busy.
constexpr int kMaxLookChunks = 4096;
// The header and the thumbnail are read on their own; they are never near this.
constexpr qint64 kMaxHeaderChunkBytes = qint64(16) << 20;
// All pictures of one look together.
constexpr std::int64_t kMaxLookTotalPixels = 3 * kMaxPicturePixels;

// The first letter goes into the lowest byte, so that writing the number with its low byte first
// puts the letters into the file in reading order. "HEAD" becomes 0x44414548 and is stored as 48
// 45 41 44.
constexpr std::uint32_t Tag(const char (&name)[5]) {
    return std::uint32_t(std::uint8_t(name[0])) | (std::uint32_t(std::uint8_t(name[1])) << 8) |
           (std::uint32_t(std::uint8_t(name[2])) << 16) |
           (std::uint32_t(std::uint8_t(name[3])) << 24);
}
constexpr std::uint32_t kHeaderTag = Tag("HEAD");
constexpr std::uint32_t kThumbnailTag = Tag("THMB");
constexpr std::uint32_t kPictureTag = Tag("PICT");
constexpr std::uint32_t kLayerTag = Tag("LAYR");
constexpr std::uint32_t kEndTag = Tag("END ");

// These numbers are stored in every picture record. Changing one would make existing files decode
// wrongly or be refused.
enum class Coding : std::uint8_t { Png = 1, Jpeg = 2 };
// Stands in a layer record where a picture index would be. The number of pictures is capped on
// both writing and reading, and any other index beyond the table is refused.
constexpr std::uint32_t kNoPicture = 0xffffffffu;
// Marks a look without a date. It lies outside the accepted date range, so the reader has to test
// for it before checking the range.
constexpr std::int64_t kNoDate = std::numeric_limits<std::int64_t>::min();
// Years 1 to 9999, and the offsets from UTC that exist.
constexpr std::int64_t kFirstDateMs = -62135596800000;
constexpr std::int64_t kLastDateMs = 253402300799999;
// 14 hours are 50400 seconds, and the same bound applies to negative offsets.
constexpr int kMaxUtcOffsetSeconds = 14 * 3600;

// Bits of the flag byte in a layer record, so their positions are part of the format. The reader
// ignores bits it does not know.
enum LayerFlag : std::uint8_t {
    kVisible = 1u << 0,
    kMirrored = 1u << 1,
    kBlended = 1u << 2,
    kHasUnblended = 1u << 3,
};

// Angle and opacity of a keyed layer, whose turns and blends are baked into its picture.
constexpr double kNoAngle = 0.0;
constexpr std::uint8_t kOpaque = 255;

[[noreturn]] void Fail(const QString& detail) {
    throw LookError(detail.toStdString());
}

[[noreturn]] void Damaged(const QString& what) {
    Fail(QStringLiteral("it is damaged: ") + what);
}

// Makes a tag printable for messages, low byte first as in the file. Bytes outside printable ASCII
// appear as hex: the bytes 41 00 42 43 give 'A\x00BC'.
QString TagName(std::uint32_t tag) {
    QString name;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(tag >> (8 * i));
        name += (c >= 0x20 && c < 0x7f) ? QString(QChar(char16_t(c)))
                                        : QStringLiteral("\\x%1").arg(uint(c), 2, 16, QChar(u'0'));
    }
    return QStringLiteral("'") + name + QStringLiteral("'");
}

// CRC-32 over the tag, in its file byte order, and then the payload. The length field is not
// covered; a wrong length shows up because the checksum is then taken from the wrong bytes. Writer
// and reader share this function, so a change here affects both sides.
std::uint32_t Checksum(std::uint32_t tag, const char* data, qint64 size) {
    const unsigned char tagBytes[4] = {
        static_cast<unsigned char>(tag), static_cast<unsigned char>(tag >> 8),
        static_cast<unsigned char>(tag >> 16), static_cast<unsigned char>(tag >> 24)};
    uLong crc = crc32(0L, tagBytes, 4);
    const auto* p = reinterpret_cast<const Bytef*>(data);
    while (size > 0) {
        // zlib takes the length as a uInt, which is narrower than qint64, so large data is fed in
        // pieces of at most 1 GiB, with the running value carried over.
        const uInt part = static_cast<uInt>(std::min<qint64>(size, qint64(1) << 30));
        crc = crc32(crc, p, part);
        p += part;
        size -= part;
    }
    return static_cast<std::uint32_t>(crc);
}

// Formats that pass have one 32-bit word per pixel. AllOpaqueWords and the relabelling in PngOf
// and DecodePicture rely on that.
bool Is32Bit(QImage::Format format) {
    return QImage::toPixelFormat(format).bitsPerPixel() == 32;
}

// Looks at the top byte of each pixel word. For Format_RGB32 that byte has no meaning as a colour,
// yet it may hold something other than 0xff, which plain RGB could not bring back. The picture
// must have 32 bits per pixel.
bool AllOpaqueWords(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((row[x] >> 24) != 0xffu)
                return false;
    }
    return true;
}

// --- writing ----------------------------------------------------------------------------------

[[noreturn]] void CannotSave(const QString& what) {
    Fail(QStringLiteral("Cannot save the look: ") + what);
}

// Builds a payload field by field, low byte first whatever the machine's own order, because the
// bytes come from shifts: 0x01020304 is stored as 04 03 02 01. FieldReader undoes each of these
// methods, so the two have to change together.
class Fields {
public:
    void u8(std::uint8_t v) { out_.append(static_cast<char>(v)); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void u64(std::uint64_t v) {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void i64(std::int64_t v) { u64(static_cast<std::uint64_t>(v)); }
    // Copies the bits of the double instead of formatting it, so the value comes back exactly.
    void f64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    // Stores the byte count and then the UTF-8 bytes, without a terminator. The limit applies to
    // bytes, not characters, so text outside ASCII reaches it with fewer letters. `what` is used
    // for the error message.
    void text(const QString& s, const char* what) {
        const QByteArray utf8 = s.toUtf8();
        if (utf8.size() > kMaxLookTextBytes)
            CannotSave(QStringLiteral("the %1 is longer than %2 bytes")
                           .arg(QLatin1String(what))
                           .arg(kMaxLookTextBytes));
        u32(static_cast<std::uint32_t>(utf8.size()));
        out_.append(utf8);
    }
    // Position may be negative, width and height may not. A default QRect passes as 0, 0, 0 x 0,
    // which is how a layer without an unblended place is written. FieldReader::rect applies the
    // same bounds, so what is accepted here can be read again.
    void rect(const QRect& r, const char* what) {
        const auto coordinate = [&](int v, int low) {
            if (v < low || v > kMaxLookCoordinate)
                CannotSave(QStringLiteral("the %1 lies beyond the stage's bounds")
                               .arg(QLatin1String(what)));
            i32(v);
        };
        coordinate(r.x(), -kMaxLookCoordinate);
        coordinate(r.y(), -kMaxLookCoordinate);
        coordinate(r.width(), 0);
        coordinate(r.height(), 0);
    }
    void bytes(const QByteArray& b) { out_.append(b); }
    const QByteArray& data() const { return out_; }

private:
    QByteArray out_;
};

// Appends one whole chunk: tag, payload length, payload, checksum. The size limit is tested first,
// so a refused chunk leaves `out` as it was. With an empty payload the chunk is 12 bytes long.
void AppendChunk(QByteArray& out, std::uint32_t tag, const QByteArray& payload) {
    if (out.size() + payload.size() + kChunkOverhead > kMaxLookFileBytes)
        CannotSave(QStringLiteral("it would be larger than %1 bytes").arg(kMaxLookFileBytes));
    Fields f;
    f.u32(tag);
    f.u32(static_cast<std::uint32_t>(payload.size()));
    out.append(f.data());
    out.append(payload);
    Fields crc;
    crc.u32(Checksum(tag, payload.constData(), payload.size()));
    out.append(crc.data());
}

QByteArray PngOf(const QImage& picture) {
    // The pixel words as they are, so premultiplied pixels and the unused byte of Format_RGB32
    // come back exactly; an opaque Format_RGB32 picture as plain RGB.
    if (!Is32Bit(picture.format()))
        CannotSave(QStringLiteral("a picture is in a pixel format (%1) a look file does not hold")
                       .arg(int(picture.format())));
    QImage words = picture;
    if (!(picture.format() == QImage::Format_RGB32 && AllOpaqueWords(picture)))
        words = QImage(picture.constBits(), picture.width(), picture.height(),
                       picture.bytesPerLine(), QImage::Format_ARGB32);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(words))
        CannotSave(QStringLiteral("a picture cannot be encoded: ") + writer.errorString());
    return png;
}

// Format, width and height are stored next to the encoded data, so the reader can refuse a picture
// before decoding it and knows which format to give the pixel words. A non-null `jpeg` is stored
// as it is, and `picture` then supplies just these three values.
QByteArray PictureRecord(const QImage& picture, const QByteArray* jpeg) {
    Fields f;
    f.u8(static_cast<std::uint8_t>(jpeg != nullptr ? Coding::Jpeg : Coding::Png));
    f.u32(static_cast<std::uint32_t>(picture.format()));
    f.u32(static_cast<std::uint32_t>(picture.width()));
    f.u32(static_cast<std::uint32_t>(picture.height()));
    const QByteArray data = jpeg != nullptr ? *jpeg : PngOf(picture);
    f.u32(static_cast<std::uint32_t>(data.size()));
    f.bytes(data);
    return f.data();
}

// The order of the fields must match ReadHeaderPayload. The member name has to stay the first one,
// because WithMemberName replaces the front of the payload and copies the rest unread.
QByteArray HeaderPayload(const LookFile& look) {
    Fields f;
    f.text(look.memberName, "member name");
    // The moment is kept in UTC milliseconds together with the offset, so the clock time at the
    // place of saving can be shown again. An invalid date is written as the marker with offset 0.
    if (look.date.isValid()) {
        f.i64(look.date.toMSecsSinceEpoch());
        f.i32(look.date.offsetFromUtc());
    } else {
        f.i64(kNoDate);
        f.i32(0);
    }
    // Tested before the cast, as the field is a single byte and a larger number would be cut down
    // to a wrong one.
    if (look.saveScale < 0 || look.saveScale > kMaxLookSaveScale)
        CannotSave(QStringLiteral("the save scale %1 is not one of 0 to %2")
                       .arg(look.saveScale)
                       .arg(kMaxLookSaveScale));
    f.u8(static_cast<std::uint8_t>(look.saveScale));
    if (look.itemDescriptions.size() > kMaxLookItems)
        CannotSave(QStringLiteral("it describes more than %1 items").arg(kMaxLookItems));
    f.u32(static_cast<std::uint32_t>(look.itemDescriptions.size()));
    for (auto it = look.itemDescriptions.cbegin(); it != look.itemDescriptions.cend(); ++it) {
        f.text(it.key(), "item key");
        f.text(it.value(), "item description");
    }
    return f.data();
}

// --- reading ----------------------------------------------------------------------------------

// Reads a chunk's fields in order; a chunk that ends before them is damaged.
class FieldReader {
public:
    FieldReader(const QByteArray& data, QString where) : data_(data), where_(std::move(where)) {}

    // Like every other read here, this goes through take(), which checks that the bytes exist
    // before they are touched.
    std::uint8_t u8() { return static_cast<std::uint8_t>(*take(1)); }
    std::uint16_t u16() {
        const char* p = take(2);
        return static_cast<std::uint16_t>(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
    }
    std::uint32_t u32() {
        // The low half is read in a statement of its own. Within one expression the two calls
        // could run in either order, and the halves could be swapped. u64() does the same for this
        // reason.
        const std::uint32_t low = u16();
        return low | (std::uint32_t(u16()) << 16);
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    std::uint64_t u64() {
        const std::uint64_t low = u32();
        return low | (std::uint64_t(u32()) << 32);
    }
    std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
    double f64() {
        const std::uint64_t bits = u64();
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QString text(const char* what) {
        const std::uint32_t size = u32();
        // The length is compared with the limit before it is used, so a corrupt one is reported as
        // such rather than as a chunk that ends too early.
        if (size > static_cast<std::uint32_t>(kMaxLookTextBytes))
            Damaged(QStringLiteral("%1: its %2 of %3 bytes is longer than %4")
                        .arg(where_, QLatin1String(what))
                        .arg(size)
                        .arg(kMaxLookTextBytes));
        const char* p = take(size);
        // A leading byte order mark is part of the text, as written.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        QString s = decoder.decode(QByteArrayView(p, size));
        // Invalid byte sequences are refused here instead of being silently turned into
        // replacement characters.
        if (decoder.hasError())
            Damaged(
                QStringLiteral("%1: its %2 is not UTF-8 text").arg(where_, QLatin1String(what)));
        return s;
    }
    QRect rect(const char* what) {
        // Read one by one into named values, as the order in which the arguments of a single call
        // are evaluated is not fixed.
        const std::int32_t x = i32();
        const std::int32_t y = i32();
        const std::int32_t w = i32();
        const std::int32_t h = i32();
        const auto inside = [](std::int32_t v, std::int32_t low) {
            return v >= low && v <= kMaxLookCoordinate;
        };
        if (!inside(x, -kMaxLookCoordinate) || !inside(y, -kMaxLookCoordinate) || !inside(w, 0) ||
            !inside(h, 0))
            Damaged(QStringLiteral("%1: its %2 (%3, %4, %5 x %6) lies beyond the stage's bounds")
                        .arg(where_, QLatin1String(what))
                        .arg(x)
                        .arg(y)
                        .arg(w)
                        .arg(h));
        return QRect(x, y, w, h);
    }
    // The bytes of a length given before them, shared with the file's bytes.
    QByteArray bytes(std::uint32_t size) {
        const char* p = take(size);
        return QByteArray::fromRawData(p, static_cast<qsizetype>(size));
    }
    const QString& where() const { return where_; }

private:
    // Hands out the next `n` bytes and moves past them. `n` is compared with what is left instead
    // of being added to the position, so a huge length cannot overflow. With 10 bytes and the
    // position at 8, a request for 4 fails because 4 is more than 2.
    const char* take(std::uint64_t n) {
        if (n > static_cast<std::uint64_t>(data_.size() - at_))
            Damaged(QStringLiteral("%1 ends before its fields").arg(where_));
        const char* p = data_.constData() + at_;
        at_ += static_cast<qsizetype>(n);
        return p;
    }

    // A reference, not a copy: the bytes given to the constructor must outlive the reader and
    // anything that bytes() returned from them.
    const QByteArray& data_;
    QString where_;
    qsizetype at_ = 0;
};

// Reads `length` bytes at `offset` of the file or of the bytes in memory; false when they cannot
// be had (the file shrank or cannot be read).
using Fetch = std::function<bool(qint64 offset, qint64 length, QByteArray& out)>;

struct ChunkHead {
    std::uint32_t tag = 0;
    // The payload starts 8 bytes after this offset, behind tag and length, and the checksum
    // follows directly after the payload.
    qint64 offset = 0; // of the chunk's first byte
    qint64 length = 0; // of its payload
};

// Walks the chunks after the prefix, checking every length against the file's size before
// anything is read.
class ChunkWalker {
public:
    ChunkWalker(qint64 size, Fetch fetch) : size_(size), fetch_(std::move(fetch)) {}

    // Checks the magic and the version; the walk starts after them.
    void readPrefix(int& major, int& minor) {
        QByteArray prefix;
        // A file shorter than the prefix is fetched as far as it goes, so the checks below can
        // tell an empty, a foreign and a cut-short file apart.
        const qint64 have = std::min(size_, kPrefixBytes);
        if (!fetch_(0, have, prefix))
            Fail(QStringLiteral("it cannot be read"));
        if (prefix.isEmpty())
            Fail(QStringLiteral("it is empty"));
        // Compares as many magic bytes as there are. A file holding just the five letters TAVIX
        // matches so far and is reported as cut short, while one starting with other bytes is
        // called no look file.
        const qsizetype magicHave = std::min<qsizetype>(prefix.size(), sizeof kMagic);
        if (std::memcmp(prefix.constData(), kMagic, static_cast<std::size_t>(magicHave)) != 0)
            Fail(QStringLiteral("it is not a look file"));
        if (prefix.size() < kPrefixBytes)
            Fail(QStringLiteral("it is cut short: it ends inside its first %1 bytes")
                     .arg(kPrefixBytes));
        FieldReader f(prefix, QStringLiteral("the version"));
        f.bytes(sizeof kMagic);
        major = f.u16();
        minor = f.u16();
        // The major version alone decides. A higher minor version is read, and chunks with unknown
        // tags are passed over by the callers.
        if (major > kLookMajorVersion)
            Fail(QStringLiteral("it was made by a newer version of the program (look format "
                                "%1.%2; this version reads %3.x and older)")
                     .arg(major)
                     .arg(minor)
                     .arg(kLookMajorVersion));
        if (major < 1)
            Damaged(
                QStringLiteral("its format version %1.%2 does not exist").arg(major).arg(minor));
        at_ = kPrefixBytes;
    }

    // The next chunk, or nullopt at the end chunk. A chunk that runs past the end of the file
    // is refused when its payload is read or the walk goes past it, so the header reader can stop
    // in front of a cut-short picture.
    std::optional<ChunkHead> next() {
        // The previous call returned a chunk that runs past the end of the file. Nothing can
        // follow it, so going on is an error.
        if (!cutShort_.isEmpty())
            Fail(cutShort_);
        // Tag and length need 8 bytes. A position exactly at the end means that the file stops
        // cleanly between two chunks but has no end chunk, which gets a message of its own.
        if (size_ - at_ < 8)
            Fail(at_ == size_ ? QStringLiteral("it is cut short: it ends before its end chunk")
                              : QStringLiteral("it is cut short: it ends inside a chunk at byte %1")
                                    .arg(at_));
        QByteArray head;
        if (!fetch_(at_, 8, head))
            Fail(QStringLiteral("it cannot be read at byte %1").arg(at_));
        FieldReader f(head, QStringLiteral("a chunk"));
        ChunkHead c;
        c.tag = f.u32();
        c.length = f.u32();
        c.offset = at_;
        if (++chunks_ > kMaxLookChunks)
            Damaged(QStringLiteral("it has more than %1 chunks").arg(kMaxLookChunks));
        // Tests against the space that is left. In a file of 100 bytes with a chunk at 80, the
        // payload may have at most 100 - 80 - 12 = 8 bytes. With 10 bytes left the limit is -2, so
        // even an empty payload is too long.
        if (c.length > size_ - at_ - kChunkOverhead) {
            cutShort_ = QStringLiteral("it is cut short: chunk %1 at byte %2 holds %3 bytes, "
                                       "but the file ends %4 bytes after the chunk's start")
                            .arg(TagName(c.tag))
                            .arg(at_)
                            .arg(c.length)
                            .arg(size_ - at_);
            // Callers take nullopt for the proper end of the file, so a cut-short end chunk has to
            // fail at once instead of being returned.
            if (c.tag == kEndTag)
                Fail(cutShort_);
            return c;
        }
        // The position moves on whether or not the payload is read later. A chunk that the caller
        // skips therefore costs 8 bytes of reading, and its checksum is not verified.
        at_ += kChunkOverhead + c.length;
        if (c.tag == kEndTag)
            return std::nullopt;
        return c;
    }

    // The chunk's payload, its checksum checked.
    QByteArray payload(const ChunkHead& c) {
        // Ask for a payload before calling next() again: once a chunk was found to be cut short,
        // every payload is refused, even that of an earlier chunk.
        if (!cutShort_.isEmpty())
            Fail(cutShort_);
        QByteArray data;
        QByteArray stored;
        if (!fetch_(c.offset + 8, c.length, data) || !fetch_(c.offset + 8 + c.length, 4, stored))
            Fail(QStringLiteral("it cannot be read at byte %1").arg(c.offset));
        const bool intact = FieldReader(stored, TagName(c.tag)).u32() ==
                            Checksum(c.tag, data.constData(), data.size());
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
        // In a fuzzing build a wrong checksum does not stop the reading, so altered input still
        // gets to the field and picture parsers. Other builds refuse the chunk.
        static_cast<void>(intact);
#else
        if (!intact)
            Damaged(QStringLiteral("chunk %1 at byte %2 fails its checksum")
                        .arg(TagName(c.tag))
                        .arg(c.offset));
#endif
        return data;
    }

    QString where(const ChunkHead& c) const {
        return QStringLiteral("chunk %1 at byte %2").arg(TagName(c.tag)).arg(c.offset);
    }

private:
    qint64 size_;
    Fetch fetch_;
    qint64 at_ = 0;
    int chunks_ = 0;
    // The message for a chunk that runs past the end. While it is empty, no such chunk has been
    // met.
    QString cutShort_;
};

// The payload of the header or the thumbnail, which the header reader reads into memory.
QByteArray HeaderChunkPayload(ChunkWalker& walker, const ChunkHead& c) {
    // Checked before the payload is fetched, because fetching from a file first allocates a buffer
    // of the full length.
    if (c.length > kMaxHeaderChunkBytes)
        Damaged(QStringLiteral("%1 is longer than %2 bytes")
                    .arg(walker.where(c))
                    .arg(kMaxHeaderChunkBytes));
    return walker.payload(c);
}

// Gives out views of `bytes` without copying. The array must therefore outlive the returned
// function, and also the payloads and picture records taken from it.
Fetch FetchFromBytes(const QByteArray& bytes) {
    return [&bytes](qint64 offset, qint64 length, QByteArray& out) {
        if (offset < 0 || length < 0 || offset + length > bytes.size())
            return false;
        out = QByteArray::fromRawData(bytes.constData() + offset, static_cast<qsizetype>(length));
        return true;
    };
}

// Reads each range into a buffer of its own. The descriptor is borrowed, so the caller has to keep
// the file open for as long as the function is in use.
Fetch FetchFromFile(int fd) {
    return [fd](qint64 offset, qint64 length, QByteArray& out) {
        out.resize(static_cast<qsizetype>(length));
        return ReadFileAt(fd, offset, out.data(), length);
    };
}

// Fills `h` in the order in which HeaderPayload wrote the fields. It throws at the first bad one,
// and `h` may then be partly filled. Bytes after the last known field are not looked at.
void ReadHeaderPayload(const QByteArray& payload, const QString& where, LookHeader& h) {
    FieldReader f(payload, where);
    h.memberName = f.text("member name");
    const std::int64_t ms = f.i64();
    const std::int32_t offset = f.i32();
    // With the marker, the date stays as the caller passed it in and the stored offset is ignored.
    if (ms != kNoDate) {
        if (ms < kFirstDateMs || ms > kLastDateMs || offset < -kMaxUtcOffsetSeconds ||
            offset > kMaxUtcOffsetSeconds)
            Damaged(QStringLiteral("%1: its date is out of range").arg(where));
        h.date = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
    }
    h.saveScale = f.u8();
    if (h.saveScale > kMaxLookSaveScale)
        Damaged(QStringLiteral("%1: its save scale %2 is not one of 0 to %3")
                    .arg(where)
                    .arg(h.saveScale)
                    .arg(kMaxLookSaveScale));
    const std::uint32_t items = f.u32();
    if (items > static_cast<std::uint32_t>(kMaxLookItems))
        Damaged(QStringLiteral("%1: it describes %2 items, more than %3")
                    .arg(where)
                    .arg(items)
                    .arg(kMaxLookItems));
    // The count is not used to reserve memory. Each entry needs at least the 8 bytes of its two
    // lengths, so a false count soon runs into the end of the chunk.
    for (std::uint32_t i = 0; i < items; ++i) {
        // Read before the insert call, since key and description as two arguments could be read in
        // the wrong order.
        const QString key = f.text("item key");
        h.itemDescriptions.insert(key, f.text("item description"));
    }
}

// A picture's record: checked before any pixel is decoded.
struct PictureEntry {
    Coding coding = Coding::Png;
    QImage::Format format = QImage::Format_Invalid;
    int width = 0;
    int height = 0;
    // When the look is decoded from memory, this is a view into those bytes and must not outlive
    // them.
    QByteArray data;
    // Names the picture in error messages, for example "picture 3".
    QString what;
};

// Reads what PictureRecord wrote and refuses bad values without decoding anything. `maxSide`
// bounds both sides: the thumbnail is given a tight limit, the other pictures just the range of
// int, which makes the casts below exact.
PictureEntry ReadPictureRecord(const QByteArray& payload, const QString& what, int maxSide) {
    FieldReader f(payload, what);
    PictureEntry e;
    e.what = what;
    const std::uint8_t coding = f.u8();
    if (coding != std::uint8_t(Coding::Png) && coding != std::uint8_t(Coding::Jpeg))
        Damaged(QStringLiteral("%1 is coded in an unknown way (%2)").arg(what).arg(coding));
    e.coding = static_cast<Coding>(coding);
    const std::uint32_t format = f.u32();
    if (format <= std::uint32_t(QImage::Format_Invalid) ||
        format >= std::uint32_t(QImage::NImageFormats))
        Damaged(QStringLiteral("%1 has an unknown pixel format (%2)").arg(what).arg(format));
    e.format = static_cast<QImage::Format>(format);
    if (!Is32Bit(e.format))
        Damaged(QStringLiteral("%1 has a pixel format (%2) a look file does not hold")
                    .arg(what)
                    .arg(format));
    // The writer uses the JPEG in place of a picture equal to what it decodes to, so a record with
    // any other format contradicts itself.
    if (e.coding == Coding::Jpeg && e.format != QImage::Format_RGB32)
        Damaged(QStringLiteral("%1 is a JPEG photo in a pixel format other than RGB32").arg(what));
    const std::uint32_t w = f.u32();
    const std::uint32_t h = f.u32();
    if (w == 0 || h == 0)
        Damaged(QStringLiteral("%1 has no pixels").arg(what));
    // The product is taken in 64 bits. 65536 x 65536 would wrap to 0 in 32 bits and pass for a
    // tiny picture.
    if (std::uint64_t(w) * h > std::uint64_t(kMaxPicturePixels) || w > std::uint32_t(maxSide) ||
        h > std::uint32_t(maxSide))
        Damaged(QStringLiteral("%1 is too large: %2 x %3 pixels").arg(what).arg(w).arg(h));
    e.width = static_cast<int>(w);
    e.height = static_cast<int>(h);
    e.data = f.bytes(f.u32());
    return e;
}

// Decodes one record and holds the result to the size and format stored with it. Decoder errors
// are turned into LookError with the picture's name, so callers have one kind of failure to
// handle.
QImage DecodePicture(const PictureEntry& e) {
    QImage picture;
    if (e.coding == Coding::Jpeg) {
        try {
            picture = JpegToBitmap(e.data);
        } catch (const ImageError& error) {
            Damaged(QStringLiteral("%1 does not decode: %2")
                        .arg(e.what, QString::fromStdString(error.what())));
        }
    } else {
        // QBuffer wants a non-const array. The copy shares its data, and opening it for reading
        // leaves the bytes alone.
        QByteArray data = e.data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        // The pixels must come back exactly as they were stored, so orientation data in the PNG
        // must not turn them.
        reader.setAutoTransform(false);
        // The size comes from the PNG's own header, before the pixels are decoded. A record that
        // claims 10 x 10 for a huge picture is thus refused before memory is spent on it.
        const QSize size = reader.size();
        if (size != QSize(e.width, e.height))
            Damaged(QStringLiteral("%1 is not the %2 x %3 PNG picture it says it is")
                        .arg(e.what)
                        .arg(e.width)
                        .arg(e.height));
        picture = reader.read();
        if (picture.isNull())
            Damaged(QStringLiteral("%1 does not decode: %2").arg(e.what, reader.errorString()));
    }
    if (picture.size() != QSize(e.width, e.height))
        Damaged(QStringLiteral("%1 decodes to %2 x %3 pixels instead of %4 x %5")
                    .arg(e.what)
                    .arg(picture.width())
                    .arg(picture.height())
                    .arg(e.width)
                    .arg(e.height));
    // The pixel words as written (PngOf): reinterpreted, never converted. A picture decoded in
    // its own format (a JPEG photo, an opaque item) already holds them: a 12-MP photo is not
    // copied again.
    if (picture.format() == e.format)
        return picture;
    // Brings the decoded pixels to the layout PngOf wrote. A premultiplied picture was stored
    // under the ARGB32 label, so its words are in place here and just get their own format name
    // back below.
    if (picture.format() != QImage::Format_ARGB32)
        picture = picture.convertToFormat(QImage::Format_ARGB32);
    if (!picture.reinterpretAsFormat(e.format))
        Damaged(QStringLiteral("%1 does not fit its pixel format").arg(e.what));
    return picture;
}

// Returns a pointer into the category table, or null for an unknown key. Null is not an error
// here: it marks a layer that is dropped while the rest of the look loads.
const Category* CategoryByKey(const QString& key) {
    for (const Category& c : Categories())
        if (c.key == key)
            return &c;
    return nullptr;
}

// A layer whose pictures are still indices. DecodeLookBytes puts the images in after all
// references have been checked.
struct LayerEntry {
    CompositionLayer layer;
    std::uint32_t chosen = kNoPicture;
    std::uint32_t shown = kNoPicture;
    std::uint32_t unblended = kNoPicture;
    bool known = true; // false: a category this program does not have
};

// Reads the fields in the order in which EncodeLook writes them. Each field is present for every
// kind of layer, so those that do not apply are read too, to keep the position right.
LayerEntry ReadLayerRecord(const QByteArray& payload, const QString& what) {
    FieldReader f(payload, what);
    LayerEntry e;
    CompositionLayer& l = e.layer;
    const std::uint8_t kind = f.u8();
    // Logo serves as the highest known kind, as Camera does for the source below. A value added
    // after either is refused until its test is moved.
    if (kind > std::uint8_t(LayerKind::Logo))
        Damaged(QStringLiteral("%1 has an unknown kind (%2)").arg(what).arg(kind));
    l.kind = static_cast<LayerKind>(kind);
    const QString category = f.text("category");
    if (l.kind == LayerKind::Item || l.kind == LayerKind::Twin) {
        if (category.isEmpty())
            Damaged(QStringLiteral("%1 is an item's layer without a category").arg(what));
        l.category = CategoryByKey(category);
        e.known = l.category != nullptr;
    }
    const std::uint8_t flags = f.u8();
    l.visible = (flags & kVisible) != 0;
    l.mirrored = (flags & kMirrored) != 0;
    l.blended = (flags & kBlended) != 0;
    l.place = f.rect("place");
    e.chosen = f.u32();
    e.shown = f.u32();
    e.unblended = f.u32();
    // The rectangle is in the record even when the flag is not set, so it has to be read before
    // the flag decides whether it counts.
    const QRect unblendedPlace = f.rect("unblended place");
    if ((flags & kHasUnblended) != 0)
        l.unblended = CompositionLayer::Unblended{QImage(), unblendedPlace};
    const std::uint8_t source = f.u8();
    if (source > std::uint8_t(LayerSource::Kind::Camera))
        Damaged(QStringLiteral("%1 has an unknown source (%2)").arg(what).arg(source));
    l.source.kind = static_cast<LayerSource::Kind>(source);
    l.source.name = f.text("source name");
    l.itemKey = f.text("item key");
    const double angle = f.f64();
    if (!std::isfinite(angle))
        Damaged(QStringLiteral("%1 has an angle that is not a number").arg(what));
    // Any angle is one, kept in (-180, 180] as the turn keeps it.
    TransparentItem turned;
    // A temporary item borrowed to bring the angle into range by the same rule as a turn made in
    // the program. Nothing but its angle is used.
    TurnTransparentItem(turned, angle);
    l.angle = turned.angle;
    l.opacity = f.u8();
    return e;
}

// Every picture decoded, the JPEG ones (the photo) on this thread while a second one decodes the
// PNG ones (the items), or all here when no thread can be started. A picture that does not decode
// is reported as the one met first in the file's order would be.
std::vector<QImage> DecodePictures(const std::vector<PictureEntry>& pictures) {
    // Both vectors get their full size before the thread starts. Each index belongs to one of the
    // two passes, so the threads write to different elements and need no lock.
    std::vector<QImage> decoded(pictures.size());
    std::vector<std::exception_ptr> failed(pictures.size());
    const auto decodeWhere = [&](bool jpeg) {
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if ((pictures[i].coding == Coding::Jpeg) != jpeg)
                continue;
            try {
                decoded[i] = DecodePicture(pictures[i]);
            } catch (...) {
                // An exception that left the second thread would end the program, and one on this
                // thread would skip the join. Both are kept by index and thrown after the two
                // passes are done.
                failed[i] = std::current_exception();
            }
        }
    };
    const bool both = std::any_of(pictures.begin(), pictures.end(),
                                  [](const PictureEntry& p) { return p.coding == Coding::Jpeg; }) &&
                      std::any_of(pictures.begin(), pictures.end(),
                                  [](const PictureEntry& p) { return p.coding != Coding::Jpeg; });
    std::thread second;
    if (both) {
        try {
            // The function works on references to local variables, so the thread has to be joined
            // before this function returns.
            second = std::thread(decodeWhere, false);
        } catch (const std::system_error&) {
            // No thread to spare: this one decodes them below.
        }
    }
    decodeWhere(true);
    // Without a second thread the PNG pass runs here. When there are JPEG pictures alone, it finds
    // nothing to do.
    if (second.joinable())
        second.join();
    else
        decodeWhere(false);
    for (const std::exception_ptr& e : failed) {
        if (e)
            std::rethrow_exception(e);
    }
    return decoded;
}

// Works in two phases. The walk first checks and collects the records of all chunks, then limits
// and references are verified across chunks, and only after that are pictures decoded and attached
// to the layers. The picture records are views of `bytes`, but nothing in the returned look still
// points there.
LookFile DecodeLookBytes(const QByteArray& bytes) {
    ChunkWalker walker(bytes.size(), FetchFromBytes(bytes));
    LookHeader header;
    walker.readPrefix(header.majorVersion, header.minorVersion);

    bool haveHeader = false;
    bool haveThumbnail = false;
    std::vector<PictureEntry> pictures;
    std::vector<LayerEntry> layers;
    std::optional<PictureEntry> thumbnail;
    while (const std::optional<ChunkHead> c = walker.next()) {
        const QString where = walker.where(*c);
        // ReadLookHeader and WithMemberName also insist on the header as the first chunk, so the
        // three agree on which files are valid.
        if (!haveHeader && c->tag != kHeaderTag)
            Damaged(QStringLiteral("its first chunk is %1, not the header").arg(TagName(c->tag)));
        if (c->tag == kHeaderTag) {
            if (haveHeader)
                Damaged(QStringLiteral("it has a second header (%1)").arg(where));
            haveHeader = true;
            ReadHeaderPayload(HeaderChunkPayload(walker, *c), where, header);
        } else if (c->tag == kThumbnailTag) {
            if (haveThumbnail)
                Damaged(QStringLiteral("it has a second thumbnail (%1)").arg(where));
            // The header reader stops at the first picture or layer.
            if (!pictures.empty() || !layers.empty())
                Damaged(QStringLiteral("its thumbnail comes after its pictures (%1)").arg(where));
            haveThumbnail = true;
            thumbnail = ReadPictureRecord(HeaderChunkPayload(walker, *c),
                                          QStringLiteral("the thumbnail"), kMaxLookThumbnailSide);
        } else if (c->tag == kPictureTag) {
            // Tested before the new picture is added, so the table can reach the limit but not
            // pass it.
            if (pictures.size() >= std::size_t(kMaxLookPictures))
                Damaged(QStringLiteral("it holds more than %1 pictures").arg(kMaxLookPictures));
            pictures.push_back(ReadPictureRecord(
                walker.payload(*c), QStringLiteral("picture %1").arg(pictures.size() + 1),
                std::numeric_limits<int>::max()));
        } else if (c->tag == kLayerTag) {
            if (layers.size() >= std::size_t(kMaxLookLayers))
                Damaged(QStringLiteral("it holds more than %1 layers").arg(kMaxLookLayers));
            layers.push_back(ReadLayerRecord(walker.payload(*c),
                                             QStringLiteral("layer %1").arg(layers.size() + 1)));
        }
        // Any other chunk belongs to a later version and is left out.
    }
    if (!haveHeader)
        Damaged(QStringLiteral("it has no header"));

    // Every reference and the total size are checked before a pixel is decoded.
    std::int64_t pixels = 0;
    // Each picture has already passed its own limit; this bounds the sum, as many permitted
    // pictures could still need too much memory together.
    for (const PictureEntry& p : pictures)
        pixels += std::int64_t(p.width) * p.height;
    if (pixels > kMaxLookTotalPixels)
        Damaged(QStringLiteral("its pictures hold %1 pixels together, more than %2")
                    .arg(pixels)
                    .arg(kMaxLookTotalPixels));
    // Layers of an unknown category are checked as well, although they are dropped later. Message
    // numbers count from 1, so index 0 is called picture 1.
    for (std::size_t i = 0; i < layers.size(); ++i)
        for (const std::uint32_t ref : {layers[i].chosen, layers[i].shown, layers[i].unblended})
            if (ref != kNoPicture && ref >= pictures.size())
                Damaged(QStringLiteral("layer %1 refers to picture %2; the file holds %3")
                            .arg(i + 1)
                            .arg(qint64(ref) + 1)
                            .arg(pictures.size()));

    LookFile look;
    look.memberName = header.memberName;
    look.date = header.date;
    look.saveScale = header.saveScale;
    look.itemDescriptions = header.itemDescriptions;
    if (thumbnail)
        look.thumbnail = DecodePicture(*thumbnail);
    const std::vector<QImage> decoded = DecodePictures(pictures);
    for (const PictureEntry& p : pictures) {
        // The first JPEG is taken as the photo's own file. The bytes are copied, because the
        // record is a view that ends with the input.
        if (p.coding == Coding::Jpeg && look.photoJpeg.isEmpty())
            look.photoJpeg = QByteArray(p.data.constData(), p.data.size());
    }
    // Images share their pixels when copied, so layers that refer to one index get one picture
    // with one cache key. EncodeLook recognises that key and stores the picture once again when
    // the look is saved.
    const auto picture = [&decoded](std::uint32_t ref) {
        return ref == kNoPicture ? QImage() : decoded[ref];
    };
    std::vector<CompositionLayer> out;
    for (LayerEntry& e : layers) {
        // A category this program does not have: the layer is left out.
        if (!e.known)
            continue;
        CompositionLayer& l = e.layer;
        l.chosen = picture(e.chosen);
        l.shown = picture(e.shown);
        if (l.unblended)
            l.unblended->picture = picture(e.unblended);
        // An item shown as its chosen picture with transparency is a transparent layer: its place
        // is the unturned rectangle. Any other layer is keyed, its angle and opacity baked in.
        const bool item = l.kind == LayerKind::Item || l.kind == LayerKind::Twin;
        // Compares the indices, not the pixels: chosen 2 and shown 2 mean one picture shown as it
        // is. With chosen 2 and shown 3 the layer counts as keyed, even if both pictures look
        // alike.
        if (item && e.chosen != kNoPicture && e.chosen == e.shown && HasTransparency(l.chosen)) {
            if (l.chosen.format() != QImage::Format_ARGB32_Premultiplied) {
                l.chosen = l.chosen.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                l.shown = l.chosen;
            }
            l.transparent = true;
            // The stored rectangle becomes the unturned one, which is also what EncodeLook writes
            // for such a layer. `place` is then replaced by the box computed from the layer, so it
            // is derived on each load and not kept in the file.
            l.unturned = l.place;
            l.unblended.reset();
            l.place = TransparentItemBox(TransparentItemOf(l, false));
        } else {
            // Whatever angle and opacity the record held, a keyed layer starts from neutral
            // values, or a turn already in its picture could count twice.
            l.angle = 0;
            l.opacity = 255;
        }
        out.push_back(std::move(l));
    }
    look.composition = Composition(std::move(out));
    return look;
}

// Puts the path in front of the message and keeps the exception type, so callers still catch
// LookError.
[[noreturn]] void RethrowFor(const QString& path, const LookError& e) {
    throw LookError(QStringLiteral("Cannot read the look file %1: %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(e.what()))
                        .toStdString());
}

} // namespace

// A null image means that the look has no logo layer.
QImage LookFile::logo() const {
    const int index = composition.logoIndex();
    return index < 0 ? QImage() : composition.layer(index).shown;
}

LookHeader LookFile::header() const {
    LookHeader h;
    h.memberName = memberName;
    h.date = date;
    h.saveScale = saveScale;
    h.itemDescriptions = itemDescriptions;
    h.thumbnail = thumbnail;
    return h;
}

// Makes an opaque picture of at most 160 pixels a side. Smaller ones are not enlarged: 800 x 600
// becomes 160 x 120, while 100 x 50 stays as it is. An empty composite gives a null image, for
// which EncodeLook writes no thumbnail chunk.
QImage MakeLookThumbnail(const QImage& composite) {
    if (composite.isNull() || composite.width() <= 0 || composite.height() <= 0)
        return {};
    constexpr int kSide = 160;
    const QImage rgb = composite.convertToFormat(QImage::Format_RGB32);
    if (rgb.width() <= kSide && rgb.height() <= kSide)
        return rgb;
    // Smooth scaling may hand back another format, hence the second conversion.
    return rgb.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Builds all layer records before writing any chunk. Making them fills the picture table, and the
// pictures stand before the layers in the file. Limits are checked along the way, and a look that
// breaks one throws without giving partial bytes.
QByteArray EncodeLook(const LookFile& look) {
    const Composition& c = look.composition;
    if (c.size() > kMaxLookLayers)
        CannotSave(QStringLiteral("it has more than %1 layers").arg(kMaxLookLayers));
    if (look.thumbnail.width() > kMaxLookThumbnailSide ||
        look.thumbnail.height() > kMaxLookThumbnailSide)
        CannotSave(QStringLiteral("its thumbnail is larger than %1 x %1 pixels")
                       .arg(kMaxLookThumbnailSide));

    // The picture table: each picture once, in the order the layers first use it.
    std::vector<QImage> pictures;
    // Maps an image's cache key to its index in the table. Copies that share pixels have the same
    // key and are stored once; equal pictures that were made separately have different keys and
    // are stored twice.
    QHash<qint64, std::uint32_t> indexOf;
    const auto refer = [&](const QImage& picture) -> std::uint32_t {
        if (picture.isNull())
            return kNoPicture;
        if (const auto it = indexOf.constFind(picture.cacheKey()); it != indexOf.cend())
            return *it;
        const auto index = static_cast<std::uint32_t>(pictures.size());
        pictures.push_back(picture);
        indexOf.insert(picture.cacheKey(), index);
        return index;
    };

    std::vector<QByteArray> layerPayloads;
    for (const CompositionLayer& l : c.layers()) {
        Fields f;
        f.u8(static_cast<std::uint8_t>(l.kind));
        const bool item = l.kind == LayerKind::Item || l.kind == LayerKind::Twin;
        // Has to come before the next field, which reads the key through this pointer.
        if (item && l.category == nullptr)
            CannotSave(QStringLiteral("an item's layer has no category"));
        f.text(item ? l.category->key : QString(), "category");
        f.u8(static_cast<std::uint8_t>((l.visible ? kVisible : 0) | (l.mirrored ? kMirrored : 0) |
                                       (l.blended ? kBlended : 0) |
                                       (l.unblended ? kHasUnblended : 0)));
        // A transparent layer stores its rectangle before the turn. Its box can be computed from
        // that and the angle, which the reader does.
        f.rect(l.transparent ? l.unturned : l.place, "place of a layer");
        f.u32(refer(l.chosen));
        f.u32(refer(l.shown));
        f.u32(l.unblended ? refer(l.unblended->picture) : kNoPicture);
        f.rect(l.unblended ? l.unblended->place : QRect(), "unblended place of a layer");
        f.u8(static_cast<std::uint8_t>(l.source.kind));
        f.text(l.source.name, "source name");
        f.text(l.itemKey, "item key");
        f.f64(l.transparent ? l.angle : kNoAngle);
        // Clamped before the cast to a byte, since 300 would otherwise wrap round to 44.
        f.u8(l.transparent ? static_cast<std::uint8_t>(std::clamp(l.opacity, 0, 255)) : kOpaque);
        layerPayloads.push_back(f.data());
    }
    if (pictures.size() > std::size_t(kMaxLookPictures))
        CannotSave(QStringLiteral("it holds more than %1 pictures").arg(kMaxLookPictures));
    std::int64_t pixels = 0;
    for (const QImage& p : pictures)
        pixels += std::int64_t(p.width()) * p.height();
    if (pixels > kMaxLookTotalPixels)
        CannotSave(QStringLiteral("its pictures hold more than %1 pixels together")
                       .arg(kMaxLookTotalPixels));

    // The photo's own JPEG stands for the picture it decodes to, bit for bit, and for no other.
    qint64 jpegPicture = 0;
    // A separate flag, so that no key value has to stand for "none".
    bool haveJpegPicture = false;
    if (const int photo = c.photoIndex(); photo >= 0 && !look.photoJpeg.isEmpty()) {
        QImage decoded;
        try {
            // A JPEG that does not decode leaves `decoded` null. No candidate matches then, and
            // the photo is stored as PNG.
            decoded = JpegToBitmap(look.photoJpeg);
        } catch (const ImageError&) {
        }
        // The shown picture is tried first, then the chosen one. If the shown photo was altered
        // but the chosen one still equals the JPEG, the chosen one is stored as JPEG and the shown
        // one as PNG.
        for (const QImage& candidate : {c.layer(photo).shown, c.layer(photo).chosen}) {
            if (!decoded.isNull() && !candidate.isNull() && SameBits(candidate, decoded)) {
                jpegPicture = candidate.cacheKey();
                haveJpegPicture = true;
                break;
            }
        }
    }

    // The length is given explicitly because kMagic has no terminating zero.
    QByteArray out(kMagic, sizeof kMagic);
    Fields version;
    version.u16(kLookMajorVersion);
    version.u16(kLookMinorVersion);
    out.append(version.data());
    AppendChunk(out, kHeaderTag, HeaderPayload(look));
    if (!look.thumbnail.isNull()) {
        // PngOf refuses formats without 32 bits per pixel, so a thumbnail in another format is
        // converted. Layer pictures are not: for them such a format stops the save.
        const QImage thumbnail = Is32Bit(look.thumbnail.format())
                                     ? look.thumbnail
                                     : look.thumbnail.convertToFormat(QImage::Format_RGB32);
        AppendChunk(out, kThumbnailTag, PictureRecord(thumbnail, nullptr));
    }
    for (const QImage& p : pictures) {
        const bool jpeg = haveJpegPicture && p.cacheKey() == jpegPicture;
        AppendChunk(out, kPictureTag, PictureRecord(p, jpeg ? &look.photoJpeg : nullptr));
    }
    for (const QByteArray& payload : layerPayloads)
        AppendChunk(out, kLayerTag, payload);
    // Lets the reader tell a complete file from one that was cut off exactly between two chunks.
    AppendChunk(out, kEndTag, QByteArray());
    return out;
}

// The bytes must stay alive during the call alone, as the result holds its own data.
LookFile DecodeLook(const QByteArray& bytes) {
    try {
        return DecodeLookBytes(bytes);
    } catch (const LookError& e) {
        throw LookError(
            (QStringLiteral("Cannot read the look: ") + QString::fromStdString(e.what()))
                .toStdString());
    }
}

// Reads from the file just the ranges it needs, so listing many looks does not load their photos.
// Chunks with unknown tags before the thumbnail are passed over, and errors carry the path.
LookHeader ReadLookHeader(const QString& path, LookThumbnail thumbnail, LookChunks chunks) {
    try {
        QString problem;
        // Has to live as long as the walker, which reads through its descriptor.
        std::optional<RegularFile> file = OpenRegularFile(path, kMaxLookFileBytes, &problem);
        if (!file)
            Fail(problem);
        ChunkWalker walker(file->size(), FetchFromFile(file->descriptor()));
        LookHeader header;
        walker.readPrefix(header.majorVersion, header.minorVersion);
        bool haveHeader = false;
        // The header comes first and the thumbnail before any picture or layer: the walk stops
        // there, so the pictures are never read.
        while (const std::optional<ChunkHead> c = walker.next()) {
            if (!haveHeader) {
                if (c->tag != kHeaderTag)
                    Damaged(QStringLiteral("its first chunk is %1, not the header")
                                .arg(TagName(c->tag)));
                ReadHeaderPayload(HeaderChunkPayload(walker, *c), walker.where(*c), header);
                haveHeader = true;
            } else if (c->tag == kThumbnailTag) {
                if (thumbnail == LookThumbnail::Skip)
                    break;
                const QByteArray payload = HeaderChunkPayload(walker, *c);
                header.thumbnail = DecodePicture(ReadPictureRecord(
                    payload, QStringLiteral("the thumbnail"), kMaxLookThumbnailSide));
                break;
            } else if (c->tag == kPictureTag || c->tag == kLayerTag) {
                break;
            }
        }
        // Reached when the very first chunk is the end chunk, so that the loop body never ran.
        if (!haveHeader)
            Damaged(QStringLiteral("it has no header"));
        if (chunks == LookChunks::WalkedToEnd) {
            while (walker.next()) {
            }
        }
        return header;
    } catch (const LookError& e) {
        RethrowFor(path, e);
    }
}

// Exchanges the name without decoding a picture. The prefix, the other header fields and all later
// chunks are copied byte for byte, so pictures and chunks unknown to this version survive. The
// header chunk gets a new length and checksum.
QByteArray WithMemberName(const QByteArray& bytes, const QString& memberName) {
    ChunkWalker walker(bytes.size(), FetchFromBytes(bytes));
    int major = 0;
    int minor = 0;
    walker.readPrefix(major, minor);
    const std::optional<ChunkHead> c = walker.next();
    if (!c || c->tag != kHeaderTag)
        Damaged(QStringLiteral("its first chunk is not the header"));
    const QByteArray payload = HeaderChunkPayload(walker, *c);
    // Read as a whole first, so a damaged header is refused rather than carried along.
    LookHeader checked;
    ReadHeaderPayload(payload, walker.where(*c), checked);
    // The name takes 4 length bytes plus its text: for "Anna" that is 4 + 4 = 8, so the copied
    // part starts at byte 8 with the date.
    const qsizetype oldNameBytes = 4 + FieldReader(payload, walker.where(*c)).u32();
    Fields name;
    name.text(memberName, "member name");
    // The bytes before the header chunk are the prefix, so the file keeps its version numbers.
    QByteArray out = bytes.left(static_cast<qsizetype>(c->offset));
    AppendChunk(out, kHeaderTag, name.data() + payload.mid(oldNameBytes));
    // Continues right behind the old header chunk, found by its old length, as the new chunk may
    // be longer or shorter.
    out.append(bytes.mid(static_cast<qsizetype>(c->offset + kChunkOverhead + c->length)));
    return out;
}

// Loads the whole file into memory and decodes it there. The picture records point into that
// array, which lives until decoding is done.
LookFile ReadLookFile(const QString& path) {
    try {
        QString problem;
        const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxLookFileBytes, &problem);
        if (!bytes)
            Fail(problem);
        return DecodeLookBytes(*bytes);
    } catch (const LookError& e) {
        RethrowFor(path, e);
    }
}

void WriteLookFile(const QString& path, const LookFile& look) {
    // Encoded completely before the file is created, so a look that cannot be saved leaves no file
    // behind.
    const QByteArray bytes = EncodeLook(look);
    const QFileInfo info(path);
    // A false result is reported as a name already taken: saving does not replace an existing
    // look.
    if (!WriteNewFile(info.absolutePath(), info.fileName(), bytes))
        Fail(QStringLiteral("Cannot save the look file %1: a file of that name exists")
                 .arg(QDir::toNativeSeparators(path)));
}

} // namespace tavix
