// The thumbnail decode at an eighth must give what libjpeg-turbo gives at that scale, pixel for
// pixel, for every stream it takes, and must leave every stream it cannot take exactly (or that
// is damaged) to the library, which then fails or succeeds as before.

#include "imaging/JpegEighth.h"

#include "imaging/Error.h"
#include "imaging/Jpeg.h"
#include "support/ReferenceJpeg.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using namespace tavix;

namespace {

// A test picture and how its stream is made; grey input for a JCS_GRAYSCALE stream.
struct Options : test::JpegStreamOptions {
    Options() {
        space = JCS_YCbCr;
        h = 2;
        v = 2;
    }
    int width = 64;
    int height = 48;
    int noise = 40; // amplitude of the pseudo-random detail
};

std::uint32_t Next(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A picture with smooth parts and noise, so blocks carry every kind of term.
QByteArray Encode(const Options& o, std::uint32_t seed = 7) {
    const bool grey = o.space == JCS_GRAYSCALE;
    test::RawSamples samples{o.width, o.height, grey ? 1 : 3, grey ? JCS_GRAYSCALE : JCS_RGB, {}};
    std::uint32_t state = seed;
    for (int y = 0; y < o.height; ++y) {
        for (int x = 0; x < o.width; ++x) {
            for (int c = 0; c < samples.components; ++c) {
                const int smooth = (x * (3 + c) + y * (5 - c)) * 255 / (o.width + o.height + 1);
                const int detail =
                    o.noise > 0 ? static_cast<int>(Next(state) % (2 * o.noise + 1)) - o.noise : 0;
                samples.bytes.push_back(
                    static_cast<std::uint8_t>(std::clamp(smooth % 256 + detail, 0, 255)));
            }
        }
    }
    test::JpegStreamOptions stream = o;
    if (grey) {
        stream.h = stream.v = 0;
    }
    return test::ReferenceEncode(samples, stream);
}

std::optional<QImage> Reference(const QByteArray& data) {
    return test::ReferenceDecode(data, 8);
}

struct TakenError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Whether the eighth decode takes the stream itself rather than leaving it to the library.
bool Taken(const QByteArray& data) {
    jpeg_decompress_struct cinfo;
    TakenError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = [](j_common_ptr c) {
        std::longjmp(reinterpret_cast<TakenError*>(c->err)->jump, 1);
    };
    bool taken = false;
    if (setjmp(err.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<unsigned long>(data.size()));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_EXT_BGRX;
        cinfo.scale_num = 1;
        cinfo.scale_denom = 8;
        jpeg_calc_output_dimensions(&cinfo);
        QImage out;
        taken = detail::DecodeJpegEighth(cinfo, cinfo.src->next_input_byte,
                                         cinfo.src->bytes_in_buffer, out);
    }
    jpeg_destroy_decompress(&cinfo);
    return taken;
}

class JpegEighth : public testing::Test {
protected:
    // The program's thumbnail decode of `data`, as a file; nothing when it throws.
    std::optional<QImage> Thumbnail(const QByteArray& data) {
        const QString path = dir_.filePath(QStringLiteral("t.jpg"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();
        try {
            return LoadJpegFileScaled(path, 1, 1);
        } catch (const ImageError&) {
            return std::nullopt;
        }
    }

    void ExpectSame(const QByteArray& data) {
        const std::optional<QImage> ref = Reference(data);
        const std::optional<QImage> ours = Thumbnail(data);
        ASSERT_EQ(ref.has_value(), ours.has_value());
        if (ref) {
            ASSERT_EQ(ref->size(), ours->size());
            for (int y = 0; y < ref->height(); ++y) {
                for (int x = 0; x < ref->width(); ++x) {
                    ASSERT_EQ(ref->pixel(x, y), ours->pixel(x, y)) << x << "," << y;
                }
            }
        }
    }

    QTemporaryDir dir_;
};

TEST_F(JpegEighth, KindsOfStreamGiveTheLibrarysPixels) {
    struct Case {
        const char* name;
        Options o;
        bool taken = true;
    };
    const auto with = [](auto change) {
        Options o;
        change(o);
        return o;
    };
    const std::vector<Case> cases = {
        {"4:2:0", {}},
        {"4:4:4", with([](Options& o) { o.h = o.v = 1; })},
        {"4:2:2, left to the library", with([](Options& o) { o.v = 1; }), false},
        {"grey", with([](Options& o) { o.space = JCS_GRAYSCALE; })},
        {"RGB stream, left to the library", with([](Options& o) { o.space = JCS_RGB; }), false},
        {"Adobe marker", with([](Options& o) { o.adobe = true; })},
        {"progressive, left to the library", with([](Options& o) { o.progressive = true; }), false},
        {"optimized tables", with([](Options& o) { o.optimize = true; })},
        {"quality 100", with([](Options& o) { o.quality = 100; })},
        {"quality 2", with([](Options& o) { o.quality = 2; })},
        {"16-bit tables, left to the library", with([](Options& o) {
             o.quality = 1;
             o.forceBaseline = false;
         }),
         false},
        {"strong noise", with([](Options& o) { o.noise = 127; })},
        {"flat", with([](Options& o) { o.noise = 0; })},
        {"restart every unit", with([](Options& o) { o.restartInterval = 1; })},
        {"restart every 3 units, odd size", with([](Options& o) {
             o.restartInterval = 3;
             o.width = 97;
             o.height = 61;
         })},
        {"restart every row, grey", with([](Options& o) {
             o.restartRows = 1;
             o.space = JCS_GRAYSCALE;
             o.width = 77;
         })},
        {"restart markers wrapping past 7", with([](Options& o) {
             o.restartInterval = 2;
             o.width = 160;
             o.height = 100;
         })},
        {"1 x 1", with([](Options& o) { o.width = o.height = 1; })},
        {"9 x 17", with([](Options& o) {
             o.width = 9;
             o.height = 17;
         })},
        {"17 x 9, 4:4:4", with([](Options& o) {
             o.width = 17;
             o.height = 9;
             o.h = o.v = 1;
         })},
        {"1000 x 700", with([](Options& o) {
             o.width = 1000;
             o.height = 700;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = Encode(c.o);
        EXPECT_EQ(Taken(data), c.taken);
        ExpectSame(data);
    }
}

// Offsets of the scan's coded data: after the start-of-scan header, up to the end marker.
std::pair<qsizetype, qsizetype> ScanData(const QByteArray& jpeg) {
    qsizetype sos = -1;
    for (qsizetype i = 0; i + 3 < jpeg.size(); ++i) {
        if (static_cast<std::uint8_t>(jpeg[i]) == 0xff &&
            static_cast<std::uint8_t>(jpeg[i + 1]) == 0xda) {
            sos = i;
            break;
        }
    }
    const qsizetype length =
        (static_cast<std::uint8_t>(jpeg[sos + 2]) << 8) | static_cast<std::uint8_t>(jpeg[sos + 3]);
    return {sos + 2 + length, jpeg.size() - 2};
}

TEST_F(JpegEighth, DamagedStreamsFailOrDecodeAsTheLibraryDecidesAlone) {
    for (const int restart : {0, 2}) {
        Options o;
        o.width = 97;
        o.height = 61;
        o.restartInterval = restart;
        const QByteArray good = Encode(o);
        const auto [begin, end] = ScanData(good);
        ASSERT_GT(begin, 0);
        SCOPED_TRACE("restart interval " + std::to_string(restart));
        // Cut anywhere in the coded data, or just before the end marker.
        for (int i = 0; i <= 10; ++i) {
            const qsizetype at = begin + (end - begin) * i / 10;
            SCOPED_TRACE("cut at " + std::to_string(at));
            ExpectSame(good.left(at));
            // Short of data but closed: the library reads on with zeros and says nothing that
            // stops it.
            ExpectSame(good.left(at) + QByteArray("\xff\xd9", 2));
        }
        // A byte of the coded data changed: some give bad codes, some different pictures.
        std::uint32_t state = 99;
        int changedTaken = 0;
        for (int i = 0; i < 40; ++i) {
            QByteArray bad = good;
            const qsizetype at = begin + static_cast<qsizetype>(Next(state) % (end - begin));
            bad[at] = static_cast<char>(Next(state) & 0xff);
            SCOPED_TRACE("byte " + std::to_string(at));
            ExpectSame(bad);
            changedTaken += Taken(bad) ? 1 : 0;
        }
        // Some changes leave a stream the library reads without a word, and those are ours.
        EXPECT_GT(changedTaken, 0);
        EXPECT_LT(changedTaken, 40);
        // What may stand between the coded data and the end marker.
        for (const QByteArray& between : {QByteArray("\x12\x34", 2), QByteArray("\xff\xff\xff", 3),
                                          QByteArray("\xff\xfe\x00\x04hi", 6),
                                          QByteArray("\xff\x00", 2), QByteArray("\xff\xd0", 2)}) {
            SCOPED_TRACE(between.toHex().toStdString());
            ExpectSame(good.left(end) + between + good.mid(end));
        }
        // No end marker at all.
        ExpectSame(good.left(end));
    }
    // Colour sampled as finely as brightness at 2 x 2 makes units of 12 blocks, which the
    // library refuses.
    {
        const QByteArray good = Encode(Options{});
        QByteArray fine = good;
        const qsizetype sof = fine.indexOf(QByteArray("\xff\xc0", 2));
        ASSERT_GT(sof, 0);
        fine[sof + 10 + 3 + 1] = 0x22;
        fine[sof + 10 + 6 + 1] = 0x22;
        EXPECT_FALSE(Reference(fine).has_value());
        ExpectSame(fine);
    }
    // Restart markers out of turn, or one too many.
    Options o;
    o.restartInterval = 1;
    const QByteArray good = Encode(o);
    const auto [begin, end] = ScanData(good);
    std::vector<qsizetype> markers;
    for (qsizetype i = begin; i + 1 < end; ++i) {
        if (static_cast<std::uint8_t>(good[i]) == 0xff &&
            (static_cast<std::uint8_t>(good[i + 1]) & 0xf8) == 0xd0) {
            markers.push_back(i);
        }
    }
    ASSERT_GE(markers.size(), 3u);
    QByteArray swapped = good;
    swapped[markers[1] + 1] = good[markers[2] + 1];
    ExpectSame(swapped);
    ExpectSame(good.left(end) + QByteArray("\xff\xd0", 2) + good.mid(end));
}

} // namespace
