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

// A packed DIB with an alpha mask decodes premultiplied: no colour above its alpha.
void CheckDecodedDib(const QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        CheckDecoded(image);
        return;
    }
    TAVIX_FUZZ_CHECK(!image.isNull());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t a = row[x] >> 24;
            TAVIX_FUZZ_CHECK(((row[x] >> 16) & 0xff) <= a && ((row[x] >> 8) & 0xff) <= a &&
                             (row[x] & 0xff) <= a);
        }
    }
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
        ExpectOnlyTavixErrors([&] { CheckDecodedDib(tavix::DecodeDib(bytes)); });
    // The same input without its file header is a packed DIB, so every file seed also reaches
    // the DIB reader with a sensible header.
    if (bytes.startsWith("BM") && bytes.size() > 14 && !DibIsCostly(bytes, 14)) {
        const QByteArray dib = bytes.mid(14);
        ExpectOnlyTavixErrors([&] { CheckDecodedDib(tavix::DecodeDib(dib)); });
    }
    return 0;
}
