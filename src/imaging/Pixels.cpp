/*
 * Allocates 32-bit pictures and copies, tiles, stretches, mirrors and compares them row by row.
 * New pictures come from NewRgb32, directly or through AllocateRgb32, which adds the size limit
 * and the exceptions. Large ones borrow their memory from a process-wide spare block and hand it
 * back when the last QImage sharing it dies, on whichever thread that happens. The drawing
 * routines bring their inputs to Format_RGB32 first, because they address scanlines as 32-bit
 * pixels, and they clip to the destination before writing.
 */
#include "imaging/Pixels.h"

#include "imaging/Error.h"
#include "imaging/Limits.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace tavix {

namespace {

// Both the alignment and the rounding unit of large blocks: 2 MiB, or 2,097,152 bytes.
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The memory of the last large picture given back, kept for the next one of about its size:
// repeated edits of a big layer (rotation steps, zooms, saves) would otherwise have the system
// find and zero tens of megabytes of fresh pages every time. One block at most, and none over
// kMaxKept, so what it holds back stays small beside the pictures themselves.
class SpareBlock {
public:
    static constexpr std::size_t kMaxKept = std::size_t{64} << 20;

    // A block of at least `bytes` and not much more (its size in `size`), or null.
    void* take(std::size_t bytes, std::size_t& size) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // The size test comes first so that the unsigned subtraction cannot wrap. The slack is a
        // quarter of the request: a kept block of 46 MiB serves a request for 40 MiB (6 over, 10
        // allowed) but not one for 32 MiB (14 over, 8 allowed), and a refused block stays where it
        // is.
        if (block_ == nullptr || size_ < bytes || size_ - bytes > bytes / 4) {
            return nullptr;
        }
        // The caller gets the block's real size, not the size it asked for, so that give() later
        // records the full capacity.
        size = size_;
        return std::exchange(block_, nullptr);
    }
    void give(void* block, std::size_t size) {
        // Whatever ends up in `old` is freed: the block itself when it is over kMaxKept, otherwise
        // the one it displaces, which may be null. The free comes after the lock's scope, so other
        // threads do not wait for it.
        void* old = block;
        if (size <= kMaxKept) {
            const std::lock_guard<std::mutex> lock(mutex_);
            old = std::exchange(block_, block);
            size_ = size;
        }
        std::free(old);
    }

private:
    // Guards block_ and size_ together; size_ means something only while block_ is not null.
    std::mutex mutex_;
    void* block_ = nullptr;
    std::size_t size_ = 0;
};

// Never destroyed: pictures held in static variables may die after it at exit.
SpareBlock& Spare() {
    static SpareBlock* const spare = new SpareBlock;
    return *spare;
}

// What a large picture's memory is, so it can go back to the spare block when the picture dies.
struct LargeBlock {
    void* memory;
    // The whole block's size, which can exceed the bytes of the picture lying in it.
    std::size_t size;
};

void ReleaseLargeBlock(void* info) {
    auto* block = static_cast<LargeBlock*>(info);
    Spare().give(block->memory, block->size);
    delete block;
}

} // namespace

QImage NewRgb32(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(height);
    // From 8 MiB up. A 4000 x 3000 picture needs 48,000,000 bytes and is rounded up to 23 huge
    // pages, 48,234,496 bytes; a 2000 x 1000 one needs 8,000,000 and is left to QImage.
    if (bytes >= 4 * kHugePage) {
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        // take() changes this only when it hands out a block, so a fresh allocation keeps the
        // rounded size.
        std::size_t size = rounded;
        void* memory = Spare().take(rounded, size);
        if (memory == nullptr) {
            memory = std::aligned_alloc(kHugePage, rounded);
            if (memory != nullptr) {
                madvise(memory, rounded, MADV_HUGEPAGE); // only advice: ignored where unsupported
            }
        }
        if (memory != nullptr) {
            // Must not throw, as NewRgb32 reports failure by a null picture; without the record
            // the memory is freed below and QImage allocates its own.
            auto* block = new (std::nothrow) LargeBlock{memory, size};
            if (block != nullptr) {
                // The picture uses this memory in place and calls ReleaseLargeBlock with the
                // record once its last sharing copy is gone. From a successful return on, neither
                // may be freed here.
                QImage picture(static_cast<uchar*>(memory), width, height,
                               static_cast<qsizetype>(stride), QImage::Format_RGB32,
                               ReleaseLargeBlock, block);
                if (!picture.isNull()) {
                    return picture;
                }
                delete block;
            }
            std::free(memory);
        }
    }
    // Reached by small pictures and by large ones whose block could not be had; the result may
    // still be null.
    return QImage(width, height, QImage::Format_RGB32);
}

