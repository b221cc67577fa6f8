#include "imaging/Jpeg.h"

#include "imaging/Error.h"
#include "imaging/FileBytes.h"
#if TAVIX_FAST_PATHS
#include "imaging/JpegEighth.h"
#endif
#include "imaging/Limits.h"
#include "imaging/Pixels.h"

#include <QDir>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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
#if TAVIX_FAST_PATHS
    // At an eighth, most of a photo's stream only needs stepping over; streams this cannot
    // take exactly as the library would go on to the library.
    if (!cmyk && cinfo->scale_num == 1 &&
        detail::DecodeJpegEighth(*cinfo, cinfo->src->next_input_byte, cinfo->src->bytes_in_buffer,
                                 *out)) {
        return DecodeStatus::Ok;
    }
#endif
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

// The encoder writes straight into the QByteArray handed back: it grows by reallocation, which
// large blocks get without a copy, where libjpeg's own memory destination copies everything
// into a new buffer each time it doubles and the result would then be copied once more.
struct ByteArrayDestination {
    jpeg_destination_mgr pub;
    QByteArray* bytes = nullptr;
    qsizetype initialSize = 0;
};

// An allocation failure inside a libjpeg callback must leave as a libjpeg error: a C++
// exception cannot travel through the library's C frames.
bool ResizeBytes(QByteArray& bytes, qsizetype size) {
    try {
        bytes.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<ByteArrayDestination*>(cinfo->dest);
    if (!ResizeBytes(*dest->bytes, dest->initialSize)) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->bytes->data());
    dest->pub.free_in_buffer = static_cast<std::size_t>(dest->bytes->size());
}

boolean GrowDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<ByteArrayDestination*>(cinfo->dest);
    // libjpeg calls this only with the whole buffer full.
    const qsizetype used = dest->bytes->size();
    if (used > std::numeric_limits<qsizetype>::max() / 2 || !ResizeBytes(*dest->bytes, used * 2)) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    }
    dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->bytes->data()) + used;
    dest->pub.free_in_buffer = static_cast<std::size_t>(dest->bytes->size() - used);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<ByteArrayDestination*>(cinfo->dest);
    dest->bytes->truncate(dest->bytes->size() - static_cast<qsizetype>(dest->pub.free_in_buffer));
}

// Each libjpeg call runs between its own setjmp and the library; only plain values live in these
// frames, so a jump back skips no destructor.
bool StartEncode(jpeg_compress_struct* cinfo, JpegErrorManager* err, ByteArrayDestination* dest,
                 int width, int height, int quality) {
    if (setjmp(err->jump)) {
        return false;
    }
    jpeg_create_compress(cinfo);
    cinfo->dest = &dest->pub;
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    return true;
}

bool WriteRows(jpeg_compress_struct* cinfo, JpegErrorManager* err, JSAMPARRAY rows, int count) {
    if (setjmp(err->jump)) {
        return false;
    }
    int done = 0;
    while (done < count) {
        const JDIMENSION written =
            jpeg_write_scanlines(cinfo, rows + done, static_cast<JDIMENSION>(count - done));
        if (written == 0) {
            return false; // only a suspending destination stops early, and ours never does
        }
        done += static_cast<int>(written);
    }
    return true;
}

bool FinishEncode(jpeg_compress_struct* cinfo, JpegErrorManager* err) {
    if (setjmp(err->jump)) {
        return false;
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// One JPEG being written, rows top to bottom; every failure throws ImageError.
class RowEncoder {
public:
    RowEncoder(int width, int height, int quality) {
        std::memset(&cinfo_, 0, sizeof cinfo_);
        InstallErrorManager(err_);
        cinfo_.err = &err_.pub;
        dest_.pub.init_destination = InitDestination;
        dest_.pub.empty_output_buffer = GrowDestination;
        dest_.pub.term_destination = TermDestination;
        dest_.bytes = &bytes_;
        // About what a photo takes at the highest quality, so that one usually needs no growth.
        dest_.initialSize = static_cast<qsizetype>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(width) * height, 4096, 64 << 20));
        if (!StartEncode(&cinfo_, &err_, &dest_, width, height, std::clamp(quality, 0, 100))) {
            Fail();
        }
    }
    RowEncoder(const RowEncoder&) = delete;
    RowEncoder& operator=(const RowEncoder&) = delete;
    ~RowEncoder() { jpeg_destroy_compress(&cinfo_); }

    // The next `count` rows, `stride` bytes apart from `first` on.
    void write(const uchar* first, int count, qsizetype stride) {
        constexpr int kChunk = 32;
        JSAMPROW rows[kChunk];
        for (int done = 0; done < count; done += kChunk) {
            const int n = std::min(kChunk, count - done);
            for (int i = 0; i < n; ++i) {
                // libjpeg only reads input rows; the cast drops const for its C interface.
                rows[i] = const_cast<uchar*>(first + stride * (done + i));
            }
            if (!WriteRows(&cinfo_, &err_, rows, n)) {
                Fail();
            }
        }
    }

    QByteArray finish() {
        if (!FinishEncode(&cinfo_, &err_)) {
            Fail();
        }
        bytes_.squeeze(); // the first guess at the size may have been far too large
        return std::move(bytes_);
    }

private:
    [[noreturn]] void Fail() {
        throw ImageError(std::string("Cannot encode the picture as JPEG: ") +
                         (err_.message[0] != '\0' ? err_.message : "the library stopped early"));
    }

    jpeg_compress_struct cinfo_;
    JpegErrorManager err_;
    ByteArrayDestination dest_;
    QByteArray bytes_;
};

