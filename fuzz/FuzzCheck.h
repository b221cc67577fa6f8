#pragma once

#include "imaging/Error.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// Shared by the fuzz targets and their replay in the normal test run.
namespace tavix::fuzz {

// A broken promise of a reader is a finding like a crash: stop so the fuzzer keeps the input.
#define TAVIX_FUZZ_CHECK(condition)                                                                \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// Runs one reader call. tavix::Error (ImageError included) is how the readers refuse bad input;
// any other exception escapes and ends the run as a finding.
template <typename Call> void ExpectOnlyTavixErrors(Call&& call) {
    try {
        call();
    } catch (const tavix::Error&) {
    }
}

// Pictures are allowed up to the readers' own limit of 100 megapixels, and a few hundred bytes of
// RLE or of damaged JPEG data can declare that many. Decoding them is correct but takes seconds
// under the sanitizers, which would drown the search and trip its time-out, so inputs declaring
// more than this are not decoded; the refusal of larger ones costs nothing and stays in.
inline constexpr std::int64_t kCostlyPixels = std::int64_t(1) << 22;
inline constexpr std::int64_t kReaderLimitPixels = 100'000'000;

inline bool IsCostly(std::int64_t width, std::int64_t height) {
    const std::int64_t pixels = width * height;
    return pixels > kCostlyPixels && pixels <= kReaderLimitPixels;
}

inline std::uint32_t PeekU16(const QByteArray& bytes, qsizetype at) {
    return std::uint32_t(std::uint8_t(bytes[at])) |
           (std::uint32_t(std::uint8_t(bytes[at + 1])) << 8);
}

// The size a packed DIB starting at `base` declares (the core form and the info forms).
inline bool DibIsCostly(const QByteArray& bytes, qsizetype base) {
    if (bytes.size() < base + 16)
        return false;
    const std::uint32_t headerSize = PeekU16(bytes, base) | (PeekU16(bytes, base + 2) << 16);
    if (headerSize == 12)
        return IsCostly(PeekU16(bytes, base + 4), PeekU16(bytes, base + 6));
    const auto i32 = [&](qsizetype at) {
        return std::int64_t(std::int32_t(PeekU16(bytes, at) | (PeekU16(bytes, at + 2) << 16)));
    };
    const std::int64_t width = i32(base + 4);
    const std::int64_t height = i32(base + 8);
    return IsCostly(width < 0 ? -width : width, height < 0 ? -height : height);
}

// A file named `name` in a folder of its own for the whole run, for readers that take a path;
// the folder is removed at exit.
inline QString RunFile(const char* name) {
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tavix-fuzz-XXXXXX");
        TAVIX_FUZZ_CHECK(dir->isValid());
        return dir;
    }();
    return folder->filePath(QString::fromLatin1(name));
}

inline void WriteWhole(const QString& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    TAVIX_FUZZ_CHECK(file != nullptr);
    TAVIX_FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
    TAVIX_FUZZ_CHECK(std::fclose(file) == 0);
}

} // namespace tavix::fuzz