QImage AllocateRgb32(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    // Multiplied in 64 bits, since two valid ints can overflow 32. With size and limit settled
    // here, a null picture from NewRgb32 can only mean that memory ran out.
    if (static_cast<std::int64_t>(width) * height > kMaxPicturePixels) {
        throw ImageError("Picture too large: " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels");
    }
    QImage image = NewRgb32(width, height);
    if (image.isNull()) {
        throw ImageError("Not enough memory for a picture of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels");
    }
    return image;
}

QImage AsRgb32(const QImage& picture) {
    if (picture.isNull() || picture.format() == QImage::Format_RGB32) {
        return picture;
    }
    return picture.convertToFormat(QImage::Format_RGB32);
}

QImage MakeWhite(int width, int height) {
    QImage image = AllocateRgb32(width, height);
    if (!image.isNull()) {
        image.fill(kWhitePixel);
    }
    return image;
}

void FillWhite(QImage& picture) {
    if (!picture.isNull()) {
        picture.fill(kWhitePixel);
    }
}

namespace {

// Copies src (RGB32) unscaled into dst with its top left corner at (x, y), clipped at dst's edges.
void BlitClipped(QImage& dst, const QImage& src, int x, int y) {
    // The overlap in dst coordinates. A source 20 wide placed at x = -5 in a dst 10 wide gives x0
    // = 0 and x1 = 10, and reading starts at source column x0 - x = 5.
    const int x0 = std::max(0, x);
    const int y0 = std::max(0, y);
    const int x1 = std::min(dst.width(), x + src.width());
    const int y1 = std::min(dst.height(), y + src.height());
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const size_t bytes = static_cast<size_t>(x1 - x0) * 4;
    for (int row = y0; row < y1; ++row) {
        auto* d = reinterpret_cast<std::uint32_t*>(dst.scanLine(row)) + x0;
        const auto* s =
            reinterpret_cast<const std::uint32_t*>(src.constScanLine(row - y)) + (x0 - x);
        // White source pixels are copied like the others.
        std::memcpy(d, s, bytes);
    }
}

} // namespace

std::vector<int> NearestMap(int srcStart, int srcSpan, int dstSpan, int from, int to) {
    std::vector<int> map;
    map.reserve(static_cast<size_t>(std::max(0, to - from)));
    // The half-pixel centre is kept in integers by doubling both sides: (2i + 1) * srcSpan / (2 *
    // dstSpan). Shrinking 5 to 2 reads 5/4 = 1 and 15/4 = 3. The last index stays below srcSpan,
    // and dstSpan must not be zero when the range has entries.
    const std::int64_t twice = 2 * static_cast<std::int64_t>(dstSpan);
    for (int i = from; i < to; ++i) {
        map.push_back(srcStart +
                      static_cast<int>(((2 * static_cast<std::int64_t>(i) + 1) * srcSpan) / twice));
    }
    return map;
}

QImage LetterboxThumbnail(const QImage& item) {
    if (item.isNull() || item.width() <= 0 || item.height() <= 0) {
        return {};
    }
    const std::int64_t w = item.width();
    const std::int64_t h = item.height();
    std::int64_t outW = 0;
    std::int64_t outH = 0;
    // Too tall for 90:110 means the width grows, otherwise the height does, so the item always
    // fits uncut. An item of 100 x 200 becomes 163 x 200 and sits at x = 31; one of 200 x 100
    // becomes 200 x 244 and sits at y = 72.
    if (h * 90 > w * 110) {
        outW = h * 9 / 11;
        outH = h;
    } else {
        outW = w;
        outH = w * 11 / 9;
    }
    // Checked before the narrowing to int; MakeWhite then applies the pixel limit.
    if (outW > INT32_MAX || outH > INT32_MAX) {
        throw ImageError("Picture too large for a thumbnail");
    }
    QImage out = MakeWhite(static_cast<int>(outW), static_cast<int>(outH));
    BlitClipped(out, AsRgb32(item), static_cast<int>((outW - w) / 2),
                static_cast<int>((outH - h) / 2));
    return out;
}

void TileOnto(QImage& target, const QImage& tile) {
    // A tile without width or height would leave the loops below with a step of zero, and they
    // would never end.
    if (target.isNull() || tile.isNull() || tile.width() <= 0 || tile.height() <= 0) {
        return;
    }
    if (target.format() != QImage::Format_RGB32) {
        target = target.convertToFormat(QImage::Format_RGB32);
    }
    const QImage src = AsRgb32(tile);
    // Tiles start at the top left corner: a 100-pixel tile over 250 columns lands at 0, 100 and
    // 200, the last cut to 50.
    for (int y = 0; y < target.height(); y += src.height()) {
        for (int x = 0; x < target.width(); x += src.width()) {
            BlitClipped(target, src, x, y);
        }
    }
}

void StretchNearest(QImage& dst, int dx1, int dy1, int dx2, int dy2, const QImage& src, int sx1,
                    int sy1, int sx2, int sy2) {
    const int dw = dx2 - dx1;
    const int dh = dy2 - dy1;
    const int sw = sx2 - sx1;
    const int sh = sy2 - sy1;
    // Empty or reversed rectangles draw nothing, so swapped edges do not mirror. This also keeps a
    // zero span out of NearestMap's division.
    if (dst.isNull() || src.isNull() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) {
        return;
    }
    if (dst.format() != QImage::Format_RGB32) {
        dst = dst.convertToFormat(QImage::Format_RGB32);
    }
    const QImage source = AsRgb32(src);
    // The tables cover the whole destination rectangle, even what lies outside dst, so clipping
    // does not shift the sampling: with dx1 = -10, column 0 of dst reads entry 10.
    const std::vector<int> xmap = NearestMap(sx1, sw, dw, 0, dw);
    const std::vector<int> ymap = NearestMap(sy1, sh, dh, 0, dh);
    // Only destination columns inside dst whose source column is inside src are written.
    const int cx0 = std::max(0, dx1);
    const int cx1 = std::min(dst.width(), dx2);
    const int cy0 = std::max(0, dy1);
    const int cy1 = std::min(dst.height(), dy2);
    const int srcW = source.width();
    const int srcH = source.height();
    for (int y = cy0; y < cy1; ++y) {
        const int sy = ymap[static_cast<size_t>(y - dy1)];
        if (sy < 0 || sy >= srcH) {
            continue;
        }
        const auto* s = reinterpret_cast<const std::uint32_t*>(source.constScanLine(sy));
        auto* d = reinterpret_cast<std::uint32_t*>(dst.scanLine(y));
        for (int x = cx0; x < cx1; ++x) {
            const int sx = xmap[static_cast<size_t>(x - dx1)];
            if (sx >= 0 && sx < srcW) {
                d[x] = s[sx];
            }
        }
    }
}

QImage StretchToSize(const QImage& picture, int width, int height) {
    if (picture.isNull() || width <= 0 || height <= 0) {
        return {};
    }
    QImage out = MakeWhite(width, height);
    // Both rectangles cover their pictures completely, so every white pixel is overwritten.
    StretchNearest(out, 0, 0, width, height, picture, 0, 0, picture.width(), picture.height());
    return out;
}

QImage MirrorHorizontal(const QImage& picture) {
    if (picture.isNull()) {
        return {};
    }
    const bool premultiplied = picture.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage src = premultiplied ? picture : AsRgb32(picture);
    const int w = src.width();
    QImage out = AllocateRgb32(w, src.height());
    // Only the format label changes; both formats hold 32 bits per pixel, so the rows can be
    // copied as they are.
    if (premultiplied)
        out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < src.height(); ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(y));
        auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        std::reverse_copy(s, s + w, d);
    }
    return out;
}

bool SameBits(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    // Compares the pixel bytes only, since rows may end in padding: 3 pixels of 32 bits give (96 +
    // 7) / 8 = 12 bytes. Two null pictures have no rows and count as the same.
    const auto rowBytes = static_cast<std::size_t>((qint64(a.width()) * a.depth() + 7) / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace tavix
