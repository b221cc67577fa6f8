// Look files: every layer state read back exactly (pictures bit- and format-exact, the same
// composite and the same JPEG), bad files refused with what is wrong, later versions, the header
// read alone, and the no-replace write.

#include "doc/LookFile.h"

#include "doc/Render.h"
#include "imaging/Jpeg.h"
#include "imaging/Pixels.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

using namespace tavix;
using namespace tavix::test;

namespace {

// Tests share one fully filled look from Dressed, which each case alters, encodes and reads back,
// and ExpectSameLook compares the result field by field. For files the encoder would not produce,
// Split cuts encoded bytes into chunks, a case edits a payload or the chunk list, and Parts::bytes
// joins them with fresh checksums, so that the reader gets past the checksum to the check under
// test. Cases about truncation or damage change the joined bytes directly, which leaves the stored
// checksum stale. The chunk helpers here spell out the layout separately from the encoder, so a
// change to the format must be made in them too.
const QRect kPhotoPlace(88, 7, 489, 506);
const QRect kLogoPlace(8, 472, 100, 30);

// An ear drop category has two layers: this gives the one indexOf finds, and the other needs
// twinIndexOf.
int Index(const Composition& c, const char* prefix) {
    return c.indexOf(CategoryByPrefix(QString::fromLatin1(prefix)));
}

// A premultiplied picture with every kind of alpha, fully transparent pixels included.
QImage Translucent(int w, int h, std::uint64_t seed) {
    // The generator is seeded by the caller, so a case works on the same pixels in each run.
    Lcg rng(seed);
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = rng.Next() % 256;
            // Premultiplied colour may not exceed its alpha, so each channel is drawn from 0 to a:
            // with a = 128 the remainder of 129 gives 0 to 128. A fully transparent pixel gets
            // zero channels without drawing a number.
            const auto channel = [&] { return a == 0 ? 0u : rng.Next() % (a + 1); };
            d[x] = (a << 24) | (channel() << 16) | (channel() << 8) | channel();
        }
    }
    return img;
}

// The photo and a few items, as the stage holds them after applying them.
LookFile Dressed() {
    // The fields are set to values that differ from plain defaults, so that one left out by the
    // writer or the reader shows up as a difference.
    LookFile look;
    Composition& c = look.composition;
    c = Composition::Standard(kPhotoPlace, kLogoPlace);
    c.choose(c.photoIndex(), Sprinkled(120, 150, 1, 1), {LayerSource::Kind::Folder, "anna.bmp"}, {},
             kPhotoPlace);
    c.choose(Index(c, "HS"), Sprinkled(60, 50, 2), {LayerSource::Kind::Package, "HS3"},
             QStringLiteral("HS3"), QRect(100, 40, 300, 250));
    c.choose(Index(c, "GL"), Sprinkled(50, 16, 3), {LayerSource::Kind::Folder, "round.png"},
             QStringLiteral("round.png"), QRect(150, 150, 200, 64));
    c.choose(Index(c, "NL"), Sprinkled(40, 20, 4), {LayerSource::Kind::Package, "NL2"},
             QStringLiteral("NL2"), QRect(200, 400, 160, 80));
    const Category& drops = CategoryByPrefix("ED");
    c.choose(c.indexOf(drops), Sprinkled(10, 30, 5), {LayerSource::Kind::Package, "ED1"},
             QStringLiteral("ED1"), QRect(300, 200, 20, 60));
    // The twin takes the mirror of the picture the first drop shows, so the drop has to be chosen
    // before this line.
    c.choose(c.twinIndexOf(drops), MirrorHorizontal(c.layer(c.indexOf(drops)).shown),
             {LayerSource::Kind::Package, "ED1"}, QStringLiteral("ED1"), QRect(200, 200, 20, 60));
    c.choose(c.logoIndex(), SolidPicture(60, 20, Qt::blue), {}, {}, kLogoPlace);
    look.memberName = QStringLiteral("王小明 (Anna)");
    // The 250 milliseconds and the offset of 8 hours are both there to be lost by a coarser date
    // format: whole seconds or plain UTC would not read back equal.
    look.date = QDateTime(QDate(2026, 12, 18), QTime(9, 30, 5, 250), Qt::OffsetFromUTC, 8 * 3600);
    look.saveScale = 3;
    look.itemDescriptions = {{"HS3", "短发|第二行"}, {"NL2", "Pearl necklace"}};
    // Rendered last, once the layers are in place. Cases that change the composition afterwards
    // keep this thumbnail, and the round trip must return it as it is and not render a new one.
    look.thumbnail = MakeLookThumbnail(RenderComposite(c, 1));
    return look;
}

