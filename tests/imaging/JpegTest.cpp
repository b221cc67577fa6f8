/*
 * Checks the JPEG encoder and decoder against each other and against streams built by hand.
 * Pictures are encoded from a whole image or from bands of rows, then decoded and compared by
 * size, format or pixel values. Damaged input is made by encoding a good stream, finding a marker
 * in it and cutting or patching the bytes there; the test then looks for a fragment of the message
 * of the ImageError thrown. The file loaders are run on real files in temporary directories, which
 * vanish with the test.
 */
#include "imaging/Jpeg.h"

#include "imaging/Error.h"
#include "support/ReferenceJpeg.h"
#include "support/TestPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tavix;

namespace {

// Red grows with x, green with y and blue stays at 128, so a swap of axes or channels shows up in
// a comparison. The integer division keeps the last column below 255: for w = 64 it is 63 * 255 /
// 64 = 251.
QImage Gradient(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            d[x] = qRgb(x * 255 / w, y * 255 / h, 128);
        }
    }
    return img;
}

// Largest difference in red, green or blue over all pixels of `a`. `b` must be at least as large,
// so compare the sizes first; alpha is not looked at.
int MaxChannelDiff(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return worst;
}

// A flat grey or CMYK JPEG straight from libjpeg, for inputs our encoder never makes.
QByteArray EncodeRaw(int w, int h, J_COLOR_SPACE space, const std::vector<std::uint8_t>& pixel) {
    return test::ReferenceEncode(test::FlatSamples(w, h, space, pixel), {.quality = 100});
}

// Offset of the first marker FF xx at or after `from`.
qsizetype FindMarker(const QByteArray& data, std::uint8_t marker, qsizetype from = 0) {
    // Stops one byte before the end, since a marker takes two bytes; an empty array or a lone byte
    // gives -1.
    for (qsizetype i = from; i + 1 < data.size(); ++i) {
        // Plain char may be signed, in which case a 0xff byte reads as -1 and would never equal
        // 0xff without the cast.
        if (static_cast<std::uint8_t>(data[i]) == 0xff &&
            static_cast<std::uint8_t>(data[i + 1]) == marker) {
            return i;
        }
    }
    return -1;
}

// Turns the outcome of a decode into text, so that a test can search it for the expected words. A
// successful decode gives "no error", which then shows up in the failure output; exceptions other
// than ImageError pass through.
std::string MessageOf(const QByteArray& data) {
    try {
        JpegToBitmap(data);
    } catch (const ImageError& e) {
        return e.what();
    }
    return "no error";
}

TEST(Jpeg, RoundTripAtQualityHundredIsClose) {
    const QImage src = Gradient(64, 48);
    const QByteArray jpeg = BitmapToJpeg(src, 100);
    ASSERT_GT(jpeg.size(), 100);
    EXPECT_EQ(FindMarker(jpeg, 0xd8), 0);
    EXPECT_GE(FindMarker(jpeg, 0xc0), 0) << "baseline frame expected";
    EXPECT_EQ(FindMarker(jpeg, 0xc2), -1) << "progressive frame not expected";
    const QImage back = JpegToBitmap(jpeg);
    EXPECT_EQ(back.format(), QImage::Format_RGB32);
    // Has to stop the test on a mismatch, because the pixel comparison below reads both pictures
    // at the same coordinates.
    ASSERT_EQ(back.size(), src.size());
    // JPEG loses a little even at quality 100, through colour conversion and rounding, hence a
    // tolerance instead of equality.
    EXPECT_LE(MaxChannelDiff(src, back), 6);
}

// An ARGB32 source is accepted and a lower quality gives a smaller file, but a null picture still
// throws ImageError.
TEST(Jpeg, EncoderTakesOtherFormatsAndRefusesNothing) {
    const QImage argb = Gradient(20, 10).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(JpegToBitmap(BitmapToJpeg(argb, 90)).size(), QSize(20, 10));
    EXPECT_LT(BitmapToJpeg(Gradient(64, 64), 10).size(),
              BitmapToJpeg(Gradient(64, 64), 100).size());
    EXPECT_THROW(BitmapToJpeg(QImage(), 100), ImageError);
}

