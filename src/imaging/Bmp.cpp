/*
 * Reads Windows bitmaps, as whole files or as packed DIBs, into QImages, and writes pictures back
 * as 24-bit or 32-bit alpha bitmaps. Decoding has two stages inside DecodeBytes: ParseLayout
 * checks the header and fills a DibLayout, then DecodeLayout turns the pixel bytes into an image,
 * handing over to DecodeRle or DecodeAlpha where needed. The second stage relies on the checks of
 * the first, so a DibLayout must be used with the same bytes it was parsed from. Faults in the
 * data travel as BmpFault and leave DecodeBytes as ImageError. The encoders size a zeroed buffer
 * first and then write fields at fixed offsets.
 */
#include "imaging/Bmp.h"

#include "imaging/Error.h"
#include "imaging/FileBytes.h"
#include "imaging/Limits.h"
#include "imaging/Pixels.h"

#include <QDir>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tavix {

namespace {

// Compression codes of the bitmap info header.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiJpeg = 4;
constexpr std::uint32_t kBiPng = 5;
// Differs from kBiBitfields after a 40-byte header: four masks (16 bytes) follow instead of three
// (12 bytes), which moves everything behind them.
constexpr std::uint32_t kBiAlphaBitfields = 6;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kCoreHeaderSize = 12;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV5HeaderSize = 124;
constexpr std::uint32_t kColourSpaceSrgb = 0x73524742u; // 'sRGB'
constexpr std::uint32_t kIntentImages = 4;              // perceptual rendering
// Opaque black. It is also ORed into decoded colours to set their top byte to 0xff.
constexpr std::uint32_t kBlack = 0xff000000u;

// A fault in the data; the public functions add what was being read.
struct BmpFault {
    std::string what;
};

// Being noreturn lets callers go on as if the tested condition holds, and lets the JPEG/PNG case
// in ParseLayout end without a break.
[[noreturn]] void Fault(std::string what) {
    throw BmpFault{std::move(what)};
}

std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Built byte by byte, so neither the alignment of p nor the byte order of the machine matters. The
// widening casts come before the shifts so that a high top byte is not shifted into the sign bit
// of an int.
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int32_t I32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(U32(p));
}

// One colour channel described by a bit mask.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Derives shift and width from the mask: 0x7c00 gives shift 10 and 5 bits. A zero mask is
    // accepted and leaves a channel that always yields 0.
    static Channel FromMask(std::uint32_t mask) {
        Channel c;
        c.mask = mask;
        if (mask != 0) {
            c.shift = std::countr_zero(mask);
            c.bits = std::popcount(mask);
            // Adding 1 to a single run of ones clears it entirely, so the AND is zero: 0x1f &
            // 0x20. A gap leaves a bit standing: 0b101 & 0b110 = 0b100. A full 32-bit mask wraps
            // to 0 and passes.
            if (((mask >> c.shift) & ((mask >> c.shift) + 1)) != 0) {
                Fault("a colour mask is not one run of bits");
            }
        }
        return c;
    }

    // Brings a channel of any width to 0..255. bits is below 8 once the division is reached, so
    // the shift that makes maxv cannot overflow.
    std::uint32_t To8(std::uint32_t pixel) const {
        if (bits == 0) {
            return 0;
        }
        const std::uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8) {
            return v >> (bits - 8);
        }
        const std::uint32_t maxv = (1u << bits) - 1;
        // Adding half the divisor rounds to nearest: a 6-bit 32 becomes (8160 + 31) / 63 = 130,
        // and the full value 63 becomes exactly 255.
        return (v * 255 + maxv / 2) / maxv;
    }
};

// Everything the header says, checked before a pixel buffer exists.
struct DibLayout {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    std::uint32_t compression = kBiRgb;
    std::array<std::uint32_t, 256> palette{}; // RGB32; entries beyond the table are black
    // These keep zero masks for palette and 24-bit pictures, and for plain 32-bit ones without bit
    // fields, whose decoding does not go through To8.
    Channel red, green, blue;
    Channel alpha;               // straight alpha; a zero mask means opaque
    bool defaultMasks32 = false; // 32-bit 0x00RRGGBB: a plain copy
    // Counted from the start of the data, file header included, and never beyond its end, so size
    // - pixelOffset cannot wrap.
    std::size_t pixelOffset = 0;
    // Bytes from one stored row to the next. 64 bits wide so that stride times row number is
    // computed without int overflow.
    std::int64_t stride = 0;
};

