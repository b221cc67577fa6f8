#include "imaging/TransparentLayer.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tavix;

namespace {

std::uint32_t Px(const QImage& image, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y))[x];
}

int Channel(std::uint32_t p, int shift) {
    return static_cast<int>((p >> shift) & 0xffu);
}

// A premultiplied pixel from its alpha and colour fractions (0..1 of the alpha).
std::uint32_t Pm(int a, double r, double g, double b) {
    const auto c = [a](double f) { return static_cast<std::uint32_t>(std::lround(f * a)); };
    return (static_cast<std::uint32_t>(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A deterministic mix of premultiplied pixels: every alpha from clear to opaque.
QImage NoisyItem(int width, int height, std::uint32_t seed) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    std::uint32_t s = seed;
    const auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int a = static_cast<int>(next() % 256);
            reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] =
                Pm(a, (next() % 256) / 255.0, (next() % 256) / 255.0, (next() % 256) / 255.0);
        }
    }
    return image;
}

// Premultiplied waves of alpha and colour that change by at most ~40 a pixel: every pixel
// differs from its neighbours, but a sampling position a hair off changes no value by more than
// its rounding.
QImage WavyItem(int width, int height, double phase) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double a = 128 + 120 * std::sin(x * 0.3 + phase) * std::cos(y * 0.25 - phase);
            reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] = Pm(
                static_cast<int>(std::lround(a)), 0.5 + 0.45 * std::sin(y * 0.3 + x * 0.1),
                0.5 + 0.45 * std::cos(x * 0.2 + phase), 0.5 + 0.45 * std::sin(x * 0.15 - y * 0.2));
        }
    }
    return image;
}

// The same with clear margins, a clear hole and a single lit pixel amid clear rows: what an item
// with its background taken out looks like.
QImage WavyCutOut(int width, int height, double phase) {
    QImage image = WavyItem(width, height, phase);
    for (int y = 0; y < height; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool margin = x < width / 5 || x >= width - width / 6 || y < height / 4;
            const bool hole = std::abs(x - width / 2) < width / 8 && std::abs(y - height / 2) < 3;
            if (margin || hole || (y >= height - 5 && y < height - 1))
                p[x] = 0;
        }
        if (y == height - 3)
            p[width / 3] = 0xff204060u;
    }
    return image;
}

QImage Filled(int width, int height, QImage::Format format, std::uint32_t pixel) {
    QImage image(width, height, format);
    image.fill(pixel);
    return image;
}

// The largest difference of any channel between two pictures of one size.
int MaxDifference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(
                    worst, std::abs(Channel(Px(a, x, y), shift) - Channel(Px(b, x, y), shift)));
    return worst;
}

// Each s x s block of `image` averaged into one pixel, in doubles and rounded: what a picture
// drawn at scale s looks like at scale 1.
QImage BoxAverage(const QImage& image, int s) {
    QImage out(image.width() / s, image.height() / s, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            std::uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                double sum = 0;
                for (int j = 0; j < s; ++j)
                    for (int i = 0; i < s; ++i)
                        sum += Channel(Px(image, x * s + i, y * s + j), shift);
                pixel |= static_cast<std::uint32_t>(std::lround(sum / (s * s))) << shift;
            }
            reinterpret_cast<std::uint32_t*>(out.scanLine(y))[x] = pixel;
        }
    }
    return out;
}

// The area average of `image` onto width x height, computed pixel by pixel in doubles.
QImage ReferenceAreaAverage(const QImage& image, int width, int height) {
    const double fx = static_cast<double>(image.width()) / width;
    const double fy = static_cast<double>(image.height()) / height;
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (int sy = static_cast<int>(y * fy);
                 sy < std::min(image.height(), static_cast<int>(std::ceil((y + 1) * fy))); ++sy) {
                const double cy = std::min((y + 1) * fy, sy + 1.0) - std::max(y * fy, double(sy));
                for (int sx = static_cast<int>(x * fx);
                     sx < std::min(image.width(), static_cast<int>(std::ceil((x + 1) * fx)));
                     ++sx) {
                    const double cx =
                        std::min((x + 1) * fx, sx + 1.0) - std::max(x * fx, double(sx));
                    for (int c = 0; c < 4; ++c)
                        sum[c] += cx * cy * Channel(Px(image, sx, sy), c * 8);
                }
            }
            std::uint32_t pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= static_cast<std::uint32_t>(std::lround(sum[c] / (fx * fy))) << (c * 8);
            reinterpret_cast<std::uint32_t*>(out.scanLine(y))[x] = pixel;
        }
    }
    return out;
}

