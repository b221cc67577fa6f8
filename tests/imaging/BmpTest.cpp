/*
 * Builds bitmaps byte by byte and checks the decoders, the encoders and the error messages against
 * known pixels. A DibLayout describes header, masks, colour table and pixel data; BuildDib turns
 * it into a packed DIB as a resource holds it, and BuildBmp puts a file header in front, so one
 * description feeds both DecodeDib and DecodeBmp. The two differ in a point that runs through the
 * tests: an alpha mask counts in the resource form and is ignored in the file form. Damaged input
 * is expected to end in an ImageError whose text names the damage, and random corruption must lead
 * to either a picture or that error.
 */
#include "imaging/Bmp.h"

#include "imaging/Error.h"
#include "support/TestPictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tavix;
using tavix::test::FromRows;
using tavix::test::ToRows;
using Rows = std::vector<std::vector<std::uint32_t>>;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Writes little-endian and keeps only the low 16 bits, so a negative size cast to unsigned comes
// out in two's complement.
void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}

// Describes a bitmap to build byte by byte, so that every header form can be produced.
struct DibLayout {
    // The cases fill this by position: {40, 10, 2, 1} is header size, width, height and bit count,
    // with compression fifth. Moving a field would silently change them.
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    // 0 stands for the full table of the depth, so the 1-bit case gives two colours and leaves
    // this at 0.
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks;   // in the header (52+) or after a 40-byte one
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    Bytes pixels;
};

