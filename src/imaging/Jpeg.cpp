#include "imaging/Jpeg.h"

#include "imaging/Error.h"
#include "imaging/FileBytes.h"
#include "imaging/Limits.h"
#include "imaging/Pixels.h"

#include <QDir>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavix {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return; we jump back to the
// call site instead of letting the default handler end the process.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings are ignored except a stream that ends early: the library would pad it with a fake
// end marker and hand back a grey bottom, which we treat as a damaged file.
void FilterWarnings(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        JumpOnError(cinfo);
    }
}

// A progressive stream may repeat scans without end, and each one passes over the whole
// picture: a small damaged file could keep the decoder busy for minutes. Real encoders write a
// dozen scans at most; libjpeg-turbo's own API stops at the same count.
constexpr int kMaxJpegScans = 500;

void LimitScans(j_common_ptr cinfo) {
    const auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (cinfo->is_decompressor && dinfo->input_scan_number > kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
        std::longjmp(err->jump, 1);
    }
}

void InstallErrorManager(JpegErrorManager& err) {
    jpeg_std_error(&err.pub);
    err.pub.error_exit = JumpOnError;
    err.pub.emit_message = FilterWarnings;
    err.message[0] = '\0';
}

struct DecodeRequest {
    const unsigned char* data = nullptr;
    unsigned long size = 0;
    int minWidth = 0; // 0: full size
    int minHeight = 0;
    QSize* fullSize = nullptr; // receives the picture's own size when set
};

enum class DecodeStatus { Ok, LibraryError, TooLarge, NoMemory };