// Same pixels, bit for bit (the unused byte of Format_RGB32 too), and the same format.
::testing::AssertionResult IdenticalPictures(const QImage& a, const QImage& b) {
    // Two null pictures count as identical: they pass this check, have equal sizes and formats,
    // and leave no rows to compare.
    if (a.isNull() != b.isNull())
        return ::testing::AssertionFailure() << "one picture is null";
    if (a.size() != b.size() || a.format() != b.format())
        return ::testing::AssertionFailure()
               << a.width() << "x" << a.height() << " format " << a.format() << " vs " << b.width()
               << "x" << b.height() << " format " << b.format();
    // Only the bytes that carry pixels are compared, since the padding at the end of a scan line
    // is undefined. A 37 pixel wide row of 24 bits has 111 such bytes in a 112 byte line. The
    // product is taken in 64 bits so that a wide picture cannot overflow it.
    const auto rowBytes = static_cast<std::size_t>((qint64(a.width()) * a.depth() + 7) / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), rowBytes) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

void ExpectSameLook(const LookFile& want, const LookFile& got) {
    EXPECT_EQ(got.memberName, want.memberName);
    EXPECT_EQ(got.date, want.date);
    // QDateTime compares instants, so 09:30 at +08:00 equals 01:30 UTC. The offset needs a check
    // of its own.
    EXPECT_EQ(got.date.offsetFromUtc(), want.date.offsetFromUtc());
    EXPECT_EQ(got.saveScale, want.saveScale);
    EXPECT_EQ(got.itemDescriptions, want.itemDescriptions);
    EXPECT_TRUE(IdenticalPictures(got.thumbnail, want.thumbnail));
    const Composition& a = want.composition;
    const Composition& b = got.composition;
    // A fatal check, because the loop below indexes both compositions by the same number. It ends
    // only this function; the calling test goes on.
    ASSERT_EQ(b.size(), a.size());
    for (int i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        const CompositionLayer& x = a.layer(i);
        const CompositionLayer& y = b.layer(i);
        EXPECT_EQ(y.kind, x.kind);
        EXPECT_EQ(y.category, x.category);
        EXPECT_TRUE(IdenticalPictures(y.chosen, x.chosen));
        EXPECT_TRUE(IdenticalPictures(y.shown, x.shown));
        EXPECT_EQ(y.mirrored, x.mirrored);
        EXPECT_EQ(y.source, x.source);
        EXPECT_EQ(y.itemKey, x.itemKey);
        EXPECT_EQ(y.place, x.place);
        EXPECT_EQ(y.visible, x.visible);
        EXPECT_EQ(y.blended, x.blended);
        EXPECT_EQ(y.transparent, x.transparent);
        EXPECT_EQ(y.unturned, x.unturned);
        EXPECT_EQ(y.angle, x.angle);
        EXPECT_EQ(y.opacity, x.opacity);
        // Also fatal: the lines below dereference both values once the first one is known to be
        // set.
        ASSERT_EQ(y.unblended.has_value(), x.unblended.has_value());
        if (x.unblended) {
            EXPECT_TRUE(IdenticalPictures(y.unblended->picture, x.unblended->picture));
            EXPECT_EQ(y.unblended->place, x.unblended->place);
        }
        // A picture shared before is shared again.
        EXPECT_EQ(y.chosen.cacheKey() == y.shown.cacheKey(),
                  x.chosen.cacheKey() == x.shown.cacheKey());
    }
    EXPECT_EQ(b.pictures().size(), a.pictures().size());
}

