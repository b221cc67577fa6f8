// JPEG photos of the album and the saved compositions.

#include "FuzzCheck.h"
#include "imaging/Jpeg.h"

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

namespace {

// The size in the first frame header, found by walking the marker segments from the start.
bool DeclaresCostlyFrame(const QByteArray& bytes) {
    qsizetype at = 2;
    while (at + 9 <= bytes.size()) {
        if (std::uint8_t(bytes[at]) != 0xff)
            return false;
        const auto marker = std::uint8_t(bytes[at + 1]);
        if (marker == 0xff) {
            ++at;
            continue;
        }
        const auto be16 = [&](qsizetype i) {
            return (std::int64_t(std::uint8_t(bytes[i])) << 8) | std::uint8_t(bytes[i + 1]);
        };
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc)
            return tavix::fuzz::IsCostly(be16(at + 7), be16(at + 5));
        at += 2 + be16(at + 2);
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