// The header of a packed DIB may give an alpha mask (`withAlpha`); bitmap files stay opaque.
DibLayout ParseLayout(const std::uint8_t* data, std::size_t size, bool withFileHeader,
                      bool withAlpha) {
    // The steps below depend on their order: each length is tested before the bytes are read, and
    // base and tableStart never pass size, so the unsigned subtractions from size do not wrap.
    DibLayout layout;
    std::size_t base = 0;
    std::int64_t fileOffBits = 0;
    if (withFileHeader) {
        if (size < kFileHeaderSize) {
            Fault("the file is too short for a bitmap file header");
        }
        if (data[0] != 'B' || data[1] != 'M') {
            Fault("the file does not start with the bitmap signature BM");
        }
        fileOffBits = U32(data + 10);
        base = kFileHeaderSize;
    }
    if (size - base < 4) {
        Fault("the bitmap header is missing");
    }
    const std::uint32_t headerSize = U32(data + base);
    const bool core = headerSize == kCoreHeaderSize;
    if (!core && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124) {
        Fault("unknown bitmap header size " + std::to_string(headerSize));
    }
    // From here on every field up to headerSize can be read through h without another length test.
    if (size - base < headerSize) {
        Fault("the bitmap header is truncated");
    }
    const std::uint8_t* h = data + base;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t colorsUsed = 0;
    // The 12-byte header has unsigned 16-bit sizes, no compression field and no colour count, so
    // such a bitmap is always bottom-up and uncompressed.
    if (core) {
        width = U16(h + 4);
        height = U16(h + 6);
        layout.bitCount = U16(h + 10);
    } else {
        width = I32(h + 4);
        height = I32(h + 8);
        layout.bitCount = U16(h + 14);
        layout.compression = U32(h + 16);
        colorsUsed = U32(h + 32);
    }
    if (width <= 0) {
        Fault("the bitmap width " + std::to_string(width) + " is not positive");
    }
    if (height == 0) {
        Fault("the bitmap height is zero");
    }
    // A negative height marks rows stored from the top. The sign is kept here because height is
    // made positive next.
    layout.topDown = height < 0;
    if (height < 0) {
        height = -height;
    }
    // Both factors are 64-bit and at most 2^31, so neither the negation above nor this product can
    // overflow. The test has to come before any stride or buffer size is derived.
    if (width * height > kMaxPicturePixels) {
        Fault("the bitmap is too large (" + std::to_string(width) + " x " + std::to_string(height) +
              " pixels)");
    }
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);

    const int bpp = layout.bitCount;
    const std::uint32_t comp = layout.compression;
    const bool depthKnown = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    if (core && bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) {
        Fault("unsupported bit depth " + std::to_string(bpp) + " in an OS/2 bitmap");
    }
    // Pairs each compression with the depths it allows. DecodeLayout picks its row loop by depth
    // alone and relies on this.
    switch (comp) {
    case kBiRgb:
        if (!depthKnown) {
            Fault("unsupported bit depth " + std::to_string(bpp));
        }
        break;
    case kBiRle8:
        if (bpp != 8) {
            Fault("RLE8 compression with " + std::to_string(bpp) + " bits per pixel");
        }
        break;
    case kBiRle4:
        if (bpp != 4) {
            Fault("RLE4 compression with " + std::to_string(bpp) + " bits per pixel");
        }
        break;
    case kBiBitfields:
    case kBiAlphaBitfields:
        if (bpp != 16 && bpp != 32) {
            Fault("bit field colours with " + std::to_string(bpp) + " bits per pixel");
        }
        break;
    case kBiJpeg:
    case kBiPng:
        Fault("JPEG or PNG data inside a bitmap is not supported");
    default:
        Fault("unknown bitmap compression " + std::to_string(comp));
    }
    const bool rle = comp == kBiRle8 || comp == kBiRle4;
    if (rle && layout.topDown) {
        Fault("a compressed bitmap cannot be stored top-down");
    }

    // Colour masks: inside a V2+ header, or after a plain 40-byte header.
    std::size_t tableStart = base + headerSize;
    // Read whatever the compression is, so an uncompressed 32-bit DIB with a 56-byte or longer
    // header can carry alpha too. Shorter headers end before offset 52.
    std::uint32_t alphaMask = headerSize >= 56 ? U32(h + 52) : 0;
    if (comp == kBiBitfields || comp == kBiAlphaBitfields) {
        std::array<std::uint32_t, 3> masks{};
        if (headerSize >= 52) {
            for (int i = 0; i < 3; ++i) {
                masks[static_cast<std::size_t>(i)] = U32(h + 40 + 4 * i);
            }
        } else {
            const std::size_t maskBytes = comp == kBiAlphaBitfields ? 16 : 12;
            if (size - tableStart < maskBytes) {
                Fault("the colour masks are truncated");
            }
            for (int i = 0; i < 3; ++i) {
                masks[static_cast<std::size_t>(i)] = U32(data + tableStart + 4 * i);
            }
            if (comp == kBiAlphaBitfields) {
                alphaMask = U32(data + tableStart + 12);
            }
            // Masks behind a 40-byte header push the colour table, and in a packed DIB the pixels,
            // back by 12 or 16 bytes. Masks inside a longer header move nothing.
            tableStart += maskBytes;
        }
        layout.red = Channel::FromMask(masks[0]);
        layout.green = Channel::FromMask(masks[1]);
        layout.blue = Channel::FromMask(masks[2]);
        layout.defaultMasks32 =
            bpp == 32 && masks[0] == 0xff0000u && masks[1] == 0xff00u && masks[2] == 0xffu;
    } else if (bpp == 16) {
        // Without bit fields a 16-bit pixel is 5-5-5 with the top bit unused.
        layout.red = Channel::FromMask(0x7c00);
        layout.green = Channel::FromMask(0x03e0);
        layout.blue = Channel::FromMask(0x001f);
    } else if (bpp == 32) {
        layout.defaultMasks32 = true;
    }
    // Only 16- and 32-bit pixels have room for alpha; other depths keep ignoring the mask.
    if (withAlpha && alphaMask != 0 && (bpp == 16 || bpp == 32)) {
        if (((alphaMask >> std::countr_zero(alphaMask)) &
             ((alphaMask >> std::countr_zero(alphaMask)) + 1)) != 0) {
            Fault("the alpha mask is not one run of bits");
        }
        // DecodeAlpha reads 16-bit pixels into the low half of a 32-bit value, so mask bits above
        // that would never find any data.
        if (bpp == 16 && alphaMask > 0xffffu) {
            Fault("the alpha mask lies outside the 16-bit pixel");
        }
        // The plain-copy case may have left the channels empty. DecodeAlpha extracts each colour
        // through its mask, and the overlap test below needs the masks as well, so they are filled
        // in and the shortcut is dropped.
        if (layout.defaultMasks32) {
            layout.red = Channel::FromMask(0xff0000u);
            layout.green = Channel::FromMask(0xff00u);
            layout.blue = Channel::FromMask(0xffu);
            layout.defaultMasks32 = false;
        }
        if ((alphaMask & (layout.red.mask | layout.green.mask | layout.blue.mask)) != 0) {
            Fault("the alpha mask overlaps a colour mask");
        }
        layout.alpha = Channel::FromMask(alphaMask);
    }

    // Colour table: biClrUsed entries (all 2^depth when zero) for palette depths; deeper
    // pictures may carry an unused table that only moves the pixels back.
    const std::size_t entrySize = core ? 3 : 4;
    std::int64_t tableEntries = 0;
    if (bpp <= 8) {
        // Kept as the header states it, even above 2^depth: 300 entries at 8 bits take 1200 bytes,
        // of which 256 entries are read, yet a packed DIB's pixels start after all 1200. The
        // 64-bit type holds the largest 32-bit count times 4.
        tableEntries = (colorsUsed != 0 && !core) ? colorsUsed : (std::int64_t{1} << bpp);
    } else if (!core) {
        tableEntries = colorsUsed;
    }
    const std::int64_t readEntries = bpp <= 8 ? std::min<std::int64_t>(tableEntries, 1 << bpp) : 0;
    const std::int64_t tableBytes = tableEntries * static_cast<std::int64_t>(entrySize);
    const std::int64_t available = static_cast<std::int64_t>(size - tableStart);
    if (readEntries * static_cast<std::int64_t>(entrySize) > available) {
        Fault("the colour table is truncated");
    }
    // Filling all 256 entries first means that no index of up to 8 bits needs a range check while
    // decoding; with 16 entries in an 8-bit picture, index 20 is simply black.
    layout.palette.fill(kBlack);
    for (std::int64_t i = 0; i < readEntries; ++i) {
        const std::uint8_t* e = data + tableStart + static_cast<std::size_t>(i) * entrySize;
        layout.palette[static_cast<std::size_t>(i)] =
            kBlack | (static_cast<std::uint32_t>(e[2]) << 16) |
            (static_cast<std::uint32_t>(e[1]) << 8) | e[0];
    }

    // A file names its own pixel offset, so a gap after the table is allowed. An offset equal to
    // the file size passes here, but leaves no pixel data and is rejected by the size test below
    // or by DecodeRle.
    if (withFileHeader) {
        if (fileOffBits < static_cast<std::int64_t>(base + headerSize)) {
            Fault("the pixel data offset points into the header");
        }
        if (fileOffBits > static_cast<std::int64_t>(size)) {
            Fault("the pixel data offset lies beyond the end of the file");
        }
        layout.pixelOffset = static_cast<std::size_t>(fileOffBits);
    } else {
        // The whole table must fit here, unused entries included, because the pixel position is
        // computed from it.
        if (tableBytes > available) {
            Fault("the colour table is truncated");
        }
        layout.pixelOffset = tableStart + static_cast<std::size_t>(tableBytes);
    }

    // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, so (120 + 31) / 32
    // * 4 = 16 bytes.
    layout.stride = ((width * bpp + 31) / 32) * 4;
    // Compressed rows have no fixed length, so DecodeRle tests its input as it goes. For the
    // others, two rows of that 5-pixel picture need 16 + 15 = 31 bytes.
    if (!rle) {
        // The last row may lack its padding.
        const std::int64_t needed = layout.stride * (height - 1) + (width * bpp + 7) / 8;
        const std::int64_t have = static_cast<std::int64_t>(size - layout.pixelOffset);
        if (have < needed) {
            Fault("the pixel data is truncated (" + std::to_string(have) + " of " +
                  std::to_string(needed) + " bytes)");
        }
    }
    return layout;
}