// --- chunks, for making files no writer makes ----------------------------------------------

void PutU32(QByteArray& out, std::uint32_t v) {
    // Low byte first; the cast keeps the lowest 8 bits of the shifted value. 300 (0x12c) becomes
    // 2c 01 00 00.
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>(v >> (8 * i)));
}

std::uint32_t GetU32(const QByteArray& in, qsizetype at) {
    // Reads the low byte first order of PutU32 by starting at the highest byte. The caller must
    // make sure that four bytes follow the offset.
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | std::uint8_t(in[at + i]);
    return v;
}

// One chunk without its length and checksum, which ChunkBytes derives from the payload. An edited
// payload therefore needs no other bookkeeping.
struct Chunk {
    QByteArray tag;
    QByteArray payload;
};

// Lays a chunk out as a 4 byte tag, a 4 byte payload length, the payload and a 4 byte CRC-32. The
// checksum covers tag and payload but not the length.
QByteArray ChunkBytes(const Chunk& c) {
    QByteArray out = c.tag;
    PutU32(out, static_cast<std::uint32_t>(c.payload.size()));
    out.append(c.payload);
    const QByteArray covered = c.tag + c.payload;
    PutU32(out,
           static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(covered.constData()),
                                            static_cast<uInt>(covered.size()))));
    return out;
}

// The prefix (magic and version) and the chunks of a file.
struct Parts {
    QByteArray prefix;
    std::vector<Chunk> chunks;

    QByteArray bytes() const {
        QByteArray out = prefix;
        for (const Chunk& c : chunks)
            out.append(ChunkBytes(c));
        return out;
    }
    // Returns a reference into the vector, so a case can edit the chunk in place. It is valid only
    // until chunks are inserted. A missing tag throws, so that a case cannot quietly test an
    // unchanged file.
    Chunk& first(const char* tag) {
        for (Chunk& c : chunks)
            if (c.tag == tag)
                return c;
        throw std::runtime_error(std::string("no chunk ") + tag);
    }
    // Gives the byte position of the first chunk with this tag, counted from the start of the
    // file, or -1 when there is none. It points at the tag: the payload begins 8 bytes further on.
    qsizetype offsetOf(const char* tag) const {
        qsizetype at = prefix.size();
        for (const Chunk& c : chunks) {
            if (c.tag == tag)
                return at;
            // The 12 bytes are tag, length and checksum, 4 each.
            at += c.payload.size() + 12;
        }
        return -1;
    }
};

// Takes a well-formed file apart, trusting the stored lengths and dropping the checksums. It is
// meant for fresh encoder output, not for the broken files made from it.
Parts Split(const QByteArray& file) {
    Parts p;
    p.prefix = file.left(12);
    for (qsizetype at = 12; at < file.size();) {
        const std::uint32_t length = GetU32(file, at + 4);
        p.chunks.push_back({file.mid(at, 4), file.mid(at + 8, length)});
        // A chunk at byte 12 with a payload of 20 has its length at 16 and its payload at 20; the
        // checksum fills 40 to 43 and the next chunk starts at 44.
        at += 12 + length;
    }
    return p;
}

// Builds a PICT or THMB payload: 17 bytes of coding, pixel format, width, height and data length,
// then the data. Coding 1 is PNG and 2 is JPEG. The data length is the true one, while the other
// fields say whatever the case wants to claim.
QByteArray PictureRecord(std::uint8_t coding, std::uint32_t format, std::uint32_t w,
                         std::uint32_t h, const QByteArray& data) {
    QByteArray out(1, static_cast<char>(coding));
    PutU32(out, format);
    PutU32(out, w);
    PutU32(out, h);
    PutU32(out, static_cast<std::uint32_t>(data.size()));
    return out + data;
}

// Returns the message a refused file gives. An accepted file gives a text without the common
// opening of the messages, so the caller's check fails on it. An exception of another type is not
// caught and fails the test.
std::string ReadError(const QByteArray& bytes) {
    try {
        DecodeLook(bytes);
    } catch (const LookError& e) {
        return e.what();
    }
    return "(read)";
}

} // namespace

