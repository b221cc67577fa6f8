/*
 * Checks alpha detection and flattening against hand-worked pixel values. One helper lays raw
 * premultiplied words into a single-row picture and the other reads raw words back, so the
 * flattened pixels are compared bit for bit, alpha byte included. The last checks make sure that a
 * picture without alpha comes through unchanged.
 */
#include "imaging/Alpha.h"

#include <QImage>
#include <cstdint>
#include <gtest/gtest.h>

using namespace tavix;

namespace {

QImage Premultiplied(std::initializer_list<std::uint32_t> pixels) {
    QImage image(static_cast<int>(pixels.size()), 1, QImage::Format_ARGB32_Premultiplied);
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(0));
    for (std::uint32_t p : pixels) {
        *row++ = p;
    }
    return image;
}

std::uint32_t At(const QImage& image, int x) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(0))[x];
}

} // namespace

TEST(Alpha, TransparencyIsAnAlphaChannelBelow255Somewhere) {
    QImage rgb(2, 2, QImage::Format_RGB32);
    rgb.fill(0xff102030u);
    QImage opaque(2, 2, QImage::Format_ARGB32);
    opaque.fill(0xff102030u);
    // The copy shares opaque's pixels until setPixel detaches it, so opaque itself stays at 255
    // everywhere.
    QImage oneBelow = opaque;
    oneBelow.setPixel(1, 1, 0xfe102030u);
    QImage rgba8888(2, 1, QImage::Format_RGBA8888);
    rgba8888.fill(QColor(10, 20, 30, 0));
    const struct {
        const char* name;
        QImage image;
        bool expected;
    } cases[] = {
        {"null", QImage(), false},
        {"no alpha channel", rgb, false},
        {"alpha 255 everywhere", opaque, false},
        {"one pixel at 254, last", oneBelow, true},
        {"premultiplied, alpha 0", Premultiplied({0xff000000u, 0x00000000u}), true},
        {"another format with alpha", rgba8888, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasTransparency(c.image), c.expected);
    }
}

TEST(Alpha, FlattensOntoWhite) {
    // Transparent, half-transparent black, opaque colour, half-transparent red, a colour above its
    // alpha (capped, not carried into the next channel).
    const QImage flat = FlattenOntoWhite(
        Premultiplied({0x00000000u, 0x80000000u, 0xff123456u, 0x80800000u, 0x10ff0000u}));
    // Each channel gains 255 - alpha: black at alpha 128 gives 127 (0x7f), and red 0x80 + 0x7f
    // gives 0xff. In the last pixel 255 + 239 is capped at 255, while green and blue become 239
    // (0xef).
    ASSERT_EQ(flat.format(), QImage::Format_RGB32);
    EXPECT_EQ(At(flat, 0), 0xffffffffu);
    EXPECT_EQ(At(flat, 1), 0xff7f7f7fu);
    EXPECT_EQ(At(flat, 2), 0xff123456u);
    EXPECT_EQ(At(flat, 3), 0xffff7f7fu);
    EXPECT_EQ(At(flat, 4), 0xffefefefu | 0x00ff0000u);
    // A keyed picture keeps its exact pixels, and its memory.
    QImage keyed(3, 1, QImage::Format_RGB32);
    keyed.fill(0xff123456u);
    const QImage same = FlattenOntoWhite(keyed);
    // Equal addresses prove shared memory; constBits is used because bits would detach the copy.
    EXPECT_EQ(same.constBits(), keyed.constBits());
    EXPECT_EQ(KeyedItemPicture(keyed), keyed);
    EXPECT_EQ(KeyedItemPicture(Premultiplied({0x00000000u})).format(), QImage::Format_RGB32);
}
