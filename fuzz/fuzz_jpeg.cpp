// JPEG photos of the album and the saved compositions.

#include "FuzzCheck.h"
#include "imaging/Jpeg.h"

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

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
    return 0;
}