TEST(Jpeg, BandedEncodeGivesTheSameBytesForAnyHeight) {
    // Heights around the 16-row blocks of the encoder and the 32-row bands, and past many bands.
    struct Case {
        int w, h;
    };
    const std::vector<Case> cases = {{1, 1},   {17, 15}, {16, 16}, {33, 31}, {33, 32},  {33, 33},
                                     {20, 95}, {20, 96}, {20, 97}, {7, 200}, {3, 1000}, {301, 64}};
    for (const Case& c : cases) {
        const QImage picture = tavix::test::Sprinkled(c.w, c.h, static_cast<std::uint64_t>(c.h), 2);
        int nextRow = 0;
        bool inOrder = true;
        const QByteArray banded =
            BandsToJpeg(c.w, c.h, 100, [&](int first, int count, uchar* rows, qsizetype stride) {
                // Each band must start on the row where the one before it ended, so a gap, an
                // overlap or an empty band clears the flag for good.
                inOrder = inOrder && first == nextRow && count > 0;
                nextRow = first + count;
                for (int i = 0; i < count; ++i) {
                    // Copied row by row, since the stride of the band buffer and that of the
                    // picture need not be the same.
                    std::memcpy(rows + stride * i, picture.constScanLine(first + i),
                                static_cast<std::size_t>(c.w) * 4);
                }
            });
        EXPECT_EQ(banded, BitmapToJpeg(picture, 100)) << c.w << "x" << c.h;
        // Order alone would not notice missing rows at the bottom; nextRow has to end at the
        // height.
        EXPECT_TRUE(inOrder && nextRow == c.h) << c.w << "x" << c.h;
    }
}

TEST(Jpeg, BandSourceFailureReachesTheCaller) {
    // Thrown in the first, a middle and the last band; the encoder stops and rethrows it.
    for (int failingRow : {0, 64, 160, 192}) {
        const auto source = [&](int first, int count, uchar* rows, qsizetype stride) {
            if (failingRow >= first && failingRow < first + count) {
                throw std::runtime_error("band " + std::to_string(first));
            }
            for (int i = 0; i < count; ++i) {
                std::memset(rows + stride * i, 0x40, 40 * 4);
            }
        };
        try {
            BandsToJpeg(40, 200, 90, source);
            ADD_FAILURE() << "no error for row " << failingRow;
        } catch (const std::runtime_error& e) {
            // Rounds the row down to the start of its band, which is the number the source put in
            // its message: 160 / 32 * 32 = 160.
            EXPECT_EQ(std::string(e.what()), "band " + std::to_string(failingRow / 32 * 32));
        }
    }
    // A zero or negative side is refused with ImageError, here with a source that does nothing.
    EXPECT_THROW(BandsToJpeg(0, 10, 90, [](int, int, uchar*, qsizetype) {}), ImageError);
    EXPECT_THROW(BandsToJpeg(10, -1, 90, [](int, int, uchar*, qsizetype) {}), ImageError);
}