// The item drawn alone onto a clear target of the given size.
QImage DrawnAlone(const TransparentItem& item, int width, int height, DrawPlacement at = {}) {
    QImage target = Filled(width, height, QImage::Format_ARGB32_Premultiplied, 0);
    DrawTransparentLayer(target, item, at);
    return target;
}

} // namespace

// Premultiplied "over" with the layer's opacity, against the formula in doubles, onto both kinds
// of target; pixels the layer does not cover keep their values.
TEST(TransparentLayer, DrawsPremultipliedOverWithOpacity) {
    const QImage picture = NoisyItem(24, 16, 7);
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const int opacity : {255, kGlassesBlendOpacity, 128, 1}) {
            SCOPED_TRACE("format " + std::to_string(format) + ", opacity " +
                         std::to_string(opacity));
            QImage below = NoisyItem(40, 30, 99).convertToFormat(format);
            if (format == QImage::Format_RGB32)
                below = below.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                            .convertToFormat(QImage::Format_RGB32);
            QImage target = below.copy();
            TransparentItem item{picture, {13, 9, 24, 16}, 0, false, opacity, false};
            // The stage point (13, 9) lands on target pixel (10, 7).
            DrawTransparentLayer(target, item, {QPoint(3, 2), 1, {}});
            int worst = 0;
            for (int y = 0; y < target.height(); ++y) {
                for (int x = 0; x < target.width(); ++x) {
                    const std::uint32_t d = Px(below, x, y);
                    const bool inside = x >= 10 && x < 34 && y >= 7 && y < 23;
                    if (!inside) {
                        ASSERT_EQ(Px(target, x, y), d) << x << "," << y;
                        continue;
                    }
                    const std::uint32_t s = Px(picture, x - 10, y - 7);
                    const double o = opacity / 255.0;
                    const double keep = 1 - Channel(s, 24) * o / 255.0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        const double want = Channel(s, shift) * o + Channel(d, shift) * keep;
                        worst = std::max(
                            worst, static_cast<int>(std::ceil(
                                       std::abs(Channel(Px(target, x, y), shift) - want) - 1e-9)));
                    }
                }
            }
            EXPECT_LE(worst, 1);
        }
    }
    // The glasses blend: opaque black at the blend's constant over white.
    QImage white = Filled(4, 4, QImage::Format_RGB32, 0xffffffffu);
    const TransparentItem glasses{Filled(4, 4, QImage::Format_ARGB32_Premultiplied, 0xff000000u),
                                  {0, 0, 4, 4},
                                  0,
                                  false,
                                  kGlassesBlendOpacity,
                                  false};
    DrawTransparentLayer(white, glasses, {});
    EXPECT_NEAR(Channel(Px(white, 2, 2), 16), 35, 1);
}

// The angle is data: 36 turns of 10 degrees, or a turn and its undoing, draw the untouched item;
// the box is the turned box of the unturned size each time, never grown turn by turn.
TEST(TransparentLayer, TurnsLoseNothing) {
    const QImage picture = NoisyItem(30, 20, 3);
    const TransparentItem original{picture, {5, 6, 30, 20}, 0, false, 255, false};
    const QImage untouched = DrawnAlone(original, 50, 40);
    EXPECT_EQ(MaxDifference(untouched, DrawnAlone(original, 50, 40)), 0);
    ASSERT_EQ(untouched.copy(5, 6, 30, 20), picture);

    TransparentItem turned = original;
    for (int i = 0; i < 36; ++i) {
        TurnTransparentItem(turned, 10);
        if (i == 2) {
            EXPECT_EQ(TransparentItemBox(turned), QRect(2, -1, 36, 34)); // 30 x 20 at 30 degrees
        }
    }
    EXPECT_EQ(turned.angle, 0);
    EXPECT_EQ(TransparentItemBox(turned), QRect(5, 6, 30, 20));
    EXPECT_LE(MaxDifference(DrawnAlone(turned, 50, 40), untouched), 1);

    TransparentItem back = original;
    TurnTransparentItem(back, 37);
    TurnTransparentItem(back, -37);
    EXPECT_LE(MaxDifference(DrawnAlone(back, 50, 40), untouched), 1);

    // The box is the turned box of the unturned size: a right angle swaps the sides about the
    // centre; the angle stays within (-180, 180].
    TransparentItem right = original;
    TurnTransparentItem(right, 90);
    EXPECT_EQ(TransparentItemBox(right), QRect(10, 1, 20, 30));
    TurnTransparentItem(right, 100);
    EXPECT_EQ(right.angle, -170);
    TurnTransparentItem(right, std::nan(""));
    EXPECT_EQ(right.angle, -170);
}