// Runs a small command stream: byte pairs are either a run (count, value) or, with count 0, an
// escape. x and y are the pen position and may lie outside the picture; i never passes n, so n - i
// cannot wrap.
void DecodeRle(const DibLayout& layout, const std::uint8_t* d, std::size_t n, QImage& out) {
    const std::int64_t w = layout.width;
    const std::int64_t h = layout.height;
    const bool rle4 = layout.compression == kBiRle4;
    // Pixels the stream never writes keep colour 0 of the table, as in a zero-filled index buffer.
    out.fill(layout.palette[0]);
    std::int64_t x = 0;
    std::int64_t y = 0; // counted from the bottom row
    std::uint32_t* row = reinterpret_cast<std::uint32_t*>(out.scanLine(static_cast<int>(h - 1)));
    const auto put = [&](unsigned index) {
        if (x < w && row != nullptr) {
            row[x] = layout.palette[index];
        }
        ++x;
    };
    // Going past the top row leaves row null and ends the main loop, so y and row must change
    // together.
    const auto moveTo = [&](std::int64_t newY) {
        y = newY;
        row = y < h ? reinterpret_cast<std::uint32_t*>(out.scanLine(static_cast<int>(h - 1 - y)))
                    : nullptr;
    };
    std::size_t i = 0;
    // Also ends once an end-of-line code follows the top row, so the end-of-bitmap code may be
    // absent there. Running out of data with y still inside the picture is a fault.
    while (y < h) {
        if (n - i < 2) {
            Fault("the compressed pixel data ends before the end-of-bitmap code");
        }
        const unsigned count = d[i];
        const unsigned value = d[i + 1];
        i += 2;
        if (count > 0) {
            for (unsigned k = 0; k < count && x < w; ++k) {
                // In RLE4 the value holds two indices used in turn, high half first: count 5 with
                // value 0x12 gives 1, 2, 1, 2, 1.
                put(rle4 ? ((k & 1) ? (value & 0x0f) : (value >> 4)) : value);
            }
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            moveTo(y + 1);
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // move right and up
            if (n - i < 2) {
                Fault("the compressed pixel data ends inside a move code");
            }
            // x may land beyond the right edge; nothing is drawn then until an end-of-line code
            // resets it. Both offsets are read before i moves on.
            x += d[i];
            moveTo(y + d[i + 1]);
            i += 2;
        } else { // literal run, padded to a 16-bit boundary
            // RLE4 packs two pixels per byte, rounded up: 5 pixels take 3 bytes, plus one byte of
            // padding.
            const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
            if (n - i < bytes) {
                Fault("the compressed pixel data ends inside a literal run");
            }
            for (unsigned k = 0; k < value && x < w; ++k) {
                put(rle4 ? ((k & 1) ? (d[i + k / 2] & 0x0f) : (d[i + k / 2] >> 4)) : d[i + k]);
            }
            // Skips the full run even when the right edge cut the drawing short, or the next code
            // would be read from pixel data. The minimum lets the padding byte be absent at the
            // very end.
            i += std::min(bytes + (bytes & 1), n - i);
        }
    }
}

