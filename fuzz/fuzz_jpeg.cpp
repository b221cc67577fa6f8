// JPEG photos of the album and the saved compositions.

#include "FuzzCheck.h"
#include "imaging/Jpeg.h"

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tavix::fuzz::ExpectOnlyTavixErrors([&] {
        const QImage image = tavix::JpegToBitmap(bytes);
        TAVIX_FUZZ_CHECK(!image.isNull());
        TAVIX_FUZZ_CHECK(image.format() == QImage::Format_RGB32);
    });
    return 0;
}