TEST(LookFile, EveryLayerStateReadsBackExactly) {
    struct Case {
        const char* name;
        std::function<void(LookFile&)> change;
    };
    const Case cases[] = {
        {"items as chosen", [](LookFile&) {}},
        {"turned: a baked picture and a new place",
         [](LookFile& l) { l.composition.turn(Index(l.composition, "HS"), 17.5); }},
        {"mirrored", [](LookFile& l) { l.composition.mirror(Index(l.composition, "NL")); }},
        {"hidden",
         [](LookFile& l) {
             l.composition.setVisible(Index(l.composition, "GL"), false);
             l.composition.setVisible(l.composition.photoIndex(), false);
         }},
        {"blended glasses keep their unblended picture",
         [](LookFile& l) {
             l.composition.turn(Index(l.composition, "GL"), -8);
             l.composition.blend(Index(l.composition, "GL"), 160);
         }},
        {"unblended again",
         [](LookFile& l) {
             Composition& c = l.composition;
             c.blend(Index(c, "GL"), 90);
             c.unblend(Index(c, "GL"));
         }},
        {"a transparent ARGB picture",
         [](LookFile& l) {
             // BC is the layer Dressed leaves without a picture, so this case also adds a picture
             // in a second pixel format.
             l.composition.choose(Index(l.composition, "BC"), Translucent(37, 23, 9),
                                  {LayerSource::Kind::Folder, "star.png"},
                                  QStringLiteral("star.png"), QRect(10, 300, 74, 46));
         }},
        {"a transparent layer turned, mirrored, zoomed and blended: angle and opacity",
         [](LookFile& l) {
             Composition& c = l.composition;
             const int glasses = Index(c, "GL");
             c.choose(glasses, Translucent(41, 17, 14), {LayerSource::Kind::Folder, "cat.png"},
                      QStringLiteral("cat.png"), QRect(140, 150, 82, 34));
             c.turn(glasses, 37.25);
             c.mirror(glasses);
             // Grows the place by 10 on the left and right and 5 at the top and bottom, so it no
             // longer has the size that the turn gave it.
             c.setPlace(glasses, c.layer(glasses).place.adjusted(-10, -5, 10, 5));
             c.blend(glasses, kGlassesBlendOpacity);
         }},
        {"a camera photo whose unused byte is not 0xff",
         [](LookFile& l) {
             QImage frame = Sprinkled(64, 48, 11, 1);
             // The frame is 64 wide and 48 high, so this marks one pixel per row along a diagonal.
             // The mask clears bits only in the top byte, from 0xff to 0x12 for instance, and
             // leaves the colour as it was.
             for (int y = 0; y < frame.height(); ++y)
                 reinterpret_cast<std::uint32_t*>(frame.scanLine(y))[y % 64] &= 0x12ffffffu;
             Composition& c = l.composition;
             c.choose(c.photoIndex(), frame, {LayerSource::Kind::Camera, "customer_3.jpg"}, {},
                      QRect(60, 0, 480, 360));
         }},
        {"a JPEG photo kept as its bytes",
         [](LookFile& l) {
             l.photoJpeg = BitmapToJpeg(Sprinkled(90, 120, 12, 2), 90);
             Composition& c = l.composition;
             // The photo is decoded from the very bytes kept in photoJpeg. That equality is what
             // allows the file to hold the JPEG in place of a lossless copy.
             c.choose(c.photoIndex(), JpegToBitmap(l.photoJpeg), {}, {}, kPhotoPlace);
         }},
        {"a mirrored JPEG photo is kept losslessly",
         [](LookFile& l) {
             l.photoJpeg = BitmapToJpeg(Sprinkled(90, 120, 13, 2), 90);
             Composition& c = l.composition;
             // The bytes in photoJpeg are still set but no longer decode to what the layer shows,
             // so they must not be used for it. Coding the mirrored picture as JPEG again would
             // change its pixels.
             c.setShown(c.photoIndex(), MirrorHorizontal(JpegToBitmap(l.photoJpeg)), kPhotoPlace);
         }},
        {"no photo, no thumbnail, no date",
         [](LookFile& l) {
             l.composition = Composition::Standard(kPhotoPlace, kLogoPlace);
             l.thumbnail = QImage();
             l.date = QDateTime();
             l.memberName.clear();
             l.itemDescriptions.clear();
             l.saveScale = 0;
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from a new look, so changes do not add up.
        LookFile look = Dressed();
        test.change(look);
        const QByteArray bytes = EncodeLook(look);
        const LookFile back = DecodeLook(bytes);
        ExpectSameLook(look, back);

        // An unedited JPEG photo is in the file as its own bytes, and only then.
        const int photo = look.composition.photoIndex();
        // The expected answer is worked out from the pixels, not from the case: the bytes count
        // only if they decode to exactly the shown picture.
        const bool photoUnedited =
            !look.photoJpeg.isEmpty() &&
            IdenticalPictures(look.composition.layer(photo).shown, JpegToBitmap(look.photoJpeg));
        EXPECT_EQ(back.photoJpeg, photoUnedited ? look.photoJpeg : QByteArray());
        // An empty byte array is contained in any other, so a look without JPEG bytes needs the
        // second condition to count as not containing them.
        EXPECT_EQ(bytes.contains(look.photoJpeg) && !look.photoJpeg.isEmpty(), photoUnedited);

        // Saved again from the file: the same composite, the same JPEG, the same file.
        if (!look.composition.layer(photo).shown.isNull()) {
            // The case without a photo skips the rendering and is held to the byte comparison
            // below.
            for (int scale = 1; scale <= 2; ++scale) {
                EXPECT_TRUE(IdenticalPictures(RenderComposite(back.composition, scale),
                                              RenderComposite(look.composition, scale)));
            }
            EXPECT_EQ(RenderCompositeJpeg(back.composition, 2, 100),
                      RenderCompositeJpeg(look.composition, 2, 100));
        }
        // Also holds when look has unused JPEG bytes and back has none, so those bytes must leave
        // no trace in the file. Encoding has to give the same bytes for the same look.
        EXPECT_EQ(EncodeLook(back), bytes);
    }
}

TEST(LookFile, BadFilesAreRefusedWithWhatIsWrong) {
    LookFile look = Dressed();
    // Adds a translucent picture to the file that the cases are made from.
    look.composition.choose(Index(look.composition, "BC"), Translucent(8, 8, 4), {}, {},
                            QRect(0, 0, 8, 8));
    const QByteArray good = EncodeLook(look);
    const Parts parts = Split(good);
    // Works on a copy, so a case never sees the edits of another. The checksums are computed anew
    // when the parts are joined.
    const auto with = [&](const std::function<void(Parts&)>& change) {
        Parts p = parts;
        change(p);
        return p.bytes();
    };
    const QByteArray jpeg = BitmapToJpeg(Sprinkled(8, 8, 1), 90);
    const qsizetype pictureAt = parts.offsetOf("PICT");
    // The cuts and flips below are placed relative to this offset, so the test stops if the chunk
    // is missing.
    ASSERT_GT(pictureAt, 0);
    const QByteArray badPng =
        PictureRecord(1, QImage::Format_RGB32, 8, 8, "\x89PNG\r\n\x1a\nrubbish");
    // Half of a real JPEG: the start is right and the data ends early.
    const QByteArray badJpeg =
        PictureRecord(2, QImage::Format_RGB32, 8, 8, jpeg.left(jpeg.size() / 2));
    // The first two pictures made undecodable, a PNG first or a JPEG first.
    const auto breakTwo = [&](Parts& p, bool pngFirst) {
        int n = 0;
        for (Chunk& c : p.chunks) {
            if (c.tag == "PICT" && n < 2)
                c.payload = (n++ == 0) == pngFirst ? badPng : badJpeg;
        }
    };

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty", QByteArray(), "it is empty"},
        {"another kind of file", jpeg, "it is not a look file"},
        {"cut inside the prefix", good.left(10), "cut short: it ends inside its first 12 bytes"},
        {"cut inside a chunk's header", good.left(pictureAt + 5), "ends inside a chunk at byte"},
        {"cut inside a picture", good.left(pictureAt + 40), "cut short: chunk 'PICT'"},
        {"cut before the end chunk", good.left(good.size() - 12), "ends before its end chunk"},
        {"a damaged picture",
         [&] {
             // Byte 60 of the chunk is byte 52 of its payload, beyond the 17 byte record head and
             // so in the coded data. The flipped bit no longer matches the stored checksum.
             QByteArray b = good;
             b[pictureAt + 60] = static_cast<char>(b[pictureAt + 60] ^ 0x10);
             return b;
         }(),
         "damaged: chunk 'PICT' at byte"},
        {"a newer major version",
         [&] {
             QByteArray b = good;
             // The major version starts at byte 8, low byte first. Nothing else changes, so the
             // version alone must cause the refusal.
             b[8] = 2;
             return b;
         }(),
         "made by a newer version of the program (look format 2.0"},
        {"no header first", with([](Parts& p) { std::swap(p.chunks[0], p.chunks[1]); }),
         "its first chunk is 'THMB', not the header"},
        {"a picture of absurd size", with([](Parts& p) {
             // The single byte of data would not decode either. Expecting the size message shows
             // that the claimed size is checked before decoding, which keeps a small file from
             // asking for 400 million pixels.
             p.first("PICT").payload = PictureRecord(1, QImage::Format_RGB32, 20000, 20000, "x");
         }),
         "picture 1 is too large: 20000 x 20000 pixels"},
        {"a thumbnail larger than a thumbnail", with([](Parts& p) {
             // Only the width is beyond the limit; the height of 3 is within it.
             p.first("THMB").payload = PictureRecord(1, QImage::Format_RGB32, 4000, 3, "x");
         }),
         "the thumbnail is too large"},
        {"too many pictures", with([](Parts& p) {
             const Chunk picture = p.first("PICT");
             // Position 2 is behind the header and the thumbnail. The 300 copies pass the limit of
             // 256 however many pictures the file had.
             p.chunks.insert(p.chunks.begin() + 2, 300, picture);
         }),
         "it holds more than 256 pictures"},
        {"a text of absurd length", with([](Parts& p) {
             QByteArray& h = p.first("HEAD").payload;
             // The header starts with the length of the member name, low byte first: f0 ff ff 0f
             // is 0x0ffffff0, or 268435440.
             h.replace(0, 4, QByteArray("\xf0\xff\xff\x0f", 4));
         }),
         "its member name of 268435440 bytes is longer than 16384"},
        {"a text that is not UTF-8", with([](Parts& p) {
             QByteArray h;
             PutU32(h, 2);
             // Replaces the old length and name as a whole, so the fields behind them still start
             // where the reader expects them. The bytes ff and fe cannot occur in UTF-8.
             p.first("HEAD").payload.replace(0, 4 + QStringLiteral("王小明 (Anna)").toUtf8().size(),
                                             h + "\xff\xfe");
         }),
         "its member name is not UTF-8 text"},
        {"a picture in a format the program does not hold", with([](Parts& p) {
             p.first("PICT").payload = PictureRecord(1, QImage::Format_Indexed8, 8, 8, "x");
         }),
         "picture 1 has a pixel format (3) a look file does not hold"},
        {"a picture coded in an unknown way", with([](Parts& p) {
             p.first("PICT").payload = PictureRecord(7, QImage::Format_RGB32, 8, 8, "x");
         }),
         "picture 1 is coded in an unknown way (7)"},
        {"a PNG picture that does not decode", with([](Parts& p) {
             p.first("PICT").payload =
                 PictureRecord(1, QImage::Format_RGB32, 8, 8, "\x89PNG\r\n\x1a\nrubbish");
         }),
         "picture 1 is not the 8 x 8 PNG picture it says it is"},
        {"a JPEG picture that does not decode", with([&](Parts& p) {
             p.first("PICT").payload =
                 PictureRecord(2, QImage::Format_RGB32, 8, 8, jpeg.left(jpeg.size() / 2));
         }),
         "picture 1 does not decode"},
        // The pictures of the two codings decode side by side: the one met first is named.
        {"a PNG, then a JPEG, that do not decode", with([&](Parts& p) { breakTwo(p, true); }),
         "picture 1 is not the 8 x 8 PNG picture it says it is"},
        {"a JPEG, then a PNG, that do not decode", with([&](Parts& p) { breakTwo(p, false); }),
         "picture 1 does not decode"},
        {"a picture of another size than it says", with([&](Parts& p) {
             // The data is a sound 8 x 8 JPEG; only the stated width of 9 is wrong.
             p.first("PICT").payload = PictureRecord(2, QImage::Format_RGB32, 9, 8, jpeg);
         }),
         "picture 1 decodes to 8 x 8 pixels instead of 9 x 8"},
        {"a layer with a picture the file does not hold", with([](Parts& p) {
             QByteArray& layer = p.first("LAYR").payload;
             // kind, empty category, flags, place: then the chosen picture's number.
             const qsizetype chosen = 1 + 4 + 1 + 16;
             // The bytes stand for 4096. Pictures are numbered from 0 in the file and from 1 in
             // messages, hence 4097. The explicit length is needed because the text begins with a
             // zero byte.
             layer.replace(chosen, 4, QByteArray("\x00\x10\x00\x00", 4));
         }),
         "layer 1 refers to picture 4097; the file holds"},
        {"a layer of an unknown kind", with([](Parts& p) { p.first("LAYR").payload[0] = 9; }),
         "layer 1 has an unknown kind (9)"},
        {"a place far off the stage", with([](Parts& p) {
             // Overwrites the left edge, the first of the four numbers of the place, at byte 6 of
             // the payload. 0x80000000 is the lowest 32 bit integer; top, width and height keep
             // the photo's values.
             p.first("LAYR").payload.replace(1 + 4 + 1, 4, QByteArray("\x00\x00\x00\x80", 4));
         }),
         "layer 1: its place (-2147483648, 7, 489 x 506) lies beyond the stage's bounds"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string error = ReadError(test.bytes);
        EXPECT_EQ(error.rfind("Cannot read the look: ", 0), 0u) << error;
        EXPECT_NE(error.find(test.message), std::string::npos) << error;
    }
}

TEST(LookFile, OnlyRegularFilesOfAPlausibleSizeAreRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe.look"));
    // Opening a pipe for reading normally waits for a writer, and none comes here. A reader that
    // opened it before looking at the file type could hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {dir.path(), "it is a folder"},
        {fifo, "it is not a regular file"},
        {dir.filePath(QStringLiteral("missing.look")), "No such file"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.message);
        // Both ways of reading must refuse the path with the same reason.
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { ReadLookFile(test.path); }, [&] { ReadLookHeader(test.path); }}) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const LookError& e) {
                const std::string what = e.what();
                // The message names the file with the separators of the platform, so the expected
                // path is converted as well.
                EXPECT_NE(what.find(QDir::toNativeSeparators(test.path).toStdString()),
                          std::string::npos)
                    << what;
                EXPECT_NE(what.find(test.message), std::string::npos) << what;
            }
        }
    }
}