// Lays out header, masks, colour table and pixels in that order with no checks, so a test can
// describe contradictory or cut-off data. The pixel bytes must come already padded, as from
// PackRows.
Bytes BuildDibBytes(const DibLayout& s) {
    Bytes b;
    // The 12-byte header holds 16-bit sizes and has no compression or colour count; its table has
    // three bytes per colour instead of four.
    if (s.headerSize == 12) {
        Put32(b, 12);
        Put16(b, static_cast<std::uint32_t>(s.width));
        Put16(b, static_cast<std::uint32_t>(s.height));
        Put16(b, 1);
        Put16(b, s.bitCount);
        for (std::uint32_t c : s.palette) {
            b.push_back(static_cast<std::uint8_t>(c & 0xff));
            b.push_back(static_cast<std::uint8_t>((c >> 8) & 0xff));
            b.push_back(static_cast<std::uint8_t>((c >> 16) & 0xff));
        }
    } else {
        Put32(b, s.headerSize);
        Put32(b, static_cast<std::uint32_t>(s.width));
        Put32(b, static_cast<std::uint32_t>(s.height));
        Put16(b, 1);
        Put16(b, s.bitCount);
        Put32(b, s.compression);
        Put32(b, static_cast<std::uint32_t>(s.pixels.size()));
        Put32(b, 2835);
        Put32(b, 2835);
        Put32(b, s.colorsUsed);
        Put32(b, 0);
        // Four masks bring the header from 40 to 56 bytes, and the rest is zero fill: 52 bytes for
        // a 108-byte header, 68 for 124, none for 56. Masks that were not given are written as 0.
        if (s.headerSize > 40) {
            for (size_t i = 0; i < 4; ++i) {
                Put32(b, i < s.masks.size() ? s.masks[i] : 0);
            }
            b.resize(b.size() + (s.headerSize - 56), 0); // colour space fields, left zero
        } else {
            // Writes just the masks that were given, so a test can leave some out and cut the data
            // short.
            for (std::uint32_t m : s.masks) {
                Put32(b, m);
            }
        }
        for (std::uint32_t c : s.palette) {
            Put32(b, c & 0xffffff);
        }
    }
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

QByteArray ToQ(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

QByteArray BuildDib(const DibLayout& s) {
    return ToQ(BuildDibBytes(s));
}

// The whole file: file header, then the DIB; the pixel offset skips header, masks and table.
QByteArray BuildBmp(const DibLayout& s) {
    const Bytes dib = BuildDibBytes(s);
    Bytes b{'B', 'M'};
    // A 2 x 2 picture at 24 bits has two 8-byte rows, which gives 14 + 56 = 70 bytes in all and
    // pixels at 54.
    Put32(b, static_cast<std::uint32_t>(14 + dib.size()));
    Put32(b, 0);
    Put32(b, static_cast<std::uint32_t>(14 + dib.size() - s.pixels.size()));
    b.insert(b.end(), dib.begin(), dib.end());
    return ToQ(b);
}

// Rows given top first, written bottom-up (or top-down) with each row padded to 4 bytes.
Bytes PackRows(const std::vector<Bytes>& rowsTopFirst, bool topDown = false) {
    Bytes out;
    const size_t n = rowsTopFirst.size();
    for (size_t i = 0; i < n; ++i) {
        const Bytes& row = rowsTopFirst[topDown ? i : n - 1 - i];
        out.insert(out.end(), row.begin(), row.end());
        // Earlier rows already ended on a multiple of 4, so rounding up the total pads just this
        // row: 6 bytes become 8.
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

Bytes Le16(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (auto v : values) {
        Put16(b, v);
    }
    return b;
}
Bytes Le32(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (auto v : values) {
        Put32(b, v);
    }
    return b;
}
Bytes Bgr(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (auto v : values) {
        b.push_back(static_cast<std::uint8_t>(v & 0xff));
        b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
        b.push_back(static_cast<std::uint8_t>((v >> 16) & 0xff));
    }
    return b;
}

constexpr std::uint32_t R = 0xff0000, G = 0x00ff00, B = 0x0000ff, K = 0x000000, W = 0xffffff;

// One layout with the pixels it must give, top row first as 0xRRGGBB. An empty resourceExpected
// means that both decoders must agree.
struct DecodeCase {
    const char* name;
    DibLayout layout;
    Rows expected;
    // A resource reads the alpha mask that a file ignores: its colours then, alpha 0 as black.
    Rows resourceExpected = {};
};

std::vector<DecodeCase> DepthCases() {
    std::vector<DecodeCase> cases;
    {
        // 1 bit, 10 wide: crosses a byte boundary.
        DibLayout s{40, 10, 2, 1};
        s.palette = {R, B};
        // A set bit picks palette[1]: 0b10100000 and the top two bits of 0b01000000 read 1010 0000
        // 01, and the other six bits are padding.
        s.pixels = PackRows({{0b10100000, 0b01000000}, {0b11111111, 0b11000000}});
        cases.push_back(
            {"1 bit", s, {{B, R, B, R, R, R, R, R, R, B}, {B, B, B, B, B, B, B, B, B, B}}});
    }
    {
        // 4 bits with a short table (3 colours): index 9 has no colour and comes out black.
        DibLayout s{40, 3, 2, 4};
        s.colorsUsed = 3;
        s.palette = {W, R, G};
        // High nibble first: 0x12, 0x00 are indexes 1, 2, 0 with the last nibble unused, and 0x09,
        // 0x10 are 0, 9, 1.
        s.pixels = PackRows({{0x12, 0x00}, {0x09, 0x10}});
        cases.push_back({"4 bits short table", s, {{R, G, W}, {W, K, R}}});
    }
    {
        DibLayout s{40, 3, 2, 8};
        s.colorsUsed = 2;
        s.palette = {G, B};
        s.pixels = PackRows({{1, 0, 1}, {0, 200, 1}});
        cases.push_back({"8 bits", s, {{B, G, B}, {G, K, B}}});
    }
    {
        // 16 bits default 5-5-5; 5-bit 16 scales to 132.
        DibLayout s{40, 2, 2, 16};
        s.pixels =
            PackRows({Le16({0x7c00, 0x03e0}), Le16({0x001f, (16u << 10) | (16u << 5) | 16u})});
        cases.push_back({"16 bits 555", s, {{R, G}, {B, 0x848484}}});
    }
    {
        DibLayout s{40, 2, 1, 16, 3};
        s.masks = {0xf800, 0x07e0, 0x001f};
        s.pixels = PackRows({Le16({0xf800 | 0x001f, 0x07e0})});
        cases.push_back({"16 bits 565 bit fields", s, {{0xff00ff, G}}});
    }
    {
        DibLayout s{40, 3, 2, 24};
        s.pixels = PackRows({Bgr({R, G, B}), Bgr({0x123456, W, K})});
        cases.push_back({"24 bits", s, {{R, G, B}, {0x123456, W, K}}});
    }
    {
        // A negative height means that the top row is stored first, so PackRows keeps the given
        // order.
        DibLayout s{40, 3, -2, 24};
        s.pixels = PackRows({Bgr({R, G, B}), Bgr({0x123456, W, K})}, true);
        cases.push_back({"24 bits top-down", s, {{R, G, B}, {0x123456, W, K}}});
    }
    {
        // The unused fourth byte must not leak into the colour.
        DibLayout s{40, 2, 1, 32};
        s.pixels = PackRows({Le32({0xab123456, 0x00fedcba})});
        cases.push_back({"32 bits", s, {{0x123456, 0xfedcba}}});
    }
    {
        DibLayout s{40, 2, 1, 32, 3};
        s.masks = {0xff000000, 0x00ff0000, 0x0000ff00};
        s.pixels = PackRows({Le32({0x11223300, 0xffee0000})});
        cases.push_back({"32 bits bit fields", s, {{0x112233, 0xffee00}}});
    }
    {
        DibLayout s{40, 1, 1, 32, 6};
        s.masks = {0x000003ff, 0x000ffc00, 0x3ff00000, 0xc0000000}; // 10-10-10-2
        // Ten bits scale to eight: 0x3ff gives 255, and 0x200 gives 512 * 255 / 1023 = 127.6, so
        // 128 (0x80). The two alpha bits are 0, which the resource form shows as black.
        s.pixels = PackRows({Le32({0x3ff | (0x200u << 10) | (0u << 20)})});
        cases.push_back({"32 bits alpha bit fields", s, {{0xff8000}}, {{K}}});
    }
    {
        DibLayout s{108, 2, 1, 16, 3};
        // A zero fourth mask means no alpha, so file and resource agree.
        s.masks = {0xf800, 0x07e0, 0x001f, 0};
        s.pixels = PackRows({Le16({0xf800, 0x001f})});
        cases.push_back({"V4 header 565", s, {{R, B}}});
    }
    {
        DibLayout s{124, 2, -2, 32};
        // Compression is 0 here, yet the resource form still honours the alpha mask: 0x00010203
        // has alpha 0 and turns black, and only 0xffffffff keeps its colour.
        s.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
        s.pixels = PackRows({Le32({0x00010203, 0x00a0b0c0}), Le32({0xffffffff, 0})}, true);
        cases.push_back(
            {"V5 header top-down", s, {{0x010203, 0xa0b0c0}, {W, K}}, {{K, K}, {W, K}}});
    }
    {
        DibLayout s{12, 3, 2, 8};
        // This header cannot state a colour count, so the table needs all 256 entries or the
        // resource form would look for the pixels in the wrong place.
        s.palette.assign(256, 0);
        s.palette[0] = W;
        s.palette[1] = R;
        s.palette[255] = G;
        s.pixels = PackRows({{255, 1, 0}, {0, 0, 255}});
        cases.push_back({"OS/2 8 bits", s, {{G, R, W}, {W, W, G}}});
    }
    {
        DibLayout s{12, 2, 2, 24};
        s.pixels = PackRows({Bgr({R, G}), Bgr({B, W})});
        cases.push_back({"OS/2 24 bits", s, {{R, G}, {B, W}}});
    }
    return cases;
}

TEST(Bmp, DecodesEveryDepthAndHeaderFormAsFileAndAsResource) {
    for (const DecodeCase& c : DepthCases()) {
        SCOPED_TRACE(c.name);
        const QImage fromFile = DecodeBmp(BuildBmp(c.layout));
        EXPECT_EQ(fromFile.format(), QImage::Format_RGB32);
        EXPECT_EQ(ToRows(fromFile), c.expected);
        EXPECT_EQ(ToRows(DecodeDib(BuildDib(c.layout))),
                  c.resourceExpected.empty() ? c.expected : c.resourceExpected);
    }
}

TEST(Bmp, ResourceWithMasksAfterPlainHeaderFindsItsPixels) {
    // In a packed DIB nothing says where the pixels start: they follow the header, the three
    // masks and any colour table entries that biClrUsed announces.
    DibLayout s{40, 2, 1, 16, 3};
    s.masks = {0xf800, 0x07e0, 0x001f};
    s.colorsUsed = 2;
    s.palette = {0x010101, 0x020202};
    // The pixels start at 40 + 12 + 8 = 60; a reader that skipped only the masks would take colour
    // table bytes for pixels.
    s.pixels = PackRows({Le16({0xf800, 0x07e0})});
    EXPECT_EQ(ToRows(DecodeDib(BuildDib(s))), (Rows{{R, G}}));
}

TEST(Bmp, LastRowMayLackItsPadding) {
    DibLayout s{40, 1, 2, 24};
    // Each row is three colour bytes and one pad byte, so 7 of 8 bytes remain below and no colour
    // byte is lost.
    s.pixels = PackRows({Bgr({R}), Bgr({B})});
    s.pixels.pop_back(); // the final pad byte
    EXPECT_EQ(ToRows(DecodeBmp(BuildBmp(s))), (Rows{{R}, {B}}));
}

// Compression 1 is RLE8 and 2 is RLE4; data holds the raw codes, bottom line first, without row
// padding.
struct RleCase {
    const char* name;
    std::uint32_t compression;
    int width;
    int height;
    Bytes data;
    Rows expected;
};

TEST(Bmp, DecodesRunLengthCodes) {
    // Pixels that no code reaches come out as entry 0, white in this table. In the second case a
    // run of 9 fills the 2 pixels of its row and the other 7 are dropped, not wrapped into the
    // next row. In the third the move goes 9 rows up, so the run of five after it lands nowhere.
    const std::vector<std::uint32_t> palette = {W, R, G, B};
    const std::vector<RleCase> cases = {
        {"RLE8 runs, literal, end of line, move, end of bitmap",
         1,
         4,
         3,
         {3, 1, 0, 0,             // bottom row: 3 x red, end of line
          0, 3, 2, 3, 1, 0, 0, 0, // middle: literal G B R (+ pad), end of line
          0, 2, 2, 0, 1, 3,       // top: move right 2, one blue
          0, 1},
         {{W, W, B, W}, {G, B, R, W}, {R, R, R, W}}},
        {"RLE8 writes past the right edge are dropped",
         1,
         2,
         2,
         {9, 2, 0, 0, 0, 4, 3, 3, 3, 3, 0, 1},
         {{B, B}, {G, G}}},
        {"RLE8 move past the top ends the picture",
         1,
         2,
         2,
         {2, 1, 0, 2, 0, 9, 5, 2},
         {{W, W}, {R, R}}},
        {"RLE4 alternating nibbles and odd literal",
         2,
         5,
         2,
         {5, 0x12, 0, 0,           // bottom: 1 2 1 2 1
          0, 3, 0x31, 0x20, 0, 1}, // top: literal 3 1 2 (two bytes, already even)
         {{B, R, G, W, W}, {R, G, R, G, R}}},
        {"RLE4 literal of five is padded to four bytes",
         2,
         5,
         1,
         {0, 5, 0x12, 0x31, 0x20, 0, 0, 1},
         {{R, G, B, R, G}}},
        {"RLE ending right after the last line needs no end code", 1, 1, 1, {1, 2, 0, 0}, {{G}}},
    };
    for (const RleCase& c : cases) {
        SCOPED_TRACE(c.name);
        DibLayout s{40, c.width, c.height, static_cast<std::uint16_t>(c.compression == 1 ? 8 : 4),
                    c.compression};
        s.palette = palette;
        s.colorsUsed = static_cast<std::uint32_t>(palette.size());
        s.pixels = c.data;
        EXPECT_EQ(ToRows(DecodeBmp(BuildBmp(s))), c.expected);
        EXPECT_EQ(ToRows(DecodeDib(BuildDib(s))), c.expected);
    }
}

struct BadCase {
    const char* name;
    QByteArray data;
    const char* messagePart;
};

// Overwrites four bytes, low byte first, in its own copy, so the caller's file stays good. offset
// + 3 must lie within the data.
QByteArray Patched(QByteArray data, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        data[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return data;
}

// Each case looks for a piece of the message, so a refusal for the wrong reason fails too. The
// most negative height has no positive counterpart in 32 bits, so its size cannot be worked out by
// negating it in an int.
TEST(Bmp, RefusesEveryKindOfDamageWithItsOwnMessage) {
    DibLayout good{40, 2, 2, 24};
    good.pixels = PackRows({Bgr({R, G}), Bgr({B, W})});
    // 70 bytes: 54 of headers, then two rows of 6 colour bytes and 2 pad bytes. Cutting 3 bytes
    // therefore takes a colour byte too, not just the padding that the last row may lack.
    const QByteArray file = BuildBmp(good);
    // Proves the starting file valid, so each refusal below comes from the change made to it.
    ASSERT_NO_THROW(DecodeBmp(file));
    // Rebuilds from a changed copy, so file size and pixel offset follow the change; Patched is
    // for fields that have to disagree with the rest.
    auto with = [&](auto change) {
        DibLayout s = good;
        change(s);
        return BuildBmp(s);
    };
    // Keeps the 2 x 2 size at 8 bits with one colour. The codes {2, 0} thus fill the first row and
    // then stop, with neither an end of line nor an end code.
    auto rle8 = [&](Bytes pixels) {
        return with([&](DibLayout& s) {
            s.bitCount = 8, s.compression = 1, s.colorsUsed = 1, s.palette = {R};
            s.pixels = pixels;
        });
    };
    // File header at 0, info header at 14: width 18, height 22, depth 28, compression 30.
    const std::vector<BadCase> cases = {
        {"empty", QByteArray(), "too short"},
        {"no signature", QByteArray("BX") + file.mid(2), "signature"},
        {"header size unknown", Patched(file, 14, 20), "header size 20"},
        {"header cut short", file.left(30), "header is truncated"},
        {"no info header", file.left(15), "header is missing"},
        {"width zero", with([](DibLayout& s) { s.width = 0; }), "width 0"},
        {"width negative", with([](DibLayout& s) { s.width = -4; }), "width -4"},
        {"height zero", with([](DibLayout& s) { s.height = 0; }), "height is zero"},
        {"too many pixels", with([](DibLayout& s) { s.width = 20000, s.height = 20000; }),
         "too large"},
        {"most negative height", with([](DibLayout& s) { s.height = INT32_MIN; }), "too large"},
        {"depth 7", with([](DibLayout& s) { s.bitCount = 7; }), "bit depth 7"},
        {"depth 0", with([](DibLayout& s) { s.bitCount = 0; }), "bit depth 0"},
        {"RLE8 at 4 bits", with([](DibLayout& s) { s.bitCount = 4, s.compression = 1; }), "RLE8"},
        {"RLE4 at 8 bits", with([](DibLayout& s) { s.bitCount = 8, s.compression = 2; }), "RLE4"},
        {"bit fields at 24 bits", with([](DibLayout& s) { s.compression = 3; }), "bit field"},
        {"embedded JPEG", with([](DibLayout& s) { s.compression = 4; }), "JPEG or PNG"},
        {"unknown compression", with([](DibLayout& s) { s.compression = 9; }), "compression 9"},
        {"top-down RLE",
         with([](DibLayout& s) { s.bitCount = 8, s.compression = 1, s.height = -2; }), "top-down"},
        {"mask not one run", with([](DibLayout& s) {
             s.bitCount = 32, s.compression = 3, s.masks = {0xff00ff, 0xff00, 0xff};
         }),
         "one run"},
        {"colour table cut short", with([](DibLayout& s) {
             // The header promises 256 colours, 1024 bytes, but just 4 bytes of table follow.
             s.bitCount = 8, s.colorsUsed = 256, s.palette = {R}, s.pixels = {};
         }),
         "colour table"},
        {"pixel offset beyond file", Patched(file, 10, 5000), "beyond the end"},
        {"pixel offset inside header", Patched(file, 10, 20), "into the header"},
        {"pixels cut short", file.left(file.size() - 3), "pixel data is truncated"},
        {"RLE without end", rle8({2, 0}), "ends before"},
        {"RLE literal cut short", rle8({0, 5, 1, 1}), "literal run"},
        {"RLE move cut short", rle8({0, 2, 1}), "move code"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is checked by hand because EXPECT_THROW sees just the type; any other
        // exception leaves the loop and fails the test.
        try {
            DecodeBmp(c.data);
            ADD_FAILURE() << "decoded a damaged bitmap";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

TEST(Bmp, ResourceFormRefusesTableOrMasksBeyondTheData) {
    // Bit fields after a 40-byte header need three masks, 12 bytes, and only 8 follow.
    DibLayout masks{40, 1, 1, 16, 3};
    masks.masks = {0xf800, 0x07e0};
    EXPECT_THROW(DecodeDib(BuildDib(masks)), ImageError);
    DibLayout table{40, 1, 1, 24};
    // 1000 entries would take 4000 bytes, but the data ends after 3.
    table.colorsUsed = 1000;
    table.pixels = Bgr({R});
    EXPECT_THROW(DecodeDib(BuildDib(table)), ImageError);
    // The explicit length keeps the zero byte in; two bytes cannot even hold the header size
    // field.
    EXPECT_THROW(DecodeDib(QByteArray("\x0c\x00", 2)), ImageError);
}

TEST(Bmp, DamagedBytesNeverCrash) {
    // Random corruption of valid files of several kinds: each must decode or throw ImageError.
    std::vector<QByteArray> seeds;
    for (const DecodeCase& c : DepthCases()) {
        seeds.push_back(BuildBmp(c.layout));
    }
    DibLayout rle{40, 4, 3, 8, 1};
    rle.palette = {W, R};
    rle.pixels = {3, 1, 0, 0, 0, 3, 1, 0, 1, 0, 0, 2, 1, 1, 0, 1};
    seeds.push_back(BuildBmp(rle));
    // A fixed seed makes each run corrupt the same bytes, so a failure can be repeated.
    tavix::test::Lcg rng(7);
    for (int i = 0; i < 3000; ++i) {
        QByteArray data = seeds[static_cast<size_t>(i) % seeds.size()];
        // One to four bytes are overwritten, and about a quarter of the files are also cut to a
        // random shorter length, down to empty.
        const int flips = 1 + static_cast<int>(rng.Next() % 4);
        for (int f = 0; f < flips; ++f) {
            data[static_cast<int>(rng.Next() % static_cast<std::uint32_t>(data.size()))] =
                static_cast<char>(rng.Next());
        }
        if (rng.Next() % 4 == 0) {
            data.truncate(static_cast<int>(rng.Next() % static_cast<std::uint32_t>(data.size())));
        }
        // DecodeDib gets the same bytes without the 14-byte file header, but only if DecodeBmp did
        // not throw first. Any exception other than ImageError fails the test.
        try {
            const QImage img = DecodeBmp(data);
            EXPECT_FALSE(img.isNull());
            (void)DecodeDib(data.mid(14));
        } catch (const ImageError&) {
        }
    }
}

TEST(Bmp, EncodersWriteBottomUpTwentyFourBitsThatDecodeBack) {
    const QImage img = FromRows({{R, G, B}, {0x123456, W, K}});
    const QByteArray file = EncodeBmp24(img);
    // Three pixels take 9 bytes, padded to 12 per row.
    ASSERT_EQ(file.size(), 14 + 40 + 2 * 12);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    EXPECT_EQ(static_cast<std::uint8_t>(file[14 + 14]), 24); // depth
    EXPECT_EQ(static_cast<std::uint8_t>(file[14 + 8]), 2);   // positive height: bottom-up
    // First stored row is the bottom one: 0x123456 as B, G, R.
    EXPECT_EQ(static_cast<std::uint8_t>(file[54]), 0x56);
    EXPECT_EQ(static_cast<std::uint8_t>(file[56]), 0x12);
    EXPECT_EQ(ToRows(DecodeBmp(file)), ToRows(img));
    const QByteArray dib = EncodeDib24(img);
    EXPECT_EQ(dib, file.mid(14));
    EXPECT_EQ(ToRows(DecodeDib(dib)), ToRows(img));
    EXPECT_THROW(EncodeBmp24(QImage()), ImageError);
}

TEST(Bmp, FileLoadNamesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("broken.bmp"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("BM-not-really");
    f.close();
    try {
        LoadBmpFile(path);
        ADD_FAILURE();
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("broken.bmp"), std::string::npos) << e.what();
    }
    EXPECT_THROW(LoadBmpFile(dir.filePath(QStringLiteral("missing.bmp"))), ImageError);
}

} // namespace

namespace {

// Every pixel as stored: 0xAARRGGBB, premultiplied for Format_ARGB32_Premultiplied.
Rows RawRows(const QImage& image) {
    Rows rows;
    for (int y = 0; y < image.height(); ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        // Takes width words per row and so needs a 32-bit format.
        rows.emplace_back(s, s + image.width());
    }
    return rows;
}

// Straight (r, g, b) = (200, 100, 50) at alpha 0, 255 and 128 as 32-bit 0xAARRGGBB pixels, and
// what they decode to premultiplied: 200 * 128 / 255 = 100.4 -> 100, 50.2 -> 50, 25.1 -> 25.
const Bytes kStraightRow = Le32({0x00c86432, 0xffc86432, 0x80c86432});
// Alpha 0 clears the colour as well, and alpha 255 leaves it unchanged.
const Rows kPremultipliedRow = {{0x00000000, 0xffc86432, 0x80643219}};

} // namespace

TEST(Bmp, ResourceAlphaMaskGivesPremultipliedPixels) {
    constexpr std::uint32_t kAlpha = 0xff000000u;
    const std::vector<std::uint32_t> rgb = {0xff0000, 0xff00, 0xff};
    // The pixels stay the same throughout, so these cases differ only in whether and where an
    // alpha mask is found.
    const auto v = [&](std::uint32_t header, std::uint32_t compression,
                       std::vector<std::uint32_t> masks) {
        DibLayout s{header, 3, 1, 32, compression};
        s.masks = std::move(masks);
        s.pixels = kStraightRow;
        return s;
    };
    struct AlphaCase {
        const char* name;
        DibLayout layout;
        QImage::Format format;
        Rows expected;
    };
    DibLayout sixteen{124, 2, 1, 16, 3};
    sixteen.masks = {0x7c00, 0x03e0, 0x001f, 0x8000}; // 1-5-5-5: the top bit is alpha
    // 0x7fff is white with the alpha bit clear and becomes 0; 0x801f is full blue with the bit
    // set, and that single bit scales to 255.
    sixteen.pixels = Le16({0x7fff, 0x801f});
    DibLayout twentyFour{124, 1, 1, 24, 0};
    twentyFour.masks = {0, 0, 0, kAlpha};
    twentyFour.pixels = Bgr({0x123456});
    const std::vector<AlphaCase> cases = {
        {"V5, bit fields", v(124, 3, {rgb[0], rgb[1], rgb[2], kAlpha}),
         QImage::Format_ARGB32_Premultiplied, kPremultipliedRow},
        {"V4, no compression", v(108, 0, {0, 0, 0, kAlpha}), QImage::Format_ARGB32_Premultiplied,
         kPremultipliedRow},
        {"V3, no compression", v(56, 0, {0, 0, 0, kAlpha}), QImage::Format_ARGB32_Premultiplied,
         kPremultipliedRow},
        {"alpha bit fields after a 40-byte header", v(40, 6, {rgb[0], rgb[1], rgb[2], kAlpha}),
         QImage::Format_ARGB32_Premultiplied, kPremultipliedRow},
        {"16 bits, one alpha bit",
         sixteen,
         QImage::Format_ARGB32_Premultiplied,
         {{0x00000000, 0xff0000ff}}},
        // Without an alpha mask the fourth byte is ignored, exactly as before.
        {"V5 with a zero alpha mask",
         v(124, 3, {rgb[0], rgb[1], rgb[2], 0}),
         QImage::Format_RGB32,
         {{0xffc86432, 0xffc86432, 0xffc86432}}},
        {"32 bits, 40-byte header",
         v(40, 0, {}),
         QImage::Format_RGB32,
         {{0xffc86432, 0xffc86432, 0xffc86432}}},
        {"alpha bit fields with a zero alpha mask",
         v(40, 6, {rgb[0], rgb[1], rgb[2], 0}),
         QImage::Format_RGB32,
         {{0xffc86432, 0xffc86432, 0xffc86432}}},
        // 24-bit pixels have no room for alpha: the mask is ignored.
        {"24 bits with an alpha mask", twentyFour, QImage::Format_RGB32, {{0xff123456}}},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = DecodeDib(BuildDib(c.layout));
        EXPECT_EQ(image.format(), c.format);
        EXPECT_EQ(RawRows(image), c.expected);
    }
    // A bitmap file keeps ignoring the alpha mask: folder pictures stay opaque.
    const QImage file = DecodeBmp(BuildBmp(cases[0].layout));
    EXPECT_EQ(file.format(), QImage::Format_RGB32);
    EXPECT_EQ(RawRows(file), (Rows{{0xffc86432, 0xffc86432, 0xffc86432}}));
}

TEST(Bmp, PremultipliesEveryAlphaToTheNearestValue) {
    // Colour x at alpha y, for every pair: held against the rounded exact product.
    DibLayout s{124, 256, 256, 32, 3};
    s.masks = {0xff0000, 0xff00, 0xff, 0xff000000u};
    s.height = -256; // top-down: row y is alpha y
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t c = 0; c < 256; ++c) {
            // Green runs against red and blue, so a swap with either of them would show.
            Put32(s.pixels, (a << 24) | (c << 16) | ((255 - c) << 8) | c);
        }
    }
    const QImage image = DecodeDib(BuildDib(s));
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    int wrong = 0;
    for (std::uint32_t a = 0; a < 256; ++a) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(int(a)));
        for (std::uint32_t c = 0; c < 256; ++c) {
            const auto times = [a](std::uint32_t v) {
                // v * a / 255 can never end in exactly one half, since 255 is odd, so the nearest
                // value is unique.
                return static_cast<std::uint32_t>(std::lround(v * a / 255.0));
            };
            const std::uint32_t want =
                (a << 24) | (times(c) << 16) | (times(255 - c) << 8) | times(c);
            wrong += row[c] != want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Bmp, RefusesEachBadAlphaMaskWithItsOwnMessage) {
    const auto with = [](std::uint16_t bits, std::uint32_t compression,
                         std::vector<std::uint32_t> masks) {
        DibLayout s{124, 1, 1, bits, compression};
        s.masks = std::move(masks);
        // Four zero bytes are enough for one pixel at each depth used, so only the masks can be at
        // fault.
        s.pixels = Bytes(4, 0);
        return BuildDib(s);
    };
    DibLayout cut{40, 1, 1, 32, 6};
    cut.masks = {0xff0000, 0xff00, 0xff}; // the fourth mask is missing
    // 0xa0000000 has a gap in its top bits; 0xffff0000 covers the red byte; 0x0000ffff meets the
    // green and blue that uncompressed 32-bit pixels imply; 0x10000 is bit 16, one past a 16-bit
    // pixel.
    const std::vector<BadCase> cases = {
        {"alpha not one run", with(32, 3, {0xff0000, 0xff00, 0xff, 0xa0000000u}),
         "alpha mask is not one run"},
        {"alpha over a colour", with(32, 3, {0xff0000, 0xff00, 0xff, 0xffff0000u}),
         "alpha mask overlaps a colour mask"},
        {"alpha over the implied colours", with(32, 0, {0, 0, 0, 0x0000ffffu}),
         "alpha mask overlaps a colour mask"},
        {"alpha outside 16 bits", with(16, 3, {0x7c00, 0x03e0, 0x001f, 0x10000}),
         "outside the 16-bit pixel"},
        {"alpha bit fields at 24 bits", with(24, 6, {0xff0000, 0xff00, 0xff, 0xff000000u}),
         "bit field colours with 24"},
        {"fourth mask cut short", BuildDib(cut), "colour masks are truncated"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeDib(c.data);
            ADD_FAILURE() << "decoded a bad header";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

TEST(Bmp, V5EncoderStoresStraightAlphaThatDecodesBack) {
    QImage straight(3, 2, QImage::Format_ARGB32);
    const std::uint32_t pixels[] = {0x00000000, 0xffc86432, 0x80c86432,
                                    0x01ffffff, 0xfe102030, 0x40ff0000};
    for (int i = 0; i < 6; ++i) {
        straight.setPixel(i % 3, i / 3, pixels[i]);
    }
    const QImage premultiplied = straight.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QByteArray dib = EncodeDibV5Alpha(premultiplied);
    ASSERT_EQ(dib.size(), 124 + 6 * 4);
    const auto u32 = [&dib](int at) {
        // The cast to uint8_t comes first because char may be signed, and a byte of 0x80 or more
        // would otherwise spread ones into the higher bytes.
        return std::uint32_t(std::uint8_t(dib[at])) |
               std::uint32_t(std::uint8_t(dib[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(dib[at + 2])) << 16 |
               std::uint32_t(std::uint8_t(dib[at + 3])) << 24;
    };
    EXPECT_EQ(u32(0), 124u);
    EXPECT_EQ(u32(8), 2u) << "bottom-up";
    // Bytes 14 and 15 hold the depth; the mask drops the compression field that follows.
    EXPECT_EQ(u32(14) & 0xffff, 32u);
    EXPECT_EQ(u32(52), 0xff000000u) << "alpha mask";
    // The first stored row is the bottom one, straight: (255, 0, 0) at alpha 64 as B, G, R, A.
    EXPECT_EQ(u32(124 + 8), 0x40ff0000u);
    const QImage back = DecodeDib(dib);
    ASSERT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
    // Compared premultiplied, as straight values need not survive: 200 at alpha 128 becomes 100,
    // which goes back to 199.2 and not 200, yet 199 premultiplies to 100 again (99.9).
    EXPECT_EQ(RawRows(back), RawRows(premultiplied));
    EXPECT_THROW(EncodeDibV5Alpha(QImage()), ImageError);
}