// Straight alpha in, premultiplied out, rounded to the nearest value.
std::uint32_t Premultiplied(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    // 200 at alpha 128 gives (25600 + 127) / 255 = 100. A full 255 gives the alpha itself, so no
    // channel exceeds alpha, as the premultiplied format requires.
    const auto times = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (times(r) << 16) | (times(g) << 8) | times(b);
}

// Reached for uncompressed 16- and 32-bit pixels alone, since ParseLayout sets an alpha channel
// for no other depth. Colours are scaled to 8 bits before they are multiplied by alpha.
QImage DecodeAlpha(const DibLayout& layout, const std::uint8_t* data) {
    // The size is within the pixel limit: ParseLayout checked it.
    QImage out(layout.width, layout.height, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        // An ImageError, not a BmpFault: the data is not at fault, and DecodeBytes lets it through
        // without its "Cannot decode" prefix.
        throw ImageError("Not enough memory for a picture of " + std::to_string(layout.width) +
                         " x " + std::to_string(layout.height) + " pixels");
    }
    const std::uint8_t* pixels = data + layout.pixelOffset;
    const int w = layout.width;
    const bool wide = layout.bitCount == 32;
    for (int fileRow = 0; fileRow < layout.height; ++fileRow) {
        const std::uint8_t* s = pixels + layout.stride * fileRow;
        const int y = layout.topDown ? fileRow : layout.height - 1 - fileRow;
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = wide ? U32(s + 4 * x) : U16(s + 2 * x);
            d[x] = Premultiplied(layout.red.To8(p), layout.green.To8(p), layout.blue.To8(p),
                                 layout.alpha.To8(p));
        }
    }
    return out;
}