TEST(LookFile, AHigherMinorVersionReadsWithoutWhatItAdds) {
    const LookFile look = Dressed();
    Parts p = Split(EncodeLook(look));
    p.prefix[10] = 7; // minor 7
    // Placed before the last element, because the end chunk has to stay last.
    p.chunks.insert(p.chunks.end() - 1, Chunk{"XTRA", QByteArray(5000, 'x')});
    // Sits between the header and the thumbnail, so ReadLookHeader too must step over an unknown
    // chunk to reach the thumbnail.
    p.chunks.insert(p.chunks.begin() + 1, Chunk{"NOTE", "a later version's note"});
    // Fields appended to known chunks are left out too.
    p.first("HEAD").payload.append("more header");
    p.first("LAYR").payload.append(QByteArray(9, '\0'));
    const LookFile back = DecodeLook(p.bytes());
    ExpectSameLook(look, back);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("later.look"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(p.bytes());
    file.close();
    const LookHeader header = ReadLookHeader(path);
    EXPECT_EQ(header.majorVersion, 1);
    EXPECT_EQ(header.minorVersion, 7);
    EXPECT_EQ(header.memberName, look.memberName);
    EXPECT_TRUE(IdenticalPictures(header.thumbnail, look.thumbnail));
}

TEST(LookFile, TheHeaderIsReadWithoutThePictures) {
    const LookFile look = Dressed();
    const QByteArray good = EncodeLook(look);
    const qsizetype pictureAt = Split(good).offsetOf("PICT");
    QByteArray damaged = good;
    // Byte 30 of the chunk is in the first picture's data. One changed bit is enough to break the
    // checksum, which the full read below must notice.
    damaged[pictureAt + 30] = static_cast<char>(damaged[pictureAt + 30] ^ 1);
    QTemporaryDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"whole", good},
        {"a damaged picture", damaged},
        {"cut inside the first picture", good.left(pictureAt + 100)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QString::fromLatin1(test.name) + ".look");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(test.bytes);
        file.close();
        const LookHeader header = ReadLookHeader(path);
        EXPECT_EQ(header.memberName, look.memberName);
        EXPECT_EQ(header.date, look.date);
        EXPECT_EQ(header.saveScale, 3);
        EXPECT_EQ(header.itemDescriptions, look.itemDescriptions);
        EXPECT_TRUE(IdenticalPictures(header.thumbnail, look.thumbnail));
        // Both broken files must still fail when read in full. Otherwise the header checks above
        // would say nothing about skipping the pictures.
        if (test.bytes != good) {
            EXPECT_THROW(ReadLookFile(path), LookError);
        }
    }
}

TEST(LookFile, WritingNeverReplacesAFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const LookFile look = Dressed();
    const QString path = dir.filePath(QStringLiteral("Vorsel_1.look"));
    WriteLookFile(path, look);
    ExpectSameLook(look, ReadLookFile(path));

    // A second write to the name leaves the first file as it was, and nothing beside it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    LookFile other = look;
    // Makes the second look differ from the first, so that an overwritten file would not hold the
    // same bytes.
    other.memberName = QStringLiteral("someone else");
    try {
        WriteLookFile(path, other);
        ADD_FAILURE() << "written over";
    } catch (const LookError& e) {
        EXPECT_NE(std::string(e.what()).find("a file of that name exists"), std::string::npos)
            << e.what();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), first);
    // Hidden entries are listed too, so a temporary file left behind by the refused write would be
    // found even with a leading dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Vorsel_1.look")});

    // The folder does not exist, so the write has to fail with an exception and not just return.
    EXPECT_THROW(WriteLookFile(dir.filePath(QStringLiteral("missing/Vorsel_2.look")), look), Error);
}

// The writer keeps the limits the reader enforces, so a look that encodes is not refused later for
// its size: 512 pixels a side for the thumbnail, 16384 bytes for a text.
TEST(LookFile, WhatCannotBeReadBackIsNotWritten) {
    const struct {
        const char* name;
        std::function<void(LookFile&)> change;
        const char* message;
    } cases[] = {
        {"a large thumbnail", [](LookFile& l) { l.thumbnail = SolidPicture(600, 10, Qt::red); },
         "its thumbnail is larger than 512 x 512 pixels"},
        {"a save scale off the bar", [](LookFile& l) { l.saveScale = 5; },
         "the save scale 5 is not one of 0 to 4"},
        {"a long member name", [](LookFile& l) { l.memberName = QString(20000, QChar(u'x')); },
         "the member name is longer than 16384 bytes"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LookFile look = Dressed();
        test.change(look);
        try {
            EncodeLook(look);
            ADD_FAILURE() << "encoded";
        } catch (const LookError& e) {
            EXPECT_NE(std::string(e.what()).find(test.message), std::string::npos) << e.what();
        }
    }
}
