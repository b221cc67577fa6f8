/*
 * Encodes and decodes JPEG with calls to libjpeg-turbo, giving tests a result to compare with.
 * Encoding takes raw samples through a compressor whose settings are applied in the order the
 * library needs, defaults first and overrides after. Decoding runs in DecodeInto, and the two
 * error callbacks leave it by a long jump when the library fails or the data ends early.
 * ReferenceDecode owns the decompressor and the error state, so it can release the library's
 * memory whichever way the decoding ended.
 */
#include "support/ReferenceJpeg.h"

#include <csetjmp>
#include <cstdlib>

// clang-format off
#include <jerror.h>
// clang-format on

namespace tavix::test {

namespace {

// `pub` must stay the first member: the library hands back a pointer to it, and ReferenceExit
// casts that pointer to the whole struct to reach `jump`.
struct ReferenceError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// The library requires that this callback does not return; the jump lands at the setjmp in
// DecodeInto with the value 1.
[[noreturn]] void ReferenceExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ReferenceError*>(cinfo->err)->jump, 1);
}

// A negative level marks a warning about corrupt data. Running out of data is turned into a
// failure; other messages are dropped without being printed.
void ReferenceWarning(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        ReferenceExit(cinfo);
    }
}

// Only plain values and pointers live in this frame, for the jump back.
bool DecodeInto(jpeg_decompress_struct* cinfo, ReferenceError* err, const QByteArray* data,
                int scaleDenom, QImage* out) {
    // Returns 0 when first set and 1 after a jump. It has to come before the first library call,
    // since that call could already fail.
    if (setjmp(err->jump)) {
        return false;
    }
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(data->constData()),
                 static_cast<unsigned long>(data->size()));
    jpeg_read_header(cinfo, TRUE);
    // Blue, green, red and a filler byte are how Format_RGB32 lies in memory on a little-endian
    // machine, so rows can be decoded straight into the image.
    cinfo->out_color_space = JCS_EXT_BGRX;
    cinfo->scale_num = 1;
    cinfo->scale_denom = static_cast<unsigned>(scaleDenom);
    // The output size is known after this call and includes the scaling, rounded up: 17 pixels at
    // 1/8 become 3.
    jpeg_start_decompress(cinfo);
    *out = QImage(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height),
                  QImage::Format_RGB32);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = out->scanLine(static_cast<int>(cinfo->output_scanline));
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

QByteArray ReferenceEncode(const RawSamples& samples, const JpegStreamOptions& o) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jerr.emit_message = [](j_common_ptr, int) {}; // "tables too coarse for baseline" is meant
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = static_cast<JDIMENSION>(samples.width);
    cinfo.image_height = static_cast<JDIMENSION>(samples.height);
    cinfo.input_components = samples.components;
    cinfo.in_color_space = samples.space;
    // The defaults depend on the input colour space, so that is set before; the settings below
    // would be overwritten if they came earlier.
    jpeg_set_defaults(&cinfo);
    if (o.space != JCS_UNKNOWN) {
        jpeg_set_colorspace(&cinfo, o.space);
    }
    jpeg_set_quality(&cinfo, o.quality, o.forceBaseline ? TRUE : FALSE);
    // Both factors must be given to have an effect. With YCbCr, whose other components default to
    // 1 x 1, h = 2 and v = 1 give 4:2:2.
    if (o.h > 0 && o.v > 0) {
        cinfo.comp_info[0].h_samp_factor = o.h;
        cinfo.comp_info[0].v_samp_factor = o.v;
    }
    cinfo.restart_interval = static_cast<unsigned>(o.restartInterval);
    // A positive row count takes precedence over the interval in units when compression starts.
    cinfo.restart_in_rows = o.restartRows;
    cinfo.optimize_coding = o.optimize ? TRUE : FALSE;
    if (o.adobe) {
        cinfo.write_Adobe_marker = TRUE;
    }
    if (o.progressive) {
        // The scan script depends on the components and colour space, so it is made once those are
        // settled.
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t rowBytes = static_cast<std::size_t>(samples.width * samples.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto* row = const_cast<JSAMPLE*>(samples.bytes.data() + cinfo.next_scanline * rowBytes);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The library allocated `buf` itself because it was given a null pointer. The bytes are copied
    // here before that memory is freed.
    QByteArray out(reinterpret_cast<const char*>(buf), static_cast<qsizetype>(size));
    std::free(buf);
    return out;
}

RawSamples FlatSamples(int width, int height, J_COLOR_SPACE space,
                       const std::vector<std::uint8_t>& pixel) {
    RawSamples s{width, height, static_cast<int>(pixel.size()), space, {}};
    s.bytes.reserve(static_cast<std::size_t>(width * height) * pixel.size());
    for (int i = 0; i < width * height; ++i) {
        s.bytes.insert(s.bytes.end(), pixel.begin(), pixel.end());
    }
    return s;
}

std::optional<QImage> ReferenceDecode(const QByteArray& data, int scaleDenom) {
    jpeg_decompress_struct cinfo;
    ReferenceError err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ReferenceExit;
    err.pub.emit_message = ReferenceWarning;
    QImage out;
    const bool ok = DecodeInto(&cinfo, &err, &data, scaleDenom, &out);
    // Runs after success and failure alike; the decompressor lives in this frame so that it is
    // still there after the jump.
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

} // namespace tavix::test