QImage DecodeLayout(const DibLayout& layout, const std::uint8_t* data, std::size_t size) {
    // Has to come first: the loops below force every pixel opaque.
    if (layout.alpha.mask != 0) {
        return DecodeAlpha(layout, data);
    }
    QImage out = AllocateRgb32(layout.width, layout.height);
    const std::uint8_t* pixels = data + layout.pixelOffset;
    if (layout.compression == kBiRle8 || layout.compression == kBiRle4) {
        DecodeRle(layout, pixels, size - layout.pixelOffset, out);
        return out;
    }
    const int w = layout.width;
    const int bpp = layout.bitCount;
    for (int fileRow = 0; fileRow < layout.height; ++fileRow) {
        const std::uint8_t* s = pixels + layout.stride * fileRow;
        // Bottom-up data starts with the lowest row: at height 3, stored row 0 goes to y = 2.
        const int y = layout.topDown ? fileRow : layout.height - 1 - fileRow;
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        switch (bpp) {
        case 1:
            for (int x = 0; x < w; ++x) {
                // The leftmost pixel sits in the highest bit: x = 10 is bit 5 of byte 1.
                d[x] = layout.palette[(s[x >> 3] >> (7 - (x & 7))) & 1];
            }
            break;
        case 4:
            for (int x = 0; x < w; ++x) {
                d[x] = layout.palette[(x & 1) ? (s[x >> 1] & 0x0f) : (s[x >> 1] >> 4)];
            }
            break;
        case 8:
            for (int x = 0; x < w; ++x) {
                d[x] = layout.palette[s[x]];
            }
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = U16(s + 2 * x);
                d[x] = kBlack | (layout.red.To8(p) << 16) | (layout.green.To8(p) << 8) |
                       layout.blue.To8(p);
            }
            break;
        case 24:
            for (int x = 0; x < w; ++x) {
                const std::uint8_t* q = s + 3 * x;
                // Stored as blue, green, red; q[2] therefore becomes the red byte of 0xffRRGGBB.
                d[x] = kBlack | (static_cast<std::uint32_t>(q[2]) << 16) |
                       (static_cast<std::uint32_t>(q[1]) << 8) | q[0];
            }
            break;
        case 32:
            if (layout.defaultMasks32) {
                for (int x = 0; x < w; ++x) {
                    // The OR replaces whatever the fourth byte holds with 0xff.
                    d[x] = kBlack | U32(s + 4 * x);
                }
            } else {
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t p = U32(s + 4 * x);
                    d[x] = kBlack | (layout.red.To8(p) << 16) | (layout.green.To8(p) << 8) |
                           layout.blue.To8(p);
                }
            }
            break;
        default:
            break;
        }
    }
    return out;
}

