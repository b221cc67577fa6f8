/*
 * Builds a whole AVI in memory from a list of pictures, working from the innermost bytes outward.
 * The small append helpers write fields in file order, Chunk puts a code and a length before a
 * finished body, and List wraps such bodies under a type code. MjpegAvi encodes the frames first,
 * because the headers need the size of the largest one, then writes the headers, the frame data
 * with its index, and last the outer RIFF chunk. A body must be complete before it is wrapped,
 * since its length is written ahead of it.
 */
#include "support/MjpegAvi.h"

#include "imaging/Jpeg.h"

#include <QtEndian>
#include <cstdint>
#include <stdexcept>

namespace tavix::test {

namespace {

// RIFF numbers are little-endian, so the bytes are converted rather than copied from the host's
// own layout.
void PutU32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void PutU16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void PutFourCc(QByteArray& out, const char* code) {
    out.append(code, 4);
}

// A chunk: its code, its size and its body, padded to an even length as RIFF asks.
QByteArray Chunk(const char* code, const QByteArray& body) {
    QByteArray out;
    PutFourCc(out, code);
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0)
        out.append('\0');
    return out;
}

// The type code is part of the body, so the stored size is 4 more than the length of `body`.
QByteArray List(const char* type, const QByteArray& body) {
    QByteArray inner;
    PutFourCc(inner, type);
    inner += body;
    return Chunk("LIST", inner);
}

} // namespace

QByteArray MjpegAvi(const QList<QImage>& frames, int framesPerSecond, int quality) {
    if (frames.isEmpty() || framesPerSecond <= 0)
        throw std::invalid_argument("MjpegAvi: no frames or no frame rate");
    const auto width = static_cast<std::uint32_t>(frames.front().width());
    const auto height = static_cast<std::uint32_t>(frames.front().height());
    const auto count = static_cast<std::uint32_t>(frames.size());

    QList<QByteArray> jpegs;
    std::uint32_t largest = 0;
    for (const QImage& f : frames) {
        // The headers hold a single width and height for the stream, so a frame that differs from
        // the first is refused.
        if (f.size() != frames.front().size())
            throw std::invalid_argument("MjpegAvi: frames of different sizes");
        jpegs << BitmapToJpeg(f.convertToFormat(QImage::Format_RGB32), quality);
        largest = std::max(largest, static_cast<std::uint32_t>(jpegs.back().size()));
    }

    QByteArray avih;
    // Whole microseconds, rounded down: 30 frames a second gives 33333.
    PutU32(avih, 1000000u / static_cast<std::uint32_t>(framesPerSecond)); // microseconds a frame
    // An upper bound, as if each frame were as big as the largest.
    PutU32(avih, largest * static_cast<std::uint32_t>(framesPerSecond));  // bytes a second
    PutU32(avih, 0);                                                      // padding granularity
    PutU32(avih, 0x10);                                                   // AVIF_HASINDEX
    PutU32(avih, count);
    PutU32(avih, 0); // initial frames
    PutU32(avih, 1); // streams
    PutU32(avih, largest);
    PutU32(avih, width);
    PutU32(avih, height);
    // Four reserved words bring the main header to its fixed 56 bytes.
    for (int i = 0; i < 4; ++i)
        PutU32(avih, 0);

    QByteArray strh;
    PutFourCc(strh, "vids");
    PutFourCc(strh, "MJPG");
    PutU32(strh, 0);                                           // flags
    PutU16(strh, 0);                                           // priority
    PutU16(strh, 0);                                           // language
    PutU32(strh, 0);                                           // initial frames
    PutU32(strh, 1);                                           // scale
    PutU32(strh, static_cast<std::uint32_t>(framesPerSecond)); // rate: rate / scale a second
    PutU32(strh, 0);                                           // start
    PutU32(strh, count);                                       // length in frames
    PutU32(strh, largest);                                     // suggested buffer size
    PutU32(strh, 0xFFFFFFFFu);                                 // quality: default
    PutU32(strh, 0);                                           // sample size: varies
    PutU16(strh, 0);                                           // frame rectangle
    PutU16(strh, 0);
    PutU16(strh, static_cast<std::uint16_t>(width));
    PutU16(strh, static_cast<std::uint16_t>(height));

    QByteArray strf; // BITMAPINFOHEADER
    PutU32(strf, 40);
    PutU32(strf, width);
    PutU32(strf, height);
    PutU16(strf, 1);  // planes
    PutU16(strf, 24); // bits a pixel
    PutFourCc(strf, "MJPG");
    PutU32(strf, width * height * 3);
    // Image size in pixels per metre and colour counts stay zero; these 16 bytes complete the 40
    // announced in the first field.
    for (int i = 0; i < 4; ++i)
        PutU32(strf, 0);

    const QByteArray hdrl =
        List("hdrl", Chunk("avih", avih) + List("strl", Chunk("strh", strh) + Chunk("strf", strf)));

    QByteArray movi;
    QByteArray idx1;
    // Index offsets count from the type code of the list, so the first frame lies at 4. A JPEG of
    // 5 bytes makes a chunk of 8 + 5 + 1 = 14, which puts the next frame at 18.
    std::uint32_t offset = 4; // from the "movi" code
    for (const QByteArray& jpeg : jpegs) {
        const QByteArray chunk = Chunk("00dc", jpeg);
        PutFourCc(idx1, "00dc");
        PutU32(idx1, 0x10); // AVIIF_KEYFRAME
        PutU32(idx1, offset);
        // The index gives the JPEG's true length without the padding byte, while the offset below
        // moves on by the padded chunk.
        PutU32(idx1, static_cast<std::uint32_t>(jpeg.size()));
        offset += static_cast<std::uint32_t>(chunk.size());
        movi += chunk;
    }

    QByteArray riff;
    PutFourCc(riff, "AVI ");
    riff += hdrl + List("movi", movi) + Chunk("idx1", idx1);
    return Chunk("RIFF", riff);
}

} // namespace tavix::test
