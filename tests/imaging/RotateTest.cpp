#include "imaging/Rotate.h"

#include "imaging/Error.h"
#include "imaging/Pixels.h"
#include "imaging/RotateColumns.h"
#include "support/ReferenceRotate.h"
#include "support/TestPictures.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace tavix;
using tavix::test::At;
using tavix::test::ReferenceRotate;
using tavix::test::SolidPicture;
using tavix::test::ToRows;

namespace {

TEST(Rotate, QuarterTurnOfAHundredByFifty) {
    QImage pic = SolidPicture(100, 50, 0x808080u);
    pic.setPixel(5, 5, qRgb(255, 0, 0));
    const RotatedLayer r = RotateLayerPicture(pic, 90, {300, 200, 100, 50});
    EXPECT_EQ(r.picture.size(), QSize(50, 100));
    EXPECT_EQ(r.geometry, (LayerGeometry{325, 175, 50, 100})); // 25 right, 25 up
    EXPECT_EQ(At(r.picture, 45, 5), 0xff0000u);
}

TEST(Rotate, ThirtyDegreesOfAPictureShownAtTwiceItsSize) {
    const QImage pic = SolidPicture(100, 50, 0x123456u);
    const RotatedLayer r = RotateLayerPicture(pic, 30, {50, 60, 200, 100});
    EXPECT_EQ(r.picture.size(), QSize(111, 93));
    EXPECT_EQ(r.geometry, (LayerGeometry{39, 17, 223, 186})); // 11 left, 43 up
}

TEST(Rotate, MatchesThePlainFormulaExactly) {
    struct Case {
        int w, h;
        double angle;
        LayerGeometry shown;
    };
    const std::vector<Case> cases = {
        {100, 50, 90, {0, 0, 100, 50}}, {100, 50, 30, {0, 0, 200, 100}},
        {61, 47, 1, {10, 10, 61, 47}},  {61, 47, -1, {10, 10, 30, 20}},
        {80, 80, 45, {-20, 5, 80, 80}}, {33, 71, -90, {0, 0, 33, 71}},
        {120, 40, 17, {3, 4, 240, 80}}, {50, 90, -63, {0, 0, 50, 90}},
        {11, 11, 10, {0, 0, 11, 11}},   {64, 48, 89, {7, 7, 64, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " by " +
                     std::to_string(c.angle));
        for (int every : {1, 3, 12}) {
            const QImage pic = tavix::test::Sprinkled(
                c.w, c.h, static_cast<std::uint64_t>(every * 31 + c.w), every);
            const RotatedLayer fast = RotateLayerPicture(pic, c.angle, c.shown);
            const RotatedLayer ref = ReferenceRotate(pic, c.angle, c.shown);
            EXPECT_EQ(fast.geometry, ref.geometry);
            ASSERT_EQ(fast.picture.size(), ref.picture.size());
            EXPECT_EQ(ToRows(fast.picture), ToRows(ref.picture));
        }
    }
}

// A rotated picture of many megabytes is allocated differently from a small one and shared out
// to several threads in bands of rows; its pixels must come out the same whichever way the
// rows and columns of the source run in the target.
TEST(Rotate, LargePicturesMatchThePlainFormula) {
    const QImage pic = tavix::test::Sprinkled(1600, 1500, 77, 3);
    for (double angle : {30.0, 90.0, 95.0, 100.0, 280.0, 301.0}) {
        SCOPED_TRACE(angle);
        const RotatedLayer fast = RotateLayerPicture(pic, angle, {0, 0, 300, 300});
        const RotatedLayer ref = ReferenceRotate(pic, angle, {0, 0, 300, 300});
        ASSERT_GT(static_cast<qint64>(fast.picture.width()) * fast.picture.height(), 1 << 20);
        EXPECT_EQ(fast.geometry, ref.geometry);
        ASSERT_EQ(fast.picture.size(), ref.picture.size());
        EXPECT_TRUE(fast.picture == ref.picture);
    }
    // The picture owns its memory like any other: a copy detaches, the original stays.
    const RotatedLayer r = RotateLayerPicture(pic, 30, {0, 0, 300, 300});
    QImage copy = r.picture;
    copy.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_NE(copy.pixel(0, 0), r.picture.pixel(0, 0));
}

TEST(Rotate, MarginAndTinyPictures) {
    // The 5-pixel border is never copied.
    QImage pic = MakeWhite(40, 40);
    pic.setPixel(4, 20, qRgb(0, 0, 0));
    pic.setPixel(20, 35, qRgb(0, 0, 0));
    const RotatedLayer r = RotateLayerPicture(pic, 5, {0, 0, 40, 40});
    for (const auto& row : ToRows(r.picture)) {
        for (std::uint32_t p : row) {
            ASSERT_EQ(p, 0xffffffu);
        }
    }
    // Narrower or lower than 11 pixels: all white.
    for (const QSize size : {QSize(10, 30), QSize(30, 10)}) {
        const RotatedLayer tiny =
            RotateLayerPicture(SolidPicture(size.width(), size.height(), Qt::black), 20,
                               {0, 0, size.width(), size.height()});
        ASSERT_FALSE(tiny.picture.isNull());
        for (const auto& row : ToRows(tiny.picture)) {
            for (std::uint32_t p : row) {
                ASSERT_EQ(p, 0xffffffu);
            }
        }
    }
}

TEST(Rotate, EmptyPictureLeavesTheLayerAsItWas) {
    const LayerGeometry g{1, 2, 73, 22};
    const RotatedLayer r = RotateLayerPicture(QImage(), 30, g);
    EXPECT_TRUE(r.picture.isNull());
    EXPECT_EQ(r.geometry, g);
}

TEST(Rotate, GapsBetweenRowNeighboursAreClosed) {
    // A solid block rotated a little must stay solid inside: no white holes along its rows.
    const QImage pic = SolidPicture(60, 60, 0x204060u);
    const RotatedLayer r = RotateLayerPicture(pic, 7, {0, 0, 60, 60});
    const int cx = r.picture.width() / 2;
    const int cy = r.picture.height() / 2;
    for (int y = cy - 15; y <= cy + 15; ++y) {
        for (int x = cx - 15; x <= cx + 15; ++x) {
            ASSERT_EQ(At(r.picture, x, y), 0x204060u) << x << "," << y;
        }
    }
}

// The positions, worked out four rows at a time where the processor allows, must be the
// formula's to the last pixel, also where a sum falls just either side of a whole number or of
// zero (where the conversion truncates toward zero), and for every length of the leftover rows.
TEST(Rotate, ColumnOffsetsFollowTheFormula) {
    std::vector<double> rowSin;
    std::vector<double> rowCos;
    for (double v :
         {-0.9999999, -0.5, -1e-300, -0.0, 0.0, 1e-300, 0.4999999999999999, 0.5, 0.9999999999999999,
          1.0, 2.9999999999999996, 3.0, -1.0000000000000002, -2.5, 123.456, -77.0001}) {
        rowSin.push_back(v);
        rowCos.push_back(-v * 0.75);
    }
    for (int j = 0; j < 40; ++j) {
        rowSin.push_back(j * 0.49999999999999994 - 3);
        rowCos.push_back(j * 0.8660254037844386 - 7);
    }
    const int rows = static_cast<int>(rowSin.size());
    for (const double m : {0.0, 0.5, 7.25, 1000.999999999}) {
        for (const double col : {-1.0, -0.25, 0.0, 0.3333333333333333, 2.0000000000000004}) {
            const detail::ColumnTerms terms{.mx = m + 10,
                                            .my = m,
                                            .colCos = col,
                                            .colSin = -col,
                                            .rowSin = rowSin.data(),
                                            .rowCos = rowCos.data(),
                                            .stridePixels = 4099};
            for (const auto& [first, last] :
                 {std::pair{0, rows}, std::pair{3, 3}, std::pair{3, 4}, std::pair{1, 8},
                  std::pair{5, 11}, std::pair{2, 19}}) {
                SCOPED_TRACE(testing::Message() << m << " " << col << " " << first << ".." << last);
                std::vector<int> expected(static_cast<std::size_t>(rows), -1);
                for (int j = first; j < last; ++j) {
                    const int tx =
                        static_cast<int>(std::trunc(terms.mx + (terms.colCos - rowSin[j])));
                    const int ty =
                        static_cast<int>(std::trunc(terms.my + (terms.colSin + rowCos[j])));
                    expected[static_cast<std::size_t>(j - first)] = ty * terms.stridePixels + tx;
                }
                std::vector<int> offsets(static_cast<std::size_t>(rows), -1);
                detail::ColumnOffsets(terms, first, last, offsets.data());
                EXPECT_EQ(offsets, expected);
            }
        }
    }
}

// Columns are read into buffers eight rows by eight columns at a time where the processor
// allows; every count of rows and columns, with the leftovers, must come out as the plain copy.
TEST(Rotate, WideBandCopyMatchesThePlainOne) {
    const detail::BandCopyFn wide = detail::WideCopyBand();
#if TAVIX_FAST_PATHS && defined(__x86_64__)
    ASSERT_EQ(wide != nullptr, __builtin_cpu_supports("avx2") != 0);
    if (wide == nullptr) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
#else
    // Left out of this build, so the plain copy is the one in use.
    EXPECT_EQ(wide, nullptr);
    return;
#endif
    constexpr int kWidth = 23; // the source row is wider than any band, as in a picture
    constexpr int kRows = 21;
    std::vector<std::uint32_t> source(static_cast<std::size_t>(kWidth * kRows));
    for (std::size_t i = 0; i < source.size(); ++i) {
        source[i] = static_cast<std::uint32_t>(i * 2654435761u);
    }
    const qsizetype stride = kWidth * 4;
    for (int rows : {0, 1, 7, 8, 9, 16, 21}) {
        for (int columns : {1, 7, 8, 9, 15, 16}) {
            SCOPED_TRACE(testing::Message() << rows << " rows, " << columns << " columns");
            const std::size_t spacing = 29;
            std::vector<std::uint32_t> plain(spacing * 16, 0xdeadbeef);
            std::vector<std::uint32_t> fast(spacing * 16, 0xdeadbeef);
            detail::CopyBandPlain(source.data() + 1, stride, rows, columns, plain.data(), spacing);
            wide(source.data() + 1, stride, rows, columns, fast.data(), spacing);
            EXPECT_EQ(fast, plain);
        }
    }
}

} // namespace
