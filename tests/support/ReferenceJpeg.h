#pragma once

// JPEG streams made and read by libjpeg-turbo alone, to hold the program's own coding against.

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <optional>
#include <vector>

// clang-format off
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace tavix::test {

// Samples for the compressor: `components` bytes a pixel in `space`, rows top first.
struct RawSamples {
    int width = 0;
    int height = 0;
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    std::vector<std::uint8_t> bytes;
};

// How the stream is made; zero or JCS_UNKNOWN leaves the library's default for the input.
struct JpegStreamOptions {
    J_COLOR_SPACE space = JCS_UNKNOWN; // of the stream
    int h = 0;                         // sampling of the first component
    int v = 0;
    int quality = 90;
    bool forceBaseline = true;
    int restartInterval = 0; // in units
    int restartRows = 0;
    bool optimize = false;
    bool progressive = false;
    bool adobe = false; // an Adobe marker even where the stream's colour space has none
};

QByteArray ReferenceEncode(const RawSamples& samples, const JpegStreamOptions& options = {});

// A picture of one sample value throughout (`pixel` holds one pixel's components).
RawSamples FlatSamples(int width, int height, J_COLOR_SPACE space,
                       const std::vector<std::uint8_t>& pixel);

// The library alone at 1/scaleDenom, as RGB32, with the program's rule that a stream ending
// early is damaged; nothing when it fails.
std::optional<QImage> ReferenceDecode(const QByteArray& data, int scaleDenom = 1);

} // namespace tavix::test