// Runs the whole decode between one setjmp and the library calls; only plain values live in this
// frame, so a jump back skips no destructor. `out` belongs to the caller.
DecodeStatus RunDecode(jpeg_decompress_struct* cinfo, JpegErrorManager* err,
                       jpeg_progress_mgr* progress, const DecodeRequest* req, QImage* out,
                       long long* pixels) {
    if (setjmp(err->jump)) {
        return DecodeStatus::LibraryError;
    }
    jpeg_create_decompress(cinfo);
    cinfo->progress = progress;
    jpeg_mem_src(cinfo, req->data, req->size);
    jpeg_read_header(cinfo, TRUE);
    *pixels = static_cast<long long>(cinfo->image_width) * cinfo->image_height;
    if (req->fullSize != nullptr && *pixels <= kMaxPicturePixels) {
        *req->fullSize =
            QSize(static_cast<int>(cinfo->image_width), static_cast<int>(cinfo->image_height));
    }
    if (*pixels > kMaxPicturePixels) {
        return DecodeStatus::TooLarge;
    }
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    cinfo->scale_num = 8;
    cinfo->scale_denom = 8;
    if (req->minWidth > 0 || req->minHeight > 0) {
        // The smallest eighth that still covers the asked size.
        for (unsigned num = 1; num <= 8; ++num) {
            cinfo->scale_num = num;
            jpeg_calc_output_dimensions(cinfo);
            if (static_cast<int>(cinfo->output_width) >= req->minWidth &&
                static_cast<int>(cinfo->output_height) >= req->minHeight) {
                break;
            }
        }
    }
    jpeg_start_decompress(cinfo);
    const int w = static_cast<int>(cinfo->output_width);
    const int h = static_cast<int>(cinfo->output_height);
    if (w <= 0 || h <= 0) {
        return DecodeStatus::TooLarge;
    }
    *out = NewRgb32(w, h);
    if (out->isNull()) {
        return DecodeStatus::NoMemory;
    }
    unsigned char* bits = out->bits();
    const qsizetype stride = out->bytesPerLine();
    if (!cmyk) {
        // Rows land straight in the picture: BGRX bytes are RGB32 pixels on little-endian.
        while (cinfo->output_scanline < cinfo->output_height) {
            JSAMPROW row = bits + stride * cinfo->output_scanline;
            jpeg_read_scanlines(cinfo, &row, 1);
        }
    } else {
        // Decode CMYK in place (4 bytes a pixel, as wide as RGB32) and convert each row.
        const bool inverted = cinfo->saw_Adobe_marker;
        while (cinfo->output_scanline < cinfo->output_height) {
            unsigned char* rowBytes = bits + stride * cinfo->output_scanline;
            JSAMPROW row = rowBytes;
            jpeg_read_scanlines(cinfo, &row, 1);
            auto* px = reinterpret_cast<std::uint32_t*>(rowBytes);
            for (int x = 0; x < w; ++x) {
                unsigned c = rowBytes[4 * x];
                unsigned m = rowBytes[4 * x + 1];
                unsigned y = rowBytes[4 * x + 2];
                unsigned k = rowBytes[4 * x + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                px[x] = 0xff000000u | ((c * k / 255) << 16) | ((m * k / 255) << 8) | (y * k / 255);
            }
        }
    }
    jpeg_finish_decompress(cinfo);
    return DecodeStatus::Ok;
}

QImage Decode(const QByteArray& bytes, const QString& fileName, int minWidth, int minHeight,
              QSize* fullSize = nullptr) {
    const QString what =
        fileName.isEmpty() ? QStringLiteral("JPEG data")
                           : QStringLiteral("JPEG file %1").arg(QDir::toNativeSeparators(fileName));
    if (bytes.isEmpty()) {
        throw ImageError(QStringLiteral("Cannot decode %1: it is empty").arg(what).toStdString());
    }
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    DecodeRequest req;
    req.data = reinterpret_cast<const unsigned char*>(bytes.constData());
    req.size = static_cast<unsigned long>(bytes.size());
    req.minWidth = minWidth;
    req.minHeight = minHeight;
    req.fullSize = fullSize;
    QImage image;
    long long pixels = 0;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = LimitScans;
    const DecodeStatus status = RunDecode(&cinfo, &err, &progress, &req, &image, &pixels);
    jpeg_destroy_decompress(&cinfo);
    switch (status) {
    case DecodeStatus::Ok:
        return image;
    case DecodeStatus::LibraryError:
        throw ImageError(QStringLiteral("Cannot decode %1: %2")
                             .arg(what, QString::fromLocal8Bit(err.message))
                             .toStdString());
    case DecodeStatus::TooLarge:
        throw ImageError(QStringLiteral("Cannot decode %1: the picture is too large (%2 pixels)")
                             .arg(what)
                             .arg(pixels)
                             .toStdString());
    case DecodeStatus::NoMemory:
        break;
    }
    throw ImageError(QStringLiteral("Cannot decode %1: not enough memory").arg(what).toStdString());
}

struct EncodeOutput {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool RunEncode(jpeg_compress_struct* cinfo, JpegErrorManager* err, const QImage* image, int quality,
               EncodeOutput* out) {
    if (setjmp(err->jump)) {
        return false;
    }
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, &out->buffer, &out->size);
    cinfo->image_width = static_cast<JDIMENSION>(image->width());
    cinfo->image_height = static_cast<JDIMENSION>(image->height());
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        // libjpeg only reads input rows; the cast drops const for its C interface.
        JSAMPROW row = const_cast<unsigned char*>(
            image->constScanLine(static_cast<int>(cinfo->next_scanline)));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

QImage JpegToBitmap(const QByteArray& jpegData) {
    return Decode(jpegData, QString(), 0, 0);
}

QImage LoadJpegFile(const QString& path) {
    return Decode(ReadPictureFile(path), path, 0, 0);
}

QImage LoadJpegFileScaled(const QString& path, int minWidth, int minHeight, QSize* fullSize) {
    return Decode(ReadPictureFile(path), path, std::max(1, minWidth), std::max(1, minHeight),
                  fullSize);
}

QByteArray BitmapToJpeg(const QImage& bitmap, int quality) {
    if (bitmap.isNull()) {
        throw ImageError("Cannot encode an empty picture as JPEG");
    }
    const QImage image = AsRgb32(bitmap);
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    EncodeOutput out;
    const bool ok = RunEncode(&cinfo, &err, &image, std::clamp(quality, 0, 100), &out);
    jpeg_destroy_compress(&cinfo);
    QByteArray result;
    if (ok && out.buffer != nullptr) {
        result =
            QByteArray(reinterpret_cast<const char*>(out.buffer), static_cast<qsizetype>(out.size));
    }
    std::free(out.buffer);
    if (!ok) {
        throw ImageError(std::string("Cannot encode the picture as JPEG: ") + err.message);
    }
    return result;
}

} // namespace tavix
