// Look files: the whole reader over bytes, the header reader over the same bytes as a file, and
// what a successful read promises: the header reader agrees with it, and the look it gives is
// written and read back the same.

#include "FuzzCheck.h"
#include "doc/LookFile.h"
#include "imaging/Pixels.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Whether the pictures the chunks declare are many pixels together (see kCostlyPixels): a
// picture record starts with its coding, its format, its width and its height.
bool DeclaresCostlyPictures(const std::uint8_t* data, std::size_t size) {
    std::int64_t pixels = 0;
    for (std::size_t at = 12; at + 12 <= size;) {
        const std::uint8_t* tag = data + at;
        const std::uint64_t length = U32(data + at + 4);
        if ((std::memcmp(tag, "PICT", 4) == 0 || std::memcmp(tag, "THMB", 4) == 0) &&
            length >= 13 && at + 8 + 13 <= size) {
            const std::int64_t w = U32(data + at + 8 + 5);
            const std::int64_t h = U32(data + at + 8 + 9);
            if (w <= tavix::fuzz::kReaderLimitPixels && h <= tavix::fuzz::kReaderLimitPixels)
                pixels += w * h;
            if (pixels > tavix::fuzz::kCostlyPixels)
                return true;
        }
        at += 12 + length;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (DeclaresCostlyPictures(data, size))
        return 0;
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::optional<tavix::LookFile> look;
    tavix::fuzz::ExpectOnlyTavixErrors([&] { look = tavix::DecodeLook(bytes); });

    static const QString path = tavix::fuzz::RunFile("fuzz.look");
    tavix::fuzz::WriteWhole(path, data, size);
    std::optional<tavix::LookHeader> header;
    tavix::fuzz::ExpectOnlyTavixErrors([&] { header = tavix::ReadLookHeader(path); });
    if (!look)
        return 0;

    // What reads whole has a header that reads alone and says the same.
    TAVIX_FUZZ_CHECK(header.has_value());
    TAVIX_FUZZ_CHECK(header->memberName == look->memberName);
    TAVIX_FUZZ_CHECK(header->date == look->date);
    TAVIX_FUZZ_CHECK(header->saveScale == look->saveScale);
    TAVIX_FUZZ_CHECK(header->itemDescriptions == look->itemDescriptions);
    TAVIX_FUZZ_CHECK(tavix::SameBits(header->thumbnail, look->thumbnail));

    // A look that was read can be written, and reads back the same.
    const QByteArray again = tavix::EncodeLook(*look);
    const tavix::LookFile back = tavix::DecodeLook(again);
    const tavix::Composition& a = look->composition;
    const tavix::Composition& b = back.composition;
    TAVIX_FUZZ_CHECK(a.size() == b.size());
    for (int i = 0; i < a.size(); ++i) {
        const tavix::CompositionLayer& x = a.layer(i);
        const tavix::CompositionLayer& y = b.layer(i);
        TAVIX_FUZZ_CHECK(x.kind == y.kind && x.category == y.category && x.place == y.place &&
                         x.visible == y.visible && x.mirrored == y.mirrored &&
                         x.blended == y.blended && x.source == y.source && x.itemKey == y.itemKey);
        TAVIX_FUZZ_CHECK(x.transparent == y.transparent && x.unturned == y.unturned &&
                         x.angle == y.angle && x.opacity == y.opacity);
        TAVIX_FUZZ_CHECK(tavix::SameBits(x.chosen, y.chosen) && tavix::SameBits(x.shown, y.shown));
        TAVIX_FUZZ_CHECK(x.unblended.has_value() == y.unblended.has_value());
        if (x.unblended)
            TAVIX_FUZZ_CHECK(tavix::SameBits(x.unblended->picture, y.unblended->picture) &&
                             x.unblended->place == y.unblended->place);
    }
    TAVIX_FUZZ_CHECK(tavix::EncodeLook(back) == again);
    return 0;
}