// Rows this many at a time go from the band source to the encoder: a multiple of the 16 rows the
// encoder works in, and small enough for the bands in flight to stay in the processor's cache.
constexpr int kBandRows = 32;
// Bands in flight. The filling thread, usually the faster, runs ahead until all are full and then
// sleeps until half are free again, so the threads wake each other a few times per picture
// rather than once per band (a wake-up costs far more than a band on a busy or virtual machine).
constexpr int kBandSlots = 6;

// Fills bands on a worker thread ahead of the encoder. The worker fills band i into slot
// i % slots once band i - slots has been released; the counters are guarded by the mutex, whose
// hand-over also publishes the band's pixels to the other thread.
class BandPipeline {
public:
    BandPipeline(int width, int height, const JpegBandSource& source)
        : source_(source), height_(height), bands_((height + kBandRows - 1) / kBandRows),
          slots_(std::min(kBandSlots, bands_)), stride_(static_cast<qsizetype>(width) * 4) {
        try {
            buffer_ = std::make_unique_for_overwrite<uchar[]>(
                static_cast<std::size_t>(stride_) * kBandRows * static_cast<std::size_t>(slots_));
        } catch (const std::bad_alloc&) {
            throw ImageError("Not enough memory to encode a picture of " + std::to_string(width) +
                             " x " + std::to_string(height) + " pixels");
        }
        if (bands_ > 1) {
            try {
                worker_ = std::thread([this] { Run(); });
            } catch (const std::system_error&) {
                // No second thread to be had: each band is filled when it is asked for.
            }
        }
    }
    BandPipeline(const BandPipeline&) = delete;
    BandPipeline& operator=(const BandPipeline&) = delete;
    ~BandPipeline() { Stop(); }

    int bands() const { return bands_; }
    int rows(int band) const { return std::min(kBandRows, height_ - band * kBandRows); }
    qsizetype stride() const { return stride_; }

    // The rows of `band`, filled; rethrows what the source threw.
    const uchar* acquire(int band) {
        if (!worker_.joinable()) {
            uchar* rows = Slot(band);
            source_(band * kBandRows, this->rows(band), rows, stride_);
            return rows;
        }
        std::unique_lock lock(mutex_);
        if (produced_ <= band && !error_) {
            consumerWaiting_ = true;
            bandReady_.wait(lock, [&] { return produced_ > band || error_; });
            consumerWaiting_ = false;
        }
        if (produced_ <= band) {
            lock.unlock();
            Stop();
            std::rethrow_exception(error_);
        }
        return Slot(band);
    }

    // The encoder is done with `band`: its slot may be filled again.
    void release(int band) {
        if (!worker_.joinable()) {
            return;
        }
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            consumed_ = band + 1;
            wake = producerWaiting_ && consumed_ >= resumeAt_;
        }
        if (wake) {
            spaceFree_.notify_one();
        }
    }

private:
    uchar* Slot(int band) {
        return buffer_.get() + static_cast<std::size_t>(stride_) * kBandRows *
                                   static_cast<std::size_t>(band % slots_);
    }

    void Run() {
        try {
            for (int band = 0; band < bands_; ++band) {
                {
                    std::unique_lock lock(mutex_);
                    if (band - consumed_ >= slots_ && !stop_) {
                        resumeAt_ = band - slots_ / 2;
                        producerWaiting_ = true;
                        spaceFree_.wait(lock, [&] { return stop_ || consumed_ >= resumeAt_; });
                        producerWaiting_ = false;
                    }
                    if (stop_) {
                        return;
                    }
                }
                source_(band * kBandRows, rows(band), Slot(band), stride_);
                bool wake = false;
                {
                    std::lock_guard lock(mutex_);
                    produced_ = band + 1;
                    wake = consumerWaiting_;
                }
                if (wake) {
                    bandReady_.notify_one();
                }
            }
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                error_ = std::current_exception();
            }
            bandReady_.notify_one();
        }
    }

    void Stop() {
        if (!worker_.joinable()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        spaceFree_.notify_one();
        worker_.join();
    }

    const JpegBandSource& source_;
    const int height_;
    const int bands_;
    const int slots_;
    const qsizetype stride_;
    std::unique_ptr<uchar[]> buffer_;
    std::mutex mutex_;
    std::condition_variable bandReady_; // the encoder waits here for a band
    std::condition_variable spaceFree_; // the worker waits here for free slots
    int produced_ = 0;                  // bands filled
    int consumed_ = 0;                  // bands released by the encoder
    int resumeAt_ = 0;                  // the worker sleeps until this many are released
    bool producerWaiting_ = false;
    bool consumerWaiting_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
    std::thread worker_;
};

} // namespace

QImage JpegToBitmap(const QByteArray& jpegData) {
    return Decode(jpegData, QString(), 0, 0);
}

QImage JpegToBitmapScaled(const QByteArray& jpegData, int minWidth, int minHeight) {
    return Decode(jpegData, QString(), std::max(1, minWidth), std::max(1, minHeight));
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
    RowEncoder encoder(image.width(), image.height(), quality);
    encoder.write(image.constBits(), image.height(), image.bytesPerLine());
    return encoder.finish();
}

QByteArray BandsToJpeg(int width, int height, int quality, const JpegBandSource& source) {
    if (width <= 0 || height <= 0) {
        throw ImageError("Cannot encode an empty picture as JPEG");
    }
    RowEncoder encoder(width, height, quality);
    BandPipeline pipeline(width, height, source);
    for (int band = 0; band < pipeline.bands(); ++band) {
        encoder.write(pipeline.acquire(band), pipeline.rows(band), pipeline.stride());
        pipeline.release(band);
    }
    return encoder.finish();
}

} // namespace tavix