// Shared by the file and the DIB readers; alpha is honoured just when there is no file header.
// Empty input fails the first length test in ParseLayout before a byte is read.
QImage DecodeBytes(const QByteArray& bytes, bool withFileHeader, const QString& what) {
    try {
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
        const auto size = static_cast<std::size_t>(bytes.size());
        const DibLayout layout = ParseLayout(data, size, withFileHeader, !withFileHeader);
        return DecodeLayout(layout, data, size);
    } catch (const BmpFault& fault) {
        // Both arguments go into one arg call, which substitutes them together, so a "%2" within a
        // path is not taken for a placeholder.
        throw ImageError(QStringLiteral("Cannot decode %1: %2")
                             .arg(what, QString::fromStdString(fault.what))
                             .toStdString());
    }
}

// Writes into bytes that must already exist, low byte first, and ignores the upper half of v.
void PutU16(QByteArray& out, std::size_t at, std::uint32_t v) {
    out[static_cast<qsizetype>(at)] = static_cast<char>(v & 0xff);
    out[static_cast<qsizetype>(at + 1)] = static_cast<char>((v >> 8) & 0xff);
}
void PutU32(QByteArray& out, std::size_t at, std::uint32_t v) {
    PutU16(out, at, v & 0xffff);
    PutU16(out, at + 2, v >> 16);
}

// The file and the packed form differ by the 14 bytes in front; head is 54 or 40, and the info
// header and pixels are written relative to it.
QByteArray Encode24(const QImage& image, bool withFileHeader) {
    if (image.isNull()) {
        throw ImageError("Cannot store an empty picture as a bitmap");
    }
    const QImage src = AsRgb32(image);
    const std::int64_t w = src.width();
    const std::int64_t h = src.height();
    const std::int64_t stride = ((w * 24 + 31) / 32) * 4;
    const std::int64_t pixelBytes = stride * h;
    const std::size_t head = (withFileHeader ? kFileHeaderSize : 0) + kInfoHeaderSize;
    const std::int64_t total = static_cast<std::int64_t>(head) + pixelBytes;
    // Sums are made in 64 bits and tested before the buffer is allocated and before the sizes are
    // narrowed to 32-bit header fields.
    if (total > INT32_MAX) {
        throw ImageError("The picture is too large to store as a bitmap");
    }
    // The zero fill supplies the header fields not written below and the padding at the end of
    // each row.
    QByteArray out(static_cast<qsizetype>(total), '\0');
    std::size_t at = 0;
    if (withFileHeader) {
        out[0] = 'B';
        out[1] = 'M';
        PutU32(out, 2, static_cast<std::uint32_t>(total));
        PutU32(out, 10, static_cast<std::uint32_t>(head));
        at = kFileHeaderSize;
    }
    PutU32(out, at, kInfoHeaderSize);
    PutU32(out, at + 4, static_cast<std::uint32_t>(w));
    // A positive height declares bottom-up rows, which is why the loop below reads the source from
    // its last row.
    PutU32(out, at + 8, static_cast<std::uint32_t>(h));
    PutU16(out, at + 12, 1);
    PutU16(out, at + 14, 24);
    PutU32(out, at + 16, kBiRgb);
    PutU32(out, at + 20, static_cast<std::uint32_t>(pixelBytes));
    // The field counts pixels per metre: 72 / 0.0254 is about 2835.
    PutU32(out, at + 24, 2835); // 72 dpi
    PutU32(out, at + 28, 2835);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data()) + head;
    for (std::int64_t y = 0; y < h; ++y) {
        const auto* s =
            reinterpret_cast<const std::uint32_t*>(src.constScanLine(static_cast<int>(h - 1 - y)));
        std::uint8_t* d = dst + stride * y;
        for (std::int64_t x = 0; x < w; ++x) {
            const std::uint32_t p = s[x];
            // The top byte of the pixel has no place in 24 bits and is dropped.
            d[3 * x] = static_cast<std::uint8_t>(p & 0xff);
            d[3 * x + 1] = static_cast<std::uint8_t>((p >> 8) & 0xff);
            d[3 * x + 2] = static_cast<std::uint8_t>((p >> 16) & 0xff);
        }
    }
    return out;
}

