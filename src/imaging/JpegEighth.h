#pragma once

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QImage>

namespace tavix::detail {

// Decodes a JPEG at an eighth of its size without libjpeg's decoding pipeline, for album
// thumbnails: at that scale a luminance block gives just its DC term, so its other terms only
// need to be stepped over, which is most of the work of a photo.
//
// `cinfo` has read the header (jpeg_read_header) over `data`, and its output size is set to an
// eighth; `entropy` is where the scan's coded data starts. Only what it can give exactly as
// libjpeg-turbo would is taken: a baseline, single-scan, 8-bit grey, or YCbCr picture with
// 4:4:4 or 4:2:0 sampling, and a stream without any fault. Anything else returns false with
// `out` untouched, and the caller decodes with libjpeg as before.
bool DecodeJpegEighth(const jpeg_decompress_struct& cinfo, const unsigned char* entropy,
                      std::size_t size, QImage& out);

} // namespace tavix::detail