TEST(Jpeg, DamagedStreamsThrow) {
    const QByteArray good = BitmapToJpeg(Gradient(64, 48), 100);
    struct Case {
        const char* name;
        QByteArray data;
        const char* messagePart;
    };
    QByteArray huge = good;
    const qsizetype sof = FindMarker(huge, 0xc0);
    ASSERT_GT(sof, 0);
    // In a frame header the marker fills bytes 0 and 1, the length 2 and 3 and the precision 4.
    // Height and width follow in bytes 5 to 8, so this forges both sides and leaves the rest of
    // the stream intact.
    for (int i = 5; i <= 8; ++i) {
        huge[sof + i] = static_cast<char>(0xfe); // 65278 x 65278
    }
    // Each cut reaches a different stage of decoding. "header only" ends before the frame header,
    // so no picture size is known; the cuts in and just after the scan header leave a known size
    // but too little pixel data.
    const std::vector<Case> cases = {
        {"empty", QByteArray(), "empty"},
        {"garbage", QByteArray("this is not a picture at all"), "Not a JPEG"},
        {"cut in the middle of the scan", good.left(good.size() / 2), "Premature end"},
        {"cut after the headers", good.left(FindMarker(good, 0xda) + 20), "Premature end"},
        {"header only", good.left(FindMarker(good, 0xc0)), "Cannot decode"},
        {"forged size", huge, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(MessageOf(c.data).find(c.messagePart), std::string::npos) << MessageOf(c.data);
    }
}

// A 16 x 16 grey progressive stream whose first DC scan is repeated `scans` times, each with a
// few bytes of zero data: libjpeg only warns about the bogus progression and passes over the
// whole picture once per scan.
QByteArray RepeatedScans(int scans) {
    const auto segment = [](unsigned char marker, const QByteArray& payload) {
        // The length field counts its own two bytes and the payload, but not the marker. It is
        // stored high byte first: a payload of 65 bytes gives 67, written as 0 and 67.
        const qsizetype length = payload.size() + 2;
        return QByteArray("\xff", 1) + char(marker) + char(length >> 8) + char(length & 0xff) +
               payload;
    };
    // Lengths are given explicitly here and below, because a QByteArray made from a bare literal
    // would end at the first zero byte.
    QByteArray jpeg("\xff\xd8", 2);
    jpeg += segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'));
    jpeg += segment(0xc2, QByteArray("\x08\x00\x10\x00\x10\x01\x01\x11\x00", 9));
    jpeg += segment(0xc4, QByteArray("\x00\x01", 2) + QByteArray(15, '\0') + QByteArray(1, '\0'));
    const QByteArray scan =
        segment(0xda, QByteArray("\x01\x01\x00\x00\x00\x00", 6)) + QByteArray(4, '\0');
    for (int i = 0; i < scans; ++i)
        jpeg += scan;
    return jpeg + QByteArray("\xff\xd9", 2);
}

TEST(Jpeg, EndlessProgressiveScansAreRefused) {
    // Many scans alone are no reason to refuse a file: 400 still decode, while 501 is the first
    // count above the limit named in the message.
    EXPECT_EQ(JpegToBitmap(RepeatedScans(400)).size(), QSize(16, 16));
    EXPECT_NE(MessageOf(RepeatedScans(501)).find("more than 500 scans"), std::string::npos)
        << MessageOf(RepeatedScans(501));
}

TEST(Jpeg, ExtraneousBytesBeforeAMarkerStillDecode) {
    QByteArray jpeg = BitmapToJpeg(Gradient(32, 32), 95);
    const qsizetype dqt = FindMarker(jpeg, 0xdb);
    ASSERT_GT(dqt, 0);
    // The three bytes contain no 0xff, so they cannot be taken for a marker. libjpeg skips them
    // with a warning, which means the decoder must not turn every warning into an exception.
    jpeg.insert(dqt, QByteArray("\x12\x34\x56", 3));
    EXPECT_EQ(JpegToBitmap(jpeg).size(), QSize(32, 32));
}

TEST(Jpeg, GreyAndCmykInputsComeOutAsColour) {
    const QImage grey = JpegToBitmap(EncodeRaw(16, 8, JCS_GRAYSCALE, {200}));
    ASSERT_EQ(grey.size(), QSize(16, 8));
    EXPECT_EQ(grey.format(), QImage::Format_RGB32);
    EXPECT_NEAR(qRed(grey.pixel(3, 3)), 200, 2);
    // A grey source has to stay neutral, so the channels must be equal, not just near each other.
    EXPECT_EQ(qRed(grey.pixel(3, 3)), qBlue(grey.pixel(3, 3)));
    // libjpeg marks CMYK files as Adobe ones, whose values are stored inverted: 255 = no ink.
    const QImage red = JpegToBitmap(EncodeRaw(16, 8, JCS_CMYK, {255, 0, 0, 255}));
    ASSERT_EQ(red.size(), QSize(16, 8));
    // The stored values 255, 0, 0, 255 thus mean no cyan, full magenta, full yellow and no black,
    // which is pure red.
    EXPECT_GE(qRed(red.pixel(5, 5)), 250);
    EXPECT_LE(qGreen(red.pixel(5, 5)), 5);
    EXPECT_LE(qBlue(red.pixel(5, 5)), 5);
}

TEST(Jpeg, ScaledLoadCoversTheAskedSize) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(BitmapToJpeg(Gradient(800, 600), 80));
    // Closing writes out what QFile still buffers; the loader opens the file by its path and must
    // find all of it.
    f.close();
    struct Case {
        int minW, minH;
        QSize expected;
    };
    // The expected sizes are eighths of 800 x 600, the smallest that reaches both minimums. A
    // width of 101 just misses 1/8 (100) and gets 2/8, while 300 is met exactly by 3/8. Requests
    // beyond the full size are not enlarged, and 0 x 0 gets the smallest step.
    const std::vector<Case> cases = {
        {90, 110, QSize(200, 150)}, // 1/8 would be 100 x 75: too low
        {100, 75, QSize(100, 75)},   {101, 10, QSize(200, 150)},    {300, 10, QSize(300, 225)},
        {800, 600, QSize(800, 600)}, {5000, 5000, QSize(800, 600)}, {0, 0, QSize(100, 75)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minW) + " x " + std::to_string(c.minH));
        EXPECT_EQ(LoadJpegFileScaled(path, c.minW, c.minH).size(), c.expected);
    }
    EXPECT_EQ(LoadJpegFile(path).size(), QSize(800, 600));
}

TEST(Jpeg, FileErrorsNameTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QByteArray good = BitmapToJpeg(Gradient(64, 48), 100);
    // Without its last 40 bytes the file lacks the end marker and the tail of the scan.
    f.write(good.left(good.size() - 40));
    f.close();
    // A damaged file, a missing one and a directory fail at different points, yet each message
    // must carry the last part of the path.
    for (const QString& p : {path, dir.filePath(QStringLiteral("missing.jpg")), dir.path()}) {
        SCOPED_TRACE(p.toStdString());
        try {
            LoadJpegFile(p);
            ADD_FAILURE() << "loaded";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(QFileInfo(p).fileName().toStdString()),
                      std::string::npos)
                << e.what();
        }
    }
}

} // namespace
