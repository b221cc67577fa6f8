#include "imaging/Bmp.h"

#include "imaging/Error.h"
#include "support/TestPictures.h"

#include <QFile>
#include <QTemporaryDir>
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
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks;   // in the header (52+) or after a 40-byte one
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    Bytes pixels;
};

Bytes BuildDibBytes(const DibLayout& s) {
    Bytes b;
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
        if (s.headerSize > 40) {
            for (size_t i = 0; i < 4; ++i) {
                Put32(b, i < s.masks.size() ? s.masks[i] : 0);
            }
            b.resize(b.size() + (s.headerSize - 56), 0); // colour space fields, left zero
        } else {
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

struct DecodeCase {
    const char* name;
    DibLayout layout;
    Rows expected;
};

std::vector<DecodeCase> DepthCases() {
    std::vector<DecodeCase> cases;
    {
        // 1 bit, 10 wide: crosses a byte boundary.
        DibLayout s{40, 10, 2, 1};
        s.palette = {R, B};
        s.pixels = PackRows({{0b10100000, 0b01000000}, {0b11111111, 0b11000000}});
        cases.push_back(
            {"1 bit", s, {{B, R, B, R, R, R, R, R, R, B}, {B, B, B, B, B, B, B, B, B, B}}});
    }
    {
        // 4 bits with a short table (3 colours): index 9 has no colour and comes out black.
        DibLayout s{40, 3, 2, 4};
        s.colorsUsed = 3;
        s.palette = {W, R, G};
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
        s.pixels = PackRows({Le32({0x3ff | (0x200u << 10) | (0u << 20)})});
        cases.push_back({"32 bits alpha bit fields", s, {{0xff8000}}});
    }
    {
        DibLayout s{108, 2, 1, 16, 3};
        s.masks = {0xf800, 0x07e0, 0x001f, 0};
        s.pixels = PackRows({Le16({0xf800, 0x001f})});
        cases.push_back({"V4 header 565", s, {{R, B}}});
    }
    {
        DibLayout s{124, 2, -2, 32};
        s.masks = {0x00ff0000, 0x0000ff00, 0x000000ff, 0xff000000};
        s.pixels = PackRows({Le32({0x00010203, 0x00a0b0c0}), Le32({0xffffffff, 0})}, true);
        cases.push_back({"V5 header top-down", s, {{0x010203, 0xa0b0c0}, {W, K}}});
    }
    {
        DibLayout s{12, 3, 2, 8};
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
        EXPECT_EQ(ToRows(DecodeDib(BuildDib(c.layout))), c.expected);
    }
}

TEST(Bmp, ResourceWithMasksAfterPlainHeaderFindsItsPixels) {
    // In a packed DIB nothing says where the pixels start: they follow the header, the three
    // masks and any colour table entries that biClrUsed announces.
    DibLayout s{40, 2, 1, 16, 3};
    s.masks = {0xf800, 0x07e0, 0x001f};
    s.colorsUsed = 2;
    s.palette = {0x010101, 0x020202};
    s.pixels = PackRows({Le16({0xf800, 0x07e0})});
    EXPECT_EQ(ToRows(DecodeDib(BuildDib(s))), (Rows{{R, G}}));
}

TEST(Bmp, LastRowMayLackItsPadding) {
    DibLayout s{40, 1, 2, 24};
    s.pixels = PackRows({Bgr({R}), Bgr({B})});
    s.pixels.pop_back(); // the final pad byte
    EXPECT_EQ(ToRows(DecodeBmp(BuildBmp(s))), (Rows{{R}, {B}}));
}

struct RleCase {
    const char* name;
    std::uint32_t compression;
    int width;
    int height;
    Bytes data;
    Rows expected;
};

TEST(Bmp, DecodesRunLengthCodes) {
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

QByteArray Patched(QByteArray data, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        data[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
    return data;
}

TEST(Bmp, RefusesEveryKindOfDamageWithItsOwnMessage) {
    DibLayout good{40, 2, 2, 24};
    good.pixels = PackRows({Bgr({R, G}), Bgr({B, W})});
    const QByteArray file = BuildBmp(good);
    ASSERT_NO_THROW(DecodeBmp(file));
    auto with = [&](auto change) {
        DibLayout s = good;
        change(s);
        return BuildBmp(s);
    };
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
        try {
            DecodeBmp(c.data);
            ADD_FAILURE() << "decoded a damaged bitmap";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

TEST(Bmp, ResourceFormRefusesTableOrMasksBeyondTheData) {
    DibLayout masks{40, 1, 1, 16, 3};
    masks.masks = {0xf800, 0x07e0};
    EXPECT_THROW(DecodeDib(BuildDib(masks)), ImageError);
    DibLayout table{40, 1, 1, 24};
    table.colorsUsed = 1000;
    table.pixels = Bgr({R});
    EXPECT_THROW(DecodeDib(BuildDib(table)), ImageError);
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
    tavix::test::Lcg rng(7);
    for (int i = 0; i < 3000; ++i) {
        QByteArray data = seeds[static_cast<size_t>(i) % seeds.size()];
        const int flips = 1 + static_cast<int>(rng.Next() % 4);
        for (int f = 0; f < flips; ++f) {
            data[static_cast<int>(rng.Next() % static_cast<std::uint32_t>(data.size()))] =
                static_cast<char>(rng.Next());
        }
        if (rng.Next() % 4 == 0) {
            data.truncate(static_cast<int>(rng.Next() % static_cast<std::uint32_t>(data.size())));
        }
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