// A flip after a turn mirrors what is shown about its centre: the same as the drawn turned item
// mirrored left to right, with the opposite angle and the mirror flag set.
TEST(TransparentLayer, FlipAfterTurnMirrorsTheShownLayer) {
    const QImage picture = NoisyItem(40, 24, 11);
    for (const double angle : {30.0, -75.0, 180.0}) {
        SCOPED_TRACE(angle);
        TransparentItem item{picture, {20, 20, 40, 24}, 0, false, 255, false};
        TurnTransparentItem(item, angle);
        const QImage turned = DrawnAlone(item, 80, 64);
        FlipTransparentItem(item);
        EXPECT_TRUE(item.mirrored);
        EXPECT_EQ(item.angle, angle == 180 ? 180 : -angle);
        const QImage flipped = DrawnAlone(item, 80, 64);
        // The centre is at x = 40 of the target: pixel x mirrors to 79 - x.
        EXPECT_LE(MaxDifference(flipped, turned.mirrored(true, false)), 1);
        FlipTransparentItem(item);
        EXPECT_FALSE(item.mirrored);
        EXPECT_LE(MaxDifference(DrawnAlone(item, 80, 64), turned), 1);
    }
}

// Shrunk more than 2x, the item is area-averaged: one-pixel stripes reduced 4x are an even grey
// of half the alpha, not stripes or a solid colour; a reduction by a factor that is not whole
// matches the area average worked out in doubles.
TEST(TransparentLayer, StrongReductionIsAreaAveraged) {
    QImage stripes(400, 400, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            reinterpret_cast<std::uint32_t*>(stripes.scanLine(y))[x] =
                x % 2 == 0 ? 0xff204080u : 0x00000000u;
    const struct {
        const char* name;
        QImage picture;
        int width;
        int height;
    } cases[] = {
        {"stripes 4x", stripes, 100, 100},
        {"stripes 3.3x", stripes, 121, 121},
        {"noise 4.2x by 3x", NoisyItem(210, 150, 5), 50, 50},
        {"noise 5x on one axis only", NoisyItem(50, 100, 6), 10, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TransparentItem item{c.picture, {0, 0, c.width, c.height}, 0, false, 255, false};
        const QImage drawn = DrawnAlone(item, c.width, c.height);
        const QImage reference = ReferenceAreaAverage(c.picture, c.width, c.height);
        EXPECT_LE(MaxDifference(drawn, reference), 1);
        EXPECT_LE(MaxDifference(AreaAverage(c.picture, c.width, c.height), reference), 1);
    }
    const QImage grey = DrawnAlone({stripes, {0, 0, 100, 100}, 0, false, 255, false}, 100, 100);
    EXPECT_EQ(Px(grey, 37, 58), Px(grey, 38, 58));
    EXPECT_NEAR(Channel(Px(grey, 37, 58), 24), 128, 1);
}

// The shadow of a necklace: black at the item's alpha times the shadow strength, falling off
// step by step towards the lower right over kShadowCount picture pixels, its steps scaled with
// the item; under the item's own opaque pixels nothing of it shows.
TEST(TransparentLayer, ShadowIsAlphaTimesStrengthAtTheOffset) {
    for (const int alpha : {255, 128, 40}) {
        // A square of 10 x 10 picture pixels at (10, 10) of a 40 x 40 item, black at `alpha`.
        QImage picture = Filled(40, 40, QImage::Format_ARGB32_Premultiplied, 0);
        for (int y = 10; y < 20; ++y)
            for (int x = 10; x < 20; ++x)
                reinterpret_cast<std::uint32_t*>(picture.scanLine(y))[x] =
                    static_cast<std::uint32_t>(alpha) << 24;
        QImage target = Filled(60, 60, QImage::Format_RGB32, 0xffffffffu);
        const TransparentItem necklace{picture, {0, 0, 40, 40}, 0, false, 255, true};
        DrawTransparentLayer(target, necklace, {});
        const auto shadeAt = [&](int k) {
            return k > kShadowCount ? 0
                                    : alpha / 255.0 * kShadowStrength / 255.0 *
                                          (255 - kShadowFade * (k - 1)) / 255.0;
        };
        for (const int k : {1, 2, 8, 15, 16}) {
            SCOPED_TRACE("alpha " + std::to_string(alpha) + ", k " + std::to_string(k));
            // The pixel k picture pixels below and right of the square's last one.
            const std::uint32_t p = Px(target, 19 + k, 19 + k);
            EXPECT_NEAR(Channel(p, 16), 255 * (1 - shadeAt(k)), 1);
            EXPECT_NEAR(Channel(p, 0), 255 * (1 - shadeAt(k)), 1);
        }
        // Beside the diagonal band and above the square: no shadow.
        EXPECT_EQ(Px(target, 5, 30), 0xffffffffu);
        EXPECT_EQ(Px(target, 30, 5), 0xffffffffu);
        // Under the square the shadow shows through as much as the item lets it.
        EXPECT_NEAR(Channel(Px(target, 15, 15), 8), 255 * (1 - shadeAt(1)) * (1 - alpha / 255.0),
                    1);

        // At scale 2 its steps are 2 target pixels: it reaches twice as far.
        QImage twice = Filled(120, 120, QImage::Format_RGB32, 0xffffffffu);
        DrawTransparentLayer(twice, necklace, {QPoint(), 2, {}});
        EXPECT_LT(Channel(Px(twice, 2 * (19 + 15), 2 * (19 + 15)), 8), 255);
        EXPECT_EQ(Px(twice, 2 * (19 + 16) + 1, 2 * (19 + 16) + 1), 0xffffffffu);
    }
    // With the layer's opacity the shadow weakens too.
    QImage target = Filled(30, 30, QImage::Format_RGB32, 0xffffffffu);
    QImage dot = Filled(10, 10, QImage::Format_ARGB32_Premultiplied, 0);
    dot.setPixel(4, 4, 0xff000000u);
    DrawTransparentLayer(target, {dot, {0, 0, 10, 10}, 0, false, 128, true}, {});
    EXPECT_NEAR(Channel(Px(target, 5, 5), 0), 255 * (1 - 128 / 255.0 * kShadowStrength / 255.0), 1);
}

// The stage (scale 1) and the composite (scales 2 and 4) agree: the composite's picture,
// averaged over each block of scale x scale pixels, is what the stage shows. Unturned at whole
// ratios both are exact area averages; turned, a smooth item is compared.
TEST(TransparentLayer, StageAndCompositeScalesAgree) {
    // A smooth item: a soft round patch whose colours change slowly.
    QImage smooth(320, 240, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const double r = std::hypot((x - 160) / 150.0, (y - 120) / 110.0);
            const double a = r >= 1 ? 0 : 0.5 + 0.5 * std::cos(r * 3.14159265358979);
            reinterpret_cast<std::uint32_t*>(smooth.scanLine(y))[x] =
                Pm(static_cast<int>(std::lround(a * 255)), x / 319.0, y / 239.0, 0.5);
        }
    }
    const struct {
        const char* name;
        QImage picture;
        double angle;
        bool mirrored;
    } cases[] = {
        {"noise, unturned", NoisyItem(400, 320, 21), 0, false},
        {"noise, mirrored", NoisyItem(400, 320, 22), 0, true},
        {"smooth, turned 30", smooth, 30, false},
        {"smooth, turned -65 and mirrored", smooth, -65, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shown at 100 x 80 at stage (47, 31); the photo's top left is at stage (40, 25).
        const TransparentItem item{c.picture, {47, 31, 100, 80}, c.angle, c.mirrored, 255, false};
        const QImage stage = DrawnAlone(item, 130, 110, {QPoint(40, 25), 1, {}});
        for (const int scale : {2, 4}) {
            SCOPED_TRACE(scale);
            const QImage composite =
                DrawnAlone(item, 130 * scale, 110 * scale, {QPoint(40, 25), scale, {}});
            EXPECT_LE(MaxDifference(BoxAverage(composite, scale), stage), 1);
        }
    }
}

// A cache keeps display-sized pictures only and never shows a stale drawing; a band of rows
// drawn with a shift is the same rows of the whole.
TEST(TransparentLayer, CacheAndBandsGiveTheSamePixels) {
    const QImage big = NoisyItem(1000, 800, 31);
    TransparentItem item{big, {10, 10, 100, 80}, 0, false, 255, true};
    TransparentLayerCache cache;
    const auto drawWithCache = [&] {
        QImage target = Filled(150, 120, QImage::Format_RGB32, 0xff808080u);
        DrawTransparentLayer(target, item, {}, &cache);
        return target;
    };
    const auto drawFresh = [&] {
        QImage target = Filled(150, 120, QImage::Format_RGB32, 0xff808080u);
        DrawTransparentLayer(target, item, {});
        return target;
    };
    EXPECT_EQ(drawWithCache(), drawFresh());
    EXPECT_EQ(drawWithCache(), drawFresh());
    // Reduced picture, turned picture and shadow: a few display-sized pictures, far below the
    // 3.2 MB of the original.
    EXPECT_GT(cache.bytes(), 0);
    EXPECT_LE(cache.bytes(), 4 * 150 * 120 * 4);
    TurnTransparentItem(item, 20);
    EXPECT_EQ(drawWithCache(), drawFresh());
    FlipTransparentItem(item);
    EXPECT_EQ(drawWithCache(), drawFresh());
    item.shown = {-30, 40, 120, 96};
    EXPECT_EQ(drawWithCache(), drawFresh());
    item.picture = NoisyItem(1000, 800, 32);
    EXPECT_EQ(drawWithCache(), drawFresh());

    // Bands of 16 rows at scale 3, as a banded composite draws them.
    const QImage whole = DrawnAlone(item, 450, 368, {QPoint(0, 0), 3, {}});
    for (int first = 0; first < 368; first += 16) {
        QImage band = Filled(450, 16, QImage::Format_ARGB32_Premultiplied, 0);
        DrawTransparentLayer(band, item, {QPoint(0, 0), 3, QPoint(0, first)}, &cache);
        ASSERT_EQ(band, whole.copy(0, first, 450, 16)) << first;
    }
}

// An unturned layer takes a quicker way than a turned one: it must draw what a layer turned by
// next to nothing draws (that goes the general way), within the rounding, wherever the item is
// clipped by the target or a band, at any size, scale, mirror and opacity; drawn in bands with a
// cache that keeps nothing drawn, it gives exactly the whole.
TEST(TransparentLayer, UnturnedDrawsAsTheGeneralWay) {
    const struct {
        const char* name;
        QImage picture;
        LayerGeometry shown;
        int scale;
        bool mirrored;
        int opacity;
        bool shadow;
    } cases[] = {
        {"enlarged 2x", WavyItem(40, 30, 1), {5, 4, 40, 30}, 2, false, 255, false},
        {"enlarged, mirrored, opacity", WavyItem(40, 30, 2), {5, 4, 40, 30}, 2, true, 128, false},
        {"reduced 1.6x, odd sizes", WavyItem(77, 53, 3), {6, 3, 48, 33}, 1, false, 255, false},
        {"reduced 3x, area-averaged", WavyItem(150, 90, 4), {6, 3, 50, 30}, 3, true, 255, false},
        {"own size, mirrored", WavyItem(30, 20, 5), {2, 2, 30, 20}, 1, true, 255, false},
        {"cut by all four edges", WavyItem(60, 50, 6), {-7, -5, 60, 50}, 2, false, 255, false},
        {"one pixel picture", WavyItem(1, 1, 7), {3, 3, 9, 5}, 2, false, 255, false},
        {"shown one pixel", WavyItem(5, 4, 8), {10, 8, 1, 1}, 4, true, 255, false},
        {"cut out, enlarged", WavyCutOut(40, 30, 11), {5, 4, 40, 30}, 2, false, 255, false},
        {"cut out, reduced, mirrored", WavyCutOut(70, 50, 12), {6, 3, 44, 31}, 1, true, 255, false},
        {"cut out, enlarged, mirrored",
         WavyCutOut(40, 30, 13),
         {-2, 4, 40, 30},
         3,
         true,
         90,
         false},
        {"with its shadow", WavyItem(40, 30, 9), {5, 4, 40, 30}, 2, false, 200, true},
        {"mirrored with its shadow", WavyItem(40, 30, 10), {-3, 4, 40, 30}, 3, true, 255, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int w = 50 * c.scale;
        const int h = 40 * c.scale;
        // Clear below: over a picture, an alpha rounded the other way would move its share too.
        const QImage below = Filled(w, h, QImage::Format_ARGB32_Premultiplied, 0);
        const DrawPlacement at{QPoint(0, 0), c.scale, {}};
        TransparentItem item{c.picture, c.shown, 0, c.mirrored, c.opacity, c.shadow};
        QImage unturned = below.copy();
        DrawTransparentLayer(unturned, item, at);
        item.angle = 1e-9;
        QImage general = below.copy();
        DrawTransparentLayer(general, item, at);
        EXPECT_NE(unturned, below);
        // Over a shadow, an item's alpha rounded the other way also moves the shadow's share of
        // the result's alpha by up to one.
        EXPECT_LE(MaxDifference(unturned, general), c.shadow ? 2 : 1);

        // The stage's cache, which keeps the drawn picture, gives the same.
        item.angle = 0;
        TransparentLayerCache kept;
        QImage cached = below.copy();
        DrawTransparentLayer(cached, item, at, &kept);
        EXPECT_EQ(cached, unturned);

        // Bands of 7 rows, as a save draws them.
        TransparentLayerCache bands;
        bands.setKeepDrawn(false);
        for (int first = 0; first < h; first += 7) {
            const int rows = std::min(7, h - first);
            QImage band = below.copy(0, first, w, rows);
            DrawTransparentLayer(band, item, {QPoint(0, 0), c.scale, QPoint(0, first)}, &bands);
            ASSERT_EQ(band, unturned.copy(0, first, w, rows)) << first;
        }
    }
}

// What cannot be drawn leaves the target as it was; a layer zoomed far beyond the target is
// drawn only where the target is.
TEST(TransparentLayer, NothingToDrawAndHugeLayers) {
    const QImage picture = NoisyItem(20, 20, 41);
    const QImage before = Filled(30, 30, QImage::Format_RGB32, 0xff336699u);
    const TransparentItem cases[] = {
        {QImage(), {0, 0, 20, 20}, 0, false, 255, true},
        {picture, {0, 0, 0, 20}, 0, false, 255, true},
        {picture, {0, 0, 20, -5}, 0, false, 255, true},
        {picture, {0, 0, 20, 20}, 0, false, 0, true},
        {picture, {40, 0, 20, 20}, 0, false, 255, false},
        {picture, {-20, -20, 20, 20}, 45, false, 255, false},
    };
    for (const TransparentItem& item : cases) {
        QImage target = before.copy();
        DrawTransparentLayer(target, item, {});
        EXPECT_EQ(target, before);
    }
    QImage target = before.copy();
    DrawTransparentLayer(target, {picture, {0, 0, 20, 20}, 0, false, 255, false},
                         {QPoint(), 0, {}});
    EXPECT_EQ(target, before);

    // 20 x 20 shown at 2,000,000 pixels square, turned, with a shadow, at scale 4.
    const TransparentItem huge{Filled(20, 20, QImage::Format_ARGB32_Premultiplied, 0xff000000u),
                               {-1000000, -1000000, 2000000, 2000000},
                               10,
                               false,
                               255,
                               true};
    DrawTransparentLayer(target, huge, {QPoint(), 4, {}});
    EXPECT_EQ(Px(target, 15, 15), 0xff000000u);
}
