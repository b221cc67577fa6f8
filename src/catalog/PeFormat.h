#pragma once

// The parts of the PE/COFF image format and its resource section that the resource-module reader
// and writer use, laid out from the published format. All fields are little-endian.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tavix::pe {

inline constexpr quint16 kDosMagic = 0x5a4d;        // "MZ"
inline constexpr qint64 kDosLfanewOffset = 0x3c;    // file offset of the PE signature
inline constexpr quint32 kPeSignature = 0x00004550; // "PE\0\0"
inline constexpr qint64 kCoffHeaderSize = 20;
inline constexpr quint16 kPe32Magic = 0x10b;
inline constexpr quint16 kPe32PlusMagic = 0x20b;
// Offsets inside the optional header.
inline constexpr qint64 kPe32RvaCountOffset = 92;
inline constexpr qint64 kPe32DataDirectoriesOffset = 96;
inline constexpr qint64 kPe32PlusRvaCountOffset = 108;
inline constexpr qint64 kPe32PlusDataDirectoriesOffset = 112;
inline constexpr quint32 kResourceDirectoryIndex = 2;
inline constexpr qint64 kSectionHeaderSize = 40;

// Resource directory table (16 bytes) followed by its entries (8 bytes each): named entries
// first, then numbered ones. The high bit of an entry's first word marks a name (offset of a
// length-prefixed UTF-16 string), of its second word a subdirectory; offsets are relative to the
// start of the resource directory. A leaf is a 16-byte data entry: RVA, size, code page, 0.
inline constexpr quint64 kResDirSize = 16;
inline constexpr quint64 kResDirEntrySize = 8;
inline constexpr quint64 kResDataEntrySize = 16;
inline constexpr quint32 kResHighBit = 0x80000000u;

inline constexpr quint32 kRtCursor = 1;
inline constexpr quint32 kRtBitmap = 2;
inline constexpr quint32 kRtGroupCursor = 12;

inline bool ReadU16(const QByteArray& bytes, qint64 offset, quint16& out) {
    if (offset < 0 || offset > qint64(bytes.size()) - 2)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
    out = quint16(p[0] | (p[1] << 8));
    return true;
}

inline bool ReadU32(const QByteArray& bytes, qint64 offset, quint32& out) {
    if (offset < 0 || offset > qint64(bytes.size()) - 4)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
    out = quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
    return true;
}

// The well-known names of numbered resource types, as `tavix-pack list` prints them.
inline QString ResourceTypeName(quint32 id) {
    switch (id) {
    case 1:
        return QStringLiteral("CURSOR");
    case 2:
        return QStringLiteral("BITMAP");
    case 3:
        return QStringLiteral("ICON");
    case 4:
        return QStringLiteral("MENU");
    case 5:
        return QStringLiteral("DIALOG");
    case 6:
        return QStringLiteral("STRING");
    case 7:
        return QStringLiteral("FONTDIR");
    case 8:
        return QStringLiteral("FONT");
    case 9:
        return QStringLiteral("ACCELERATOR");
    case 10:
        return QStringLiteral("RCDATA");
    case 11:
        return QStringLiteral("MESSAGETABLE");
    case 12:
        return QStringLiteral("GROUP_CURSOR");
    case 14:
        return QStringLiteral("GROUP_ICON");
    case 16:
        return QStringLiteral("VERSION");
    case 17:
        return QStringLiteral("DLGINCLUDE");
    case 19:
        return QStringLiteral("PLUGPLAY");
    case 20:
        return QStringLiteral("VXD");
    case 21:
        return QStringLiteral("ANICURSOR");
    case 22:
        return QStringLiteral("ANIICON");
    case 23:
        return QStringLiteral("HTML");
    case 24:
        return QStringLiteral("MANIFEST");
    default:
        return QStringLiteral("#%1").arg(id);
    }
}

} // namespace tavix::pe