// Writes a packed DIB without a file header. The masks lie inside the 124-byte header, so the
// pixels follow it directly, and DecodeDib finds the alpha mask at offset 52.
QByteArray EncodeV5Alpha(const QImage& image) {
    if (image.isNull()) {
        throw ImageError("Cannot store an empty picture as a bitmap");
    }
    // Stored straight, as the format wants; Qt's conversion undoes the premultiplication.
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    const std::int64_t w = src.width();
    const std::int64_t h = src.height();
    // Four-byte pixels always fill whole 32-bit units, so rows need no padding: a 1 x 1 picture
    // takes 124 + 4 = 128 bytes.
    const std::int64_t pixelBytes = w * 4 * h;
    const std::int64_t total = static_cast<std::int64_t>(kV5HeaderSize) + pixelBytes;
    if (total > INT32_MAX) {
        throw ImageError("The picture is too large to store as a bitmap");
    }
    QByteArray out(static_cast<qsizetype>(total), '\0');
    PutU32(out, 0, kV5HeaderSize);
    PutU32(out, 4, static_cast<std::uint32_t>(w));
    PutU32(out, 8, static_cast<std::uint32_t>(h));
    PutU16(out, 12, 1);
    PutU16(out, 14, 32);
    PutU32(out, 16, kBiBitfields);
    PutU32(out, 20, static_cast<std::uint32_t>(pixelBytes));
    PutU32(out, 24, 2835); // 72 dpi
    PutU32(out, 28, 2835);
    PutU32(out, 40, 0x00ff0000u); // red, green, blue and alpha masks
    PutU32(out, 44, 0x0000ff00u);
    PutU32(out, 48, 0x000000ffu);
    PutU32(out, 52, 0xff000000u);
    PutU32(out, 56, kColourSpaceSrgb);
    PutU32(out, 108, kIntentImages);
    auto* dst = reinterpret_cast<std::uint8_t*>(out.data()) + kV5HeaderSize;
    for (std::int64_t y = 0; y < h; ++y) {
        // 0xAARRGGBB written little-endian is the B, G, R, A byte order of the masks above.
        std::memcpy(dst + w * 4 * y, src.constScanLine(static_cast<int>(h - 1 - y)),
                    static_cast<std::size_t>(w * 4));
    }
    // On a big-endian machine the copied words are in native order; each is read back as a number
    // and rewritten in place, low byte first.
    if constexpr (std::endian::native != std::endian::little) {
        for (std::int64_t i = 0; i < w * h; ++i) {
            std::uint32_t p = 0;
            std::memcpy(&p, dst + 4 * i, 4);
            PutU32(out, static_cast<std::size_t>(kV5HeaderSize + 4 * i), p);
        }
    }
    return out;
}

} // namespace

QByteArray EncodeDibV5Alpha(const QImage& image) {
    return EncodeV5Alpha(image);
}

QImage DecodeBmp(const QByteArray& fileData) {
    return DecodeBytes(fileData, true, QStringLiteral("bitmap"));
}

// The file is read before DecodeBytes is entered, so an exception from reading does not get the
// "Cannot decode" text. Native separators are for the message alone.
QImage LoadBmpFile(const QString& path) {
    return DecodeBytes(ReadPictureFile(path), true,
                       QStringLiteral("bitmap file %1").arg(QDir::toNativeSeparators(path)));
}

// Without a file header there is no stored pixel offset; it is worked out from the header, masks
// and colour table.
QImage DecodeDib(const QByteArray& dib) {
    return DecodeBytes(dib, false, QStringLiteral("bitmap resource"));
}

QByteArray EncodeBmp24(const QImage& image) {
    return Encode24(image, true);
}

// The same bytes as EncodeBmp24 without the first 14, so DecodeDib can read them but DecodeBmp
// cannot.
QByteArray EncodeDib24(const QImage& image) {
    return Encode24(image, false);
}

} // namespace tavix
