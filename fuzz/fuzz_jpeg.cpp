// JPEG photos of the album and the saved compositions.

#include "FuzzCheck.h"
#include "imaging/Jpeg.h"
#if TAVIX_FAST_PATHS
#include "imaging/JpegEighth.h"
#endif

#include <QByteArray>
#include <QImage>
#include <csetjmp>
#include <cstddef>
#include <cstdint>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

// Whether any frame header in the input declares a costly size. libjpeg skips bytes it does not
// expect until the next marker, so a walk of the segments from the start can miss the frame it
// ends up decoding; every place that looks like one is checked instead.
bool DeclaresCostlyFrame(const QByteArray& bytes) {
    const auto be16 = [&](qsizetype i) {
        return (std::int64_t(std::uint8_t(bytes[i])) << 8) | std::uint8_t(bytes[i + 1]);
    };
    for (qsizetype at = 0; at + 9 <= bytes.size(); ++at) {
        if (std::uint8_t(bytes[at]) != 0xff)
            continue;
        const auto marker = std::uint8_t(bytes[at + 1]);
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
            marker != 0xcc && tavix::fuzz::IsCostly(be16(at + 7), be16(at + 5)))
            return true;
    }
    return false;
}

#if TAVIX_FAST_PATHS
struct LibraryError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void LibraryExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<LibraryError*>(cinfo->err)->jump, 1);
}

// The program's rule: a stream that ends early is damaged; other warnings do not count.
void LibraryWarning(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        LibraryExit(cinfo);
}

// Decodes the stream at an eighth both ways: `taken` says whether our decode took it (then
// `ours` has its picture), `libraryOk` whether libjpeg-turbo alone then decoded it into
// `library`. Only plain values and pointers live in this frame, for the jump back.
void DecodeBothWays(jpeg_decompress_struct* cinfo, LibraryError* err, const QByteArray* bytes,
                    bool* taken, QImage* ours, bool* libraryOk, QImage* library) {
    if (setjmp(err->jump))
        return;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes->constData()),
                 static_cast<unsigned long>(bytes->size()));
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_EXT_BGRX;
    cinfo->scale_num = 1;
    cinfo->scale_denom = 8;
    jpeg_calc_output_dimensions(cinfo);
    *taken = tavix::detail::DecodeJpegEighth(*cinfo, cinfo->src->next_input_byte,
                                             cinfo->src->bytes_in_buffer, *ours);
    if (!*taken)
        return;
    jpeg_start_decompress(cinfo);
    *library = QImage(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height),
                      QImage::Format_RGB32);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = library->scanLine(static_cast<int>(cinfo->output_scanline));
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    *libraryOk = true;
}

// What the eighth decode takes, it must give exactly as the library would, and only where the
// library would not have failed.
void CheckEighthAgainstLibrary(const QByteArray& bytes) {
    jpeg_decompress_struct cinfo;
    LibraryError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = LibraryExit;
    err.pub.emit_message = LibraryWarning;
    bool taken = false;
    bool libraryOk = false;
    QImage ours;
    QImage library;
    DecodeBothWays(&cinfo, &err, &bytes, &taken, &ours, &libraryOk, &library);
    jpeg_destroy_decompress(&cinfo);
    if (taken) {
        TAVIX_FUZZ_CHECK(libraryOk);
        TAVIX_FUZZ_CHECK(ours == library);
    }
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (DeclaresCostlyFrame(bytes))
        return 0;
    tavix::fuzz::ExpectOnlyTavixErrors([&] {
        const QImage image = tavix::JpegToBitmap(bytes);
        TAVIX_FUZZ_CHECK(!image.isNull());
        TAVIX_FUZZ_CHECK(image.format() == QImage::Format_RGB32);
    });
    // The album's thumbnails decode at an eighth, mostly without the library's pipeline.
    tavix::fuzz::ExpectOnlyTavixErrors([&] {
        const QImage image = tavix::JpegToBitmapScaled(bytes, 1, 1);
        TAVIX_FUZZ_CHECK(!image.isNull());
        TAVIX_FUZZ_CHECK(image.format() == QImage::Format_RGB32);
    });
#if TAVIX_FAST_PATHS
    CheckEighthAgainstLibrary(bytes);
#endif
    return 0;
}
