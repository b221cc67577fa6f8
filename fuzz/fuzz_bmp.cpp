// Bitmap files and the packed DIBs of catalog packages.

#include "FuzzCheck.h"
#include "imaging/Bmp.h"

#include <QByteArray>
#include <QImage>
#include <cstddef>
#include <cstdint>

namespace {

void CheckDecoded(const QImage& image) {
    TAVIX_FUZZ_CHECK(!image.isNull());
    TAVIX_FUZZ_CHECK(image.format() == QImage::Format_RGB32);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavix::fuzz::ExpectOnlyTavixErrors;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    using tavix::fuzz::DibIsCostly;
    if (!DibIsCostly(bytes, 14))
        ExpectOnlyTavixErrors([&] { CheckDecoded(tavix::DecodeBmp(bytes)); });
    if (!DibIsCostly(bytes, 0))
        ExpectOnlyTavixErrors([&] { CheckDecoded(tavix::DecodeDib(bytes)); });
    // The same input without its file header is a packed DIB, so every file seed also reaches
    // the DIB reader with a sensible header.
    if (bytes.startsWith("BM") && bytes.size() > 14 && !DibIsCostly(bytes, 14)) {
        const QByteArray dib = bytes.mid(14);
        ExpectOnlyTavixErrors([&] { CheckDecoded(tavix::DecodeDib(dib)); });
    }
    return 0;
}
