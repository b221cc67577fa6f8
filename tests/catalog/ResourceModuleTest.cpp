/*
 * Exercises the writer and the reader of PE resource packages against each other. Small pictures,
 * a cursor and a text go through ResourceWriter into module bytes, and ResourceModule then looks
 * them up, from memory and from a file. The damage tests patch or cut those bytes at offsets found
 * by walking the PE headers and the resource directory, and expect a missing resource or an intact
 * one. Later tests cover sparse files near 4 GiB, files changed while open and the cache behind
 * OpenPackage, which lasts from test to test. The last suite reads modules built by windres and
 * ld.
 */
#include "catalog/ResourceModule.h"

#include "TestFiles.h"
#include "catalog/PeFormat.h"
#include "catalog/ResourceWriter.h"
#include "imaging/Error.h"
#include "support/TestPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using tavix::ResourceId;
using tavix::ResourceModule;
using tavix::ResourceWriter;

// Red grows with x and green with y, so a flipped, transposed or shifted picture differs. The
// modulo keeps a channel in range: row 5 gives 300 % 256 = 44, still unlike the rows before it in
// the sizes used here.
QImage testPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // The cast to QRgb fits because Format_RGB32 stores each pixel as one aligned 32-bit word.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb(x * 40 % 256, y * 60 % 256, 200);
    }
    return image;
}

// Goes through Qt's BMP writer, so the result starts with the 14-byte file header that
// PackedDibFromBmpFile has to strip.
QByteArray bmpFile(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Starts from 0, so the result is defined even if the read leaves v untouched. Tests that need a
// real value assert on it first.
quint32 u32(const QByteArray& b, qint64 at) {
    quint32 v = 0;
    tavix::pe::ReadU32(b, at, v);
    return v;
}

// Writes the low byte first, as PE, BMP and cursor files store numbers: 0x80000010 becomes 10 00
// 00 80. This changes bytes in place, so callers patch a copy of the package.
void putU32(QByteArray& b, qint64 at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

void putU16(QByteArray& b, qint64 at, quint16 v) {
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

// A 32 x 32 monochrome .cur file with its hotspot at (5, 7).
QByteArray curFile() {
    return tavix::test::MonochromeCursorFile(5, 7);
}

// The bytes above 0x7f are not valid UTF-8, so a text conversion anywhere between writer and
// reader would change them and fail the comparison.
const QByteArray kGoodsInfo("HS1=\xb7\xa2\xd0\xcd|two\r\nHS2=b\r\n");

// The package most tests read: two item bitmaps, a logo, the marker cursor and the text.
struct Package {
    // The two pictures differ in size, so a lookup that returned the wrong one of HS1 and HS1_1
    // fails on the size alone. Both are initialised before the constructor body, which needs them.
    QImage thumb = testPicture(7, 5);
    QImage layer = testPicture(3, 9);
    QByteArray thumbDib;
    QByteArray bytes;

    // Makes six entries: three bitmaps, the cursor's image, its group, and the text. Tests rely on
    // that count and on the resulting order, so adding a resource here means revising the fixed
    // indexes and the limit of 6 further down.
    Package() {
        ResourceWriter writer;
        const auto bitmap = ResourceId::fromNumber(tavix::pe::kRtBitmap);
        thumbDib = tavix::PackedDibFromBmpFile(bmpFile(thumb));
        writer.add(bitmap, ResourceId::fromText("HS1"), 0, thumbDib);
        // HS1 is a prefix of this name, which makes a lookup that compares too few characters
        // visible.
        writer.add(bitmap, ResourceId::fromText("HS1_1"), 0,
                   tavix::PackedDibFromBmpFile(bmpFile(layer)));
        writer.add(bitmap, ResourceId::fromText("logo"), 0,
                   tavix::PackedDibFromBmpFile(bmpFile(testPicture(2, 2))));
        writer.addCursorFile("CR0", curFile());
        writer.add(ResourceId::fromText("TXT"), ResourceId::fromText("goodsinfo"), 0, kGoodsInfo);
        bytes = writer.buildModule();
    }
};

// The two forms a module is read in: bytes in memory, and a file opened and read where asked.
enum class Form { Bytes, File };

// The test framework accepts letters, digits and underscores in a parameter's name and needs the
// names to be unique within a suite.
std::string FormName(const testing::TestParamInfo<Form>& info) {
    return info.param == Form::Bytes ? "Bytes" : "File";
}

// The module in `bytes`, in the given form. The file is removed once open: an opened package
// keeps reading the file it opened.
std::shared_ptr<const ResourceModule> Load(const QByteArray& bytes, Form form) {
    if (form == Form::Bytes)
        return ResourceModule::fromBytes(bytes);
    // One directory serves all calls and is deleted when the program ends. The counter gives each
    // module its own file name, so no call meets a path used before.
    static QTemporaryDir dir;
    static int made = 0;
    const QString path = dir.filePath(QStringLiteral("m%1.dat").arg(++made));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    // Closing flushes what QFile still buffers. Without it the module could be opened on a file
    // that is still short.
    file.close();
    auto module = ResourceModule::open(path);
    QFile::remove(path);
    return module;
}

// Runs each TEST_P twice, once per Form, so both ways of reading must give the same answers.
class ResourceModuleTest : public testing::TestWithParam<Form> {
protected:
    std::shared_ptr<const ResourceModule> load(const QByteArray& bytes) const {
        return Load(bytes, GetParam());
    }
};

class ResourceModuleDamage : public ResourceModuleTest {};

// ASSERT leaves this function, not the test that called it, so a caller carries on after a
// mismatch. The size check comes first because the loops read both pictures at the coordinates of
// the first.
void expectSamePixels(const QImage& a, const QImage& b) {
    ASSERT_EQ(a.size(), b.size());
    // The mask drops the top byte, which is alpha or unused depending on the format, and compares
    // red, green and blue.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.pixel(x, y) & 0xffffff, b.pixel(x, y) & 0xffffff) << x << "," << y;
}

TEST_P(ResourceModuleTest, FindsEveryKindByNameWithoutCase) {
    const Package pkg;
    const auto module = load(pkg.bytes);
    ASSERT_TRUE(module);
    for (const char* name : {"HS1", "hs1", "Hs1"}) {
        const auto image = module->bitmap(name);
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->format(), QImage::Format_RGB32);
        expectSamePixels(*image, pkg.thumb);
    }
    // The stored bytes come back unchanged, not decoded and encoded again. value() throws on a
    // missing resource, which fails the test.
    EXPECT_EQ(module->bitmapData("hs1").value(), pkg.thumbDib);
    expectSamePixels(module->bitmap("hs1_1").value(), pkg.layer);
    EXPECT_TRUE(module->hasBitmap("LOGO"));
    EXPECT_TRUE(module->hasCursorGroup("cr0"));
    EXPECT_EQ(module->customResource("txt", "GOODSINFO").value(), kGoodsInfo);

    // The cursor image keeps its hotspot in front of the bitmap ("#n" names a numbered entry).
    const auto cursor = module->customResource("#1", "#1");
    ASSERT_TRUE(cursor);
    // The hotspot is two 16-bit numbers, low byte first: 5 is 05 00 and 7 is 07 00. The length 4
    // is passed because the literal contains zero bytes.
    EXPECT_EQ(cursor->left(4), QByteArray("\x05\x00\x07\x00", 4));
    // In the .cur file the bitmap starts at 22, after a 6-byte header and one 16-byte directory
    // entry.
    EXPECT_EQ(cursor->mid(4), curFile().mid(22));

    // Missing names, and names of another type, are not found.
    EXPECT_FALSE(module->hasBitmap("HS2"));
    // HS is a prefix of a stored name, and HS1_ lies between HS1 and HS1_1, so neither a prefix
    // match nor a nearest match may pass for a hit.
    EXPECT_FALSE(module->hasBitmap("HS"));
    EXPECT_FALSE(module->hasBitmap("HS1_"));
    // CR0 exists as a cursor group and HS1 as a bitmap. The type has to match as well as the name.
    EXPECT_FALSE(module->hasBitmap("CR0"));
    EXPECT_FALSE(module->hasCursorGroup("HS1"));
    EXPECT_FALSE(module->customResource("TXT", "HS1"));
    EXPECT_FALSE(module->customResource("TEXT", "goodsinfo"));
    EXPECT_FALSE(module->bitmap("AD"));
}

// Adds the entries out of order and checks the order in which the reader lists them. The payloads
// are no pictures, which does not matter because nothing here is decoded; their lengths show up as
// the sizes in the listing.
TEST_P(ResourceModuleTest, ListsEntriesInWindowsOrder) {
    ResourceWriter writer;
    const auto bitmap = ResourceId::fromNumber(tavix::pe::kRtBitmap);
    for (const char* name : {"b", "HS1_1", "A", "hs1", "Z"})
        writer.add(bitmap, ResourceId::fromText(name), 0, "x");
    writer.add(bitmap, ResourceId::fromText(QString::fromUtf8("Ärmel")), 0, "u");
    writer.add(bitmap, ResourceId::fromNumber(5), 0, "yy");
    // The same name again in another language is a second entry, not a duplicate. 0x409 is listed
    // as 1033, after language 0.
    writer.add(bitmap, ResourceId::fromText("A"), 0x409, "z");
    writer.add(ResourceId::fromText("TXT"), ResourceId::fromText("goodsinfo"), 0, "abc");
    const auto module = load(writer.buildModule());
    ASSERT_TRUE(module);
    QStringList listed;
    // Compared by capitals, b falls between A and HS1, and hs1 comes before the longer HS1_1. The
    // spelling that was added is kept in the listing. The umlaut, U+00C4, sorts after Z, and the
    // numbered entry follows all the named ones.
    for (const auto& e : module->entries())
        listed << QStringLiteral("%1 %2 %3 %4").arg(e.type, e.name).arg(e.language).arg(e.size);
    // Named types before numbered ones; names sorted by their capitals.
    EXPECT_EQ(listed.join(u'\n').toStdString(), "TXT goodsinfo 0 3\n"
                                                "BITMAP A 0 1\n"
                                                "BITMAP A 1033 1\n"
                                                "BITMAP b 0 1\n"
                                                "BITMAP hs1 0 1\n"
                                                "BITMAP HS1_1 0 1\n"
                                                "BITMAP Z 0 1\n"
                                                "BITMAP \u00c4rmel 0 1\n"
                                                "BITMAP #5 0 2");
    // The first language of a name is the one read.
    EXPECT_EQ(module->bitmapData("a").value(), QByteArray("x"));
    // Case is ignored beyond ASCII too.
    EXPECT_EQ(module->bitmapData(QString::fromUtf8("äRMEL")).value(), QByteArray("u"));
}

// An entry is identified by type, name without case, and language. Two entries alike in all three
// are refused when the second is added, not when the module is built.
TEST(ResourceWriter, RefusesWhatWindowsCouldNotTellApart) {
    ResourceWriter writer;
    const auto bitmap = ResourceId::fromNumber(tavix::pe::kRtBitmap);
    writer.add(bitmap, ResourceId::fromText("Logo"), 0, "x");
    EXPECT_THROW(writer.add(bitmap, ResourceId::fromText("LOGO"), 0, "y"), tavix::Error);
    EXPECT_THROW(writer.add(bitmap, ResourceId::fromText(""), 0, "y"), tavix::Error);
    // A different language is enough to tell the two apart, even though the names are equal
    // without case.
    EXPECT_NO_THROW(writer.add(bitmap, ResourceId::fromText("LOGO"), 1, "y"));
}

// Reads the header fields at their fixed PE32 offsets and checks them against each other, so a
// change to the layout in the writer need not repeat constants here.
TEST(ResourceWriter, ModuleHeadersAreConsistent) {
    const Package pkg;
    const QByteArray& f = pkg.bytes;
    // The 32-bit number at 0x3c is the file offset of the PE signature.
    const quint32 pe = u32(f, 0x3c);
    ASSERT_EQ(u32(f, pe), tavix::pe::kPeSignature);
    // Skips the 4-byte signature and the 20-byte file header to reach the optional header.
    const qint64 opt = pe + 24;
    // The magic is 16 bits wide. The mask removes the two bytes that follow it in the 32-bit read.
    EXPECT_EQ(u32(f, opt) & 0xffff, tavix::pe::kPe32Magic);
    const quint32 sectionAlign = u32(f, opt + 32);
    const quint32 fileAlign = u32(f, opt + 36);
    const quint32 imageSize = u32(f, opt + 56);
    // The PE32 optional header is 224 bytes: 96 bytes of fields and 16 data directories of 8
    // bytes. The section table starts right behind it.
    const qint64 section = opt + 224;
    const quint32 virtualSize = u32(f, section + 8);
    const quint32 rva = u32(f, section + 12);
    const quint32 rawSize = u32(f, section + 16);
    const quint32 rawAt = u32(f, section + 20);
    EXPECT_EQ(imageSize % sectionAlign, 0u);
    EXPECT_GE(imageSize, rva + virtualSize);
    EXPECT_EQ(rawSize % fileAlign, 0u);
    EXPECT_EQ(rawAt % fileAlign, 0u);
    // The one section's raw data ends exactly where the file ends, so there are neither missing
    // nor trailing bytes.
    EXPECT_EQ(qint64(rawAt) + rawSize, f.size());
    // Data directories start at 96 and take 8 bytes each. The resource directory has index 2,
    // hence 96 + 16 for its RVA and 96 + 20 for its size.
    EXPECT_EQ(u32(f, opt + 96 + 16), rva);         // resource directory
    EXPECT_EQ(u32(f, opt + 96 + 20), virtualSize); // and its size
}

TEST(ResourceWriter, MakesDeferredResourcesOnlyWhileWritingAndRefusesOverFourGibibytes) {
    const auto bitmap = ResourceId::fromNumber(tavix::pe::kRtBitmap);
    int made = 0;
    ResourceWriter deferred;
    // The size, 5, is given up front so that offsets can be laid out before the bytes exist. The
    // callback counts its calls to show when it runs.
    deferred.addDeferred(bitmap, ResourceId::fromText("A"), 0, 5, [&] {
        ++made;
        return QByteArray("abcde");
    });
    deferred.add(bitmap, ResourceId::fromText("B"), 0, "xy");
    EXPECT_EQ(made, 0);
    ResourceWriter atOnce;
    atOnce.add(bitmap, ResourceId::fromText("A"), 0, "abcde");
    atOnce.add(bitmap, ResourceId::fromText("B"), 0, "xy");
    const QByteArray module = deferred.buildModule();
    EXPECT_EQ(made, 1);
    // Deferring a resource must not show in the output: the module is byte for byte the one made
    // from data held in memory.
    EXPECT_EQ(module, atOnce.buildModule());
    EXPECT_EQ(quint64(module.size()), deferred.moduleSize());

    // A resource that comes out another size than announced is refused.
    ResourceWriter changed;
    // Announces 5 bytes and delivers 3. Accepting this would leave the directory with a size, and
    // later offsets, that do not match the data.
    changed.addDeferred(bitmap, ResourceId::fromText("A"), 0, 5, [] { return QByteArray("abc"); });
    EXPECT_THROW(changed.buildModule(), tavix::Error);

    // Just under the 32-bit limit is fine; over it, nothing is made and nothing written.
    auto neverMade = [] {
        ADD_FAILURE() << "a resource was made for a module that is refused";
        return QByteArray();
    };
    // Two resources of 0x7fff0000 bytes add up to 0xfffe0000, which leaves 0x20000 bytes for
    // headers, directory and padding. Another 0x100000 brings the data alone to 0x1000e0000, past
    // 4 GiB. No memory is needed, since the callbacks must not run.
    ResourceWriter largest;
    for (const char* name : {"A", "B"})
        largest.addDeferred(bitmap, ResourceId::fromText(name), 0, 0x7fff0000u, neverMade);
    EXPECT_LT(largest.moduleSize(), quint64(1) << 32);
    largest.addDeferred(bitmap, ResourceId::fromText("C"), 0, 0x100000u, neverMade);
    QByteArray written;
    QBuffer buffer(&written);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    // Catches by hand because the wording matters too: the message has to state the limit. An
    // exception of another type would escape and fail the test.
    try {
        largest.writeModule(buffer);
        ADD_FAILURE() << "a module over 4 GiB was written";
    } catch (const tavix::Error& e) {
        EXPECT_NE(std::string(e.what()).find("less than 4 GiB"), std::string::npos) << e.what();
    }
    // The size check has to come before the first byte goes out, or a refused module would leave a
    // partial file.
    EXPECT_TRUE(written.isEmpty());
}

TEST(ResourceWriter, PackedDibClosesTheGapBeforeThePixels) {
    const QImage picture = testPicture(5, 4);
    QByteArray file = bmpFile(picture);
    // Offset 10 of a BMP file holds the position of the pixels, and offset 2 the size of the whole
    // file. Both are updated below so that the widened file stays consistent.
    const quint32 pixelsAt = u32(file, 10);
    // The same file with 10 spare bytes between the header and the pixels.
    QByteArray gapped = file.left(pixelsAt) + QByteArray(10, '\x55') + file.mid(pixelsAt);
    putU32(gapped, 10, pixelsAt + 10);
    putU32(gapped, 2, quint32(gapped.size()));
    // A packed DIB has no offset to its pixels, so they must follow the header directly. The
    // expected result is the ungapped file without its 14-byte file header.
    EXPECT_EQ(tavix::PackedDibFromBmpFile(gapped), file.mid(14));

    // Three refusals: a file too short for its header, a wrong signature, and a pixel offset far
    // past the end.
    EXPECT_THROW(tavix::PackedDibFromBmpFile("BM"), tavix::Error);
    EXPECT_THROW(tavix::PackedDibFromBmpFile(QByteArray("XX") + file.mid(2)), tavix::Error);
    QByteArray badOffset = file;
    putU32(badOffset, 10, 0xfffffff0u);
    EXPECT_THROW(tavix::PackedDibFromBmpFile(badOffset), tavix::Error);
}

// Each case starts from a valid cursor file and spoils one thing, so that its own check must be
// what refuses it. The 6-byte header holds the type at 2 and the image count at 4; the directory
// entry at 6 holds the image's size at +8 and its offset at +12.
TEST(ResourceWriter, RefusesBadCursorFiles) {
    const QByteArray good = curFile();
    QByteArray notCursor = good;
    putU16(notCursor, 2, 1); // an icon
    // Keeps the header alone and sets the count to 0, so the file is consistent but has nothing to
    // store.
    QByteArray noImage = good.left(6);
    putU16(noImage, 4, 0);
    QByteArray outside = good;
    putU32(outside, 6 + 8, 0x7fffffff);
    QByteArray offsetWraps = good;
    // In 32-bit arithmetic this offset plus the image size wraps round to a small number and would
    // look as if it lay inside the file.
    putU32(offsetWraps, 6 + 12, 0xffffffffu);
    QByteArray badDepth = good;
    // The bitmap header starts at 22 and has its bit depth at +14. A depth of 3 does not exist in
    // the format.
    putU16(badDepth, 22 + 14, 3);
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {{"empty", {}},
                 {"icon, not cursor", notCursor},
                 {"no image", noImage},
                 {"directory truncated", good.left(12)},
                 {"image outside the file", outside},
                 {"offset wraps around", offsetWraps},
                 {"image is no bitmap", good.left(22) + QByteArray(300, 'x')},
                 {"bad bit depth", badDepth}};
    for (const auto& c : cases) {
        // A new writer for each case, so that no CR0 left by an earlier one can cause the
        // exception.
        ResourceWriter writer;
        EXPECT_THROW(writer.addCursorFile("CR0", c.file), tavix::Error) << c.what;
    }
}

// --- damaged modules -------------------------------------------------------------------------

// Looks up every resource of the package; each must be either absent or exactly right.
void expectAbsentOrIntact(const ResourceModule& m, const Package& pkg, const QString& what) {
    const auto dib = m.bitmapData("HS1");
    if (dib) {
        EXPECT_EQ(*dib, pkg.thumbDib) << what.toStdString();
    }
    if (const auto image = m.bitmap("hs1"))
        expectSamePixels(*image, pkg.thumb);
    const auto text = m.customResource("TXT", "goodsinfo");
    if (text) {
        EXPECT_EQ(*text, kGoodsInfo) << what.toStdString();
    }
    (void)m.bitmap("HS1_1");
    (void)m.hasCursorGroup("CR0");
    (void)m.bitmap("logo");
    // The package has six entries. More than that would mean that damage made the reader list
    // something twice or invent an entry.
    EXPECT_LE(m.entries().size(), 6) << what.toStdString();
}

// Three ranges are expected. Short of the full section table there is no module; up to the start
// of the section there is a module without entries; beyond that, resources are either complete or
// absent.
TEST_P(ResourceModuleDamage, TruncatedAtEveryOffset) {
    const Package pkg;
    const qint64 rsrc = ResourceWriter::kSectionFileOffset;
    // Signature and file header take 24 bytes, the optional header 224, and the single section
    // header 40.
    const qint64 headersEnd = u32(pkg.bytes, 0x3c) + 24 + 224 + 40; // through the section table
    for (qint64 length = 0; length < pkg.bytes.size(); ++length) {
        const auto module = load(pkg.bytes.left(length));
        if (length < headersEnd) {
            EXPECT_FALSE(module) << length;
            continue;
        }
        ASSERT_TRUE(module) << length;
        expectAbsentOrIntact(*module, pkg, QStringLiteral("truncated at %1").arg(length));
        if (length <= rsrc) {
            EXPECT_TRUE(module->entries().isEmpty()) << length;
        }
    }
    // Whole again: everything is there.
    const auto whole = load(pkg.bytes);
    EXPECT_TRUE(whole->bitmap("HS1") && whole->bitmap("HS1_1") && whole->hasCursorGroup("CR0") &&
                whole->customResource("TXT", "goodsinfo"));
}

TEST_P(ResourceModuleDamage, CorruptedWordsNeverCrash) {
    // Every 32-bit word of the resource section's directory part set to values that point
    // backwards, past the end, or at the highest offsets.
    const Package pkg;
    const qint64 rsrc = ResourceWriter::kSectionFileOffset;
    // With the high bit set an entry's offset means a subdirectory, counted from the start of the
    // section: 0x80000000 leads back to the root, 0x80000010 and 0x80000018 into the root's own
    // entries. With the bit clear the value is read as the offset of a data entry.
    const quint32 values[] = {0,           1,           0x80000000u, 0x80000010u, 0x7fffffffu,
                              0xffffffffu, 0xfffffff0u, 0x1000,      0x80000018u};
    // Steps by 2 while writing 4 bytes, so that fields of 16 bits and both halves of each 32-bit
    // field are hit in different combinations.
    for (qint64 at = rsrc; at < rsrc + 0x200 && at + 4 <= pkg.bytes.size(); at += 2) {
        for (quint32 v : values) {
            QByteArray bytes = pkg.bytes;
            putU32(bytes, at, v);
            // Any answer will do (a moved offset may well point at other valid bytes), as long
            // as every lookup returns.
            const auto module = load(bytes);
            ASSERT_TRUE(module);
            for (const char* name : {"HS1", "HS1_1", "logo", "AD"})
                (void)module->bitmap(name);
            (void)module->hasCursorGroup("CR0");
            (void)module->customResource("TXT", "goodsinfo");
            // A directory entry takes 8 bytes, so a file cannot hold more than its size divided by
            // 8. A listing that went round a loop could exceed this.
            EXPECT_LE(module->entries().size(), bytes.size() / 8);
        }
    }
}

// The directory walked by hand: offset of the named "BITMAP" type directory etc.
struct Layout {
    QByteArray bytes;
    // Directory offsets count from here, so this is added to each before it is used as a position
    // in the file. A directory has a 16-byte header followed by 8-byte entries.
    qint64 rsrc = ResourceWriter::kSectionFileOffset;
    // Root entry of type BITMAP: the root of the Package has TXT (named) first, then 1, 2, 12.
    qint64 rootEntry(int index) const { return rsrc + 16 + 8 * index; }
    // The second word of an entry is its target. The mask removes the flag that marks a
    // subdirectory and leaves the offset within the section.
    quint32 dirOf(qint64 entryAt) const { return u32(bytes, entryAt + 4) & 0x7fffffffu; }
};

TEST_P(ResourceModuleDamage, DirectoryLoopsAndAbsurdCounts) {
    const Package pkg;
    Layout l{pkg.bytes};
    // The patches below depend on index 2 being the bitmap type. If the Package gains another type
    // ahead of it, this stops the test before it damages the wrong entry.
    ASSERT_EQ(u32(l.bytes, l.rootEntry(2)), tavix::pe::kRtBitmap);
    const quint32 bitmapDir = l.dirOf(l.rootEntry(2));
    const qint64 hs1Entry = l.rsrc + bitmapDir + 16; // HS1 is the first bitmap name
    const quint32 hs1LangDir = l.dirOf(hs1Entry);

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> patch;
        bool hs1Found = false; // damage elsewhere leaves HS1 readable
    };
    // Offsets are taken from the undamaged layout, and each patch changes a copy. An entry's
    // target is at +4; a directory's count of named entries is at +12 and of numbered ones at +14.
    // Cases ending in true expect HS1 to survive.
    const Case cases[] = {
        {"name directory points back at the root",
         [&](QByteArray& b) { putU32(b, hs1Entry + 4, 0x80000000u); }},
        {"name directory points at its own type directory",
         [&](QByteArray& b) { putU32(b, hs1Entry + 4, 0x80000000u | bitmapDir); }},
        {"language entry points up to the type directory",
         [&](QByteArray& b) { putU32(b, l.rsrc + hs1LangDir + 16 + 4, 0x80000000u | bitmapDir); }},
        {"every type points at the root",
         [&](QByteArray& b) {
             // The four root entries are TXT and the numbered types 1, 2 and 12.
             for (int i = 0; i < 4; ++i)
                 putU32(b, l.rootEntry(i) + 4, 0x80000000u);
         }},
        {"root claims 65535 + 65535 entries",
         [&](QByteArray& b) {
             // Numbered entries start after the named ones, so this count moves them 65535 * 8 =
             // 524280 bytes on, past the end. The bitmap type is then among the supposed names and
             // is not found as number 2.
             putU16(b, l.rsrc + 12, 0xffff);
             putU16(b, l.rsrc + 14, 0xffff);
         }},
        {"bitmap directory claims 65535 names",
         [&](QByteArray& b) { putU16(b, l.rsrc + bitmapDir + 12, 0xffff); }, true},
        {"bitmap directory claims no names and 65535 numbers",
         [&](QByteArray& b) {
             // HS1 itself is untouched, but it now stands among the numbered entries, where a
             // lookup by name does not find it.
             putU16(b, l.rsrc + bitmapDir + 12, 0);
             putU16(b, l.rsrc + bitmapDir + 14, 0xffff);
         }},
        {"name offset past the end", [&](QByteArray& b) { putU32(b, hs1Entry, 0xfffffff0u); }},
        {"data RVA past the end",
         [&](QByteArray& b) {
             // The first language entry, behind the 16-byte header, leads to the data entry. That
             // holds the RVA of the data, then its size at +4.
             const quint32 data = u32(b, l.rsrc + hs1LangDir + 16 + 4);
             putU32(b, l.rsrc + data, 0xfffffff0u);
         }},
        {"data size wraps around",
         [&](QByteArray& b) {
             const quint32 data = u32(b, l.rsrc + hs1LangDir + 16 + 4);
             // Added to the RVA in 32 bits, this size gives one less than the RVA, so a check of
             // the end alone would let it through.
             putU32(b, l.rsrc + data + 4, 0xffffffffu);
         }},
        {"data entry offset past the end",
         [&](QByteArray& b) { putU32(b, l.rsrc + hs1LangDir + 16 + 4, 0x7ffffff0u); }},
        {"resource directory RVA past the section",
         [&](QByteArray& b) { putU32(b, u32(b, 0x3c) + 24 + 96 + 16, 0x7ffff000u); }},
        {"section raw data past the end",
         [&](QByteArray& b) { putU32(b, u32(b, 0x3c) + 24 + 224 + 20, 0xfffffe00u); }},
        {"section raw size wraps around",
         [&](QByteArray& b) { putU32(b, u32(b, 0x3c) + 24 + 224 + 16, 0xffffffffu); }, true},
    };
    for (const Case& c : cases) {
        QByteArray bytes = pkg.bytes;
        c.patch(bytes);
        const auto module = load(bytes);
        // Damage behind the headers does not make the module unreadable as a whole. It still
        // opens, and the resources that cannot be reached are missing.
        ASSERT_TRUE(module) << c.what;
        EXPECT_EQ(module->hasBitmap("HS1"), c.hs1Found) << c.what;
        if (c.hs1Found) {
            EXPECT_EQ(module->bitmapData("HS1").value(), pkg.thumbDib) << c.what;
        }
        (void)module->customResource("TXT", "goodsinfo");
        (void)module->hasCursorGroup("CR0");
        EXPECT_LE(module->entries().size(), bytes.size() / 8) << c.what;
    }
}

// Entries whose names do not lie one after another as a packer writes them (one repeats an
// earlier entry's name, or names one that lies further on): each name still finds the first
// entry that carries it, as a walk of the directory would.
TEST_P(ResourceModuleDamage, NamesOutOfTheirOrderFindTheFirstEntry) {
    const Package pkg;
    Layout l{pkg.bytes};
    ASSERT_EQ(u32(l.bytes, l.rootEntry(2)), tavix::pe::kRtBitmap);
    const quint32 bitmapDir = l.dirOf(l.rootEntry(2));
    // The bitmaps HS1, HS1_1 and logo, their names laid out in that order.
    const auto entry = [&](int i) { return l.rsrc + bitmapDir + 16 + 8 * i; };
    // The first word of a named entry says where its name is stored. Exchanging these words
    // renames entries and leaves their data where it was, so the data found tells which entry was
    // chosen.
    const quint32 names[] = {u32(l.bytes, entry(0)), u32(l.bytes, entry(1)),
                             u32(l.bytes, entry(2))};
    // Makes sure the names start out in ascending order, so that the cases below really break it.
    ASSERT_LT(names[0], names[1]);
    ASSERT_LT(names[1], names[2]);
    // Read from memory in both forms, since it merely supplies the expected data.
    const auto whole = ResourceModule::fromBytes(pkg.bytes);
    const QByteArray layerDib = whole->bitmapData("HS1_1").value();
    const QByteArray logoDib = whole->bitmapData("logo").value();

    struct Case {
        const char* what;
        std::array<int, 3> nameOf; // which of the three names each entry carries
        std::optional<QByteArray> hs1, hs1_1, logo;
    };
    // In the second case the entries are called logo, HS1_1, logo. Looking up logo must return the
    // first entry's data, which is the thumb, and HS1 is gone because no entry carries it. In the
    // third, both leading entries are called HS1, so HS1_1 is gone.
    const Case cases[] = {
        {"the last repeats the first", {0, 1, 0}, pkg.thumbDib, layerDib, std::nullopt},
        {"the first names the last's", {2, 1, 2}, std::nullopt, layerDib, pkg.thumbDib},
        {"the second names the first's", {0, 0, 2}, pkg.thumbDib, std::nullopt, logoDib},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = pkg.bytes;
        for (int i = 0; i < 3; ++i)
            putU32(bytes, entry(i), names[c.nameOf[static_cast<std::size_t>(i)]]);
        const auto module = load(bytes);
        ASSERT_TRUE(module);
        EXPECT_EQ(module->bitmapData("hs1"), c.hs1);
        EXPECT_EQ(module->bitmapData("HS1_1"), c.hs1_1);
        EXPECT_EQ(module->bitmapData("LOGO"), c.logo);
        // The check for presence has to agree with the lookup that returns data.
        EXPECT_EQ(module->hasBitmap("logo"), c.logo.has_value());
    }
}

TEST_P(ResourceModuleDamage, NotAModule) {
    const Package pkg;
    QByteArray badLfanew = pkg.bytes;
    // Adding the 24 bytes up to the optional header to this offset wraps round to 20 in 32 bits,
    // which would lie inside the file.
    putU32(badLfanew, 0x3c, 0xfffffffcu);
    QByteArray badMagic = pkg.bytes;
    putU16(badMagic, u32(badMagic, 0x3c) + 24, 0x107);
    QByteArray manySections = pkg.bytes;
    // The section count is at +6, behind the signature and the 2-byte machine type. At 40 bytes a
    // header, 65535 sections need 2621400 bytes.
    putU16(manySections, u32(manySections, 0x3c) + 6, 0xffff);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {{"empty", {}},
                 {"MZ only", "MZ"},
                 {"text", QByteArray(4096, 'a')},
                 {"PE header offset past the end", badLfanew},
                 {"unknown optional header", badMagic},
                 {"section table past the end", manySections}};
    for (const auto& c : cases)
        EXPECT_FALSE(load(c.bytes)) << c.what;
}

// A pipe or a device where the package should be is a missing package, at once.
TEST(ResourceModuleDamage, NotARegularFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pic.dat"));
    // Opening a pipe for reading normally waits for a writer. There is none here, so a reader that
    // did not look at the file's type first would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.dat"));
    // The device is reached through a symbolic link, so the type that counts is that of the
    // target. Reading it to the end would never finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& path : {pipe, zero, dir.path()}) {
        EXPECT_FALSE(ResourceModule::open(path)) << path.toStdString();
        EXPECT_FALSE(tavix::OpenPackage(path)) << path.toStdString();
    }
}

TEST_P(ResourceModuleDamage, TinyAndUndecodableBitmaps) {
    ResourceWriter writer;
    const auto bitmap = ResourceId::fromNumber(tavix::pe::kRtBitmap);
    // A single byte, not even the whole size field that starts a bitmap header.
    writer.add(bitmap, ResourceId::fromText("ONE"), 0, "\x28");
    QByteArray huge = tavix::PackedDibFromBmpFile(bmpFile(testPicture(4, 4)));
    putU32(huge, 4, 200000); // 200000 x 4 pixels claimed, 16 present
    // The height follows the width in the header. With both at 200000 the header claims
    // 40000000000 pixels, so decoding must fail on the claim rather than trust it.
    putU32(huge, 8, 200000);
    writer.add(bitmap, ResourceId::fromText("HUGE"), 0, huge);
    writer.add(bitmap, ResourceId::fromText("EMPTY"), 0, QByteArray());
    const auto module = load(writer.buildModule());
    ASSERT_TRUE(module);
    for (const char* name : {"ONE", "HUGE", "EMPTY"}) {
        // Presence and decoding are separate questions: the entry exists, even with no bytes,
        // while bitmap() returns nothing for data it cannot decode.
        EXPECT_TRUE(module->hasBitmap(name)) << name;
        EXPECT_FALSE(module->bitmap(name)) << name;
    }
    // The raw bytes remain available when the picture cannot be decoded.
    EXPECT_EQ(module->bitmapData("one").value().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Forms, ResourceModuleTest, testing::Values(Form::Bytes, Form::File),
                         FormName);
INSTANTIATE_TEST_SUITE_P(Forms, ResourceModuleDamage, testing::Values(Form::Bytes, Form::File),
                         FormName);

// --- packages read from their file -------------------------------------------------------------

// The file offset of the data entry (RVA, size) of the Package's bitmap `index` (0 HS1, 1 HS1_1,
// 2 logo).
qint64 BitmapDataEntry(const QByteArray& bytes, int index) {
    // Walks root, bitmap directory, name entry, language directory and data entry, reading each
    // target from the second word of an entry. It expects the Package's layout and checks nothing,
    // so it suits undamaged bytes alone.
    const qint64 rsrc = ResourceWriter::kSectionFileOffset;
    // The root holds TXT (named) first, then the numbered types 1, 2 and 12.
    const quint32 bitmapDir = u32(bytes, rsrc + 16 + 8 * 2 + 4) & 0x7fffffffu;
    const quint32 langDir = u32(bytes, rsrc + bitmapDir + 16 + 8 * index + 4) & 0x7fffffffu;
    // No mask is needed: the target of a language entry is a data entry, whose high bit is clear.
    return rsrc + u32(bytes, rsrc + langDir + 16 + 4);
}

// Returns void because ASSERT requires it. A failure ends this function and is recorded, but the
// caller goes on.
void WriteAt(QFile& file, qint64 at, const QByteArray& bytes) {
    ASSERT_TRUE(file.seek(at));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The Package with the data of HS1_1 moved to `at` in a sparse file of `size` bytes (the section
// grown to reach it), so a large package costs the test neither disk nor time.
void WriteSparsePackage(const QString& path, const Package& pkg, qint64 at, qint64 size) {
    QByteArray head = pkg.bytes;
    // Index 1 is HS1_1, the one bitmap that is moved. The others keep their place near the start
    // of the file.
    const qint64 entry = BitmapDataEntry(head, 1);
    const quint32 dataSize = u32(head, entry + 4);
    const qint64 section = u32(head, 0x3c) + 24 + 224;
    const quint32 rawAt = u32(head, section + 20);
    // The new RVA keeps the distance from the section's start: the section's RVA plus the distance
    // of `at` from the start of its raw data.
    putU32(head, entry, u32(head, section + 12) + quint32(at - rawAt));
    // Raw and virtual size both have to reach the end of the file, or the moved data would lie
    // outside the section. The casts hold because callers pass a size below 4 GiB.
    putU32(head, section + 16, quint32(size - rawAt));
    putU32(head, section + 8, quint32(size - rawAt));
    // Uses the RVA in the untouched package, since the one in `head` already points to the new
    // place. Subtracting the section's RVA and adding its file offset turns it into a file
    // position.
    const QByteArray data = pkg.bytes.mid(u32(pkg.bytes, entry) - ResourceWriter::kSectionRva +
                                              ResourceWriter::kSectionFileOffset,
                                          dataSize);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    WriteAt(file, 0, head);
    // Growing the file leaves a hole that takes no disk space on file systems with sparse files.
    // The data is then written into it.
    ASSERT_TRUE(file.resize(size));
    WriteAt(file, at, data);
}

TEST(PackageFile, OpensPastOneGibibyteAndRefusesFourWithItsReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Package pkg;
    const QString path = dir.filePath("big.dat");
    const qint64 gib = qint64(1) << 30;

    // Its layer bitmap 1.5 GiB into the file, the file just under 4 GiB.
    const qint64 largest = 4 * gib - 1;
    WriteSparsePackage(path, pkg, gib + gib / 2, largest);
    ASSERT_EQ(QFileInfo(path).size(), largest);
    QString problem;
    const auto module = ResourceModule::open(path, &problem);
    ASSERT_TRUE(module) << problem.toStdString();
    expectSamePixels(module->bitmap("hs1_1").value(), pkg.layer);
    expectSamePixels(module->bitmap("HS1").value(), pkg.thumb);
    EXPECT_TRUE(module->hasCursorGroup("CR0"));

    // One byte more and the format cannot address it: refused with the reason, and the program's
    // cache treats it as a missing package.
    {
        QFile file(path);
        // ReadWrite keeps the contents, so the size is the one thing that makes this file
        // unacceptable.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(4 * gib));
    }
    // Emptied so that the text checked below can come from the second open alone.
    problem.clear();
    EXPECT_FALSE(ResourceModule::open(path, &problem));
    EXPECT_TRUE(problem.contains(QStringLiteral("smaller than 4 GiB"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("4294967296 bytes"))) << problem.toStdString();
    EXPECT_FALSE(tavix::OpenPackage(path));
}

TEST(PackageFile, TruncatedOrReplacedWhileOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Package pkg;
    const QString path = dir.filePath("pic.dat");
    const QString kept = dir.filePath("kept.dat"); // a second name for the file that is opened
    tavix::test::WriteFile(path, pkg.bytes);
    // A hard link, not a copy. After the rename below, `path` names another file, while this name
    // still reaches the one the module has open, which lets the test cut it short.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()), 0);
    const auto module = ResourceModule::open(path);
    ASSERT_TRUE(module);

    // Replaced by another package: the opened one is still read.
    ResourceWriter other;
    other.add(ResourceId::fromNumber(tavix::pe::kRtBitmap), ResourceId::fromText("GL1"), 0,
              tavix::PackedDibFromBmpFile(bmpFile(testPicture(4, 4))));
    tavix::test::WriteFile(dir.filePath("new.dat"), other.buildModule());
    // The rename gives the path to a new file and leaves the opened one intact, unlike writing
    // into it.
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("new.dat")).constData(),
                       QFile::encodeName(path).constData()),
              0);
    expectSamePixels(module->bitmap("HS1").value(), pkg.thumb);
    EXPECT_FALSE(module->hasBitmap("GL1"));

    // The opened file cut short at every kind of place: what it no longer holds is missing,
    // what it still holds reads as before; whole again, everything is back.
    const qint64 layerAt = u32(pkg.bytes, BitmapDataEntry(pkg.bytes, 1)) -
                           ResourceWriter::kSectionRva + ResourceWriter::kSectionFileOffset;
    // The last length ends five bytes into the data of HS1_1. HS1 lies before that point and is
    // still found, while the layer and the cursor group are lost.
    for (const qint64 length : {qint64(0), qint64(0x100), qint64(0x240), layerAt + 5}) {
        {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(length)) << length;
        }
        EXPECT_FALSE(module->bitmap("HS1_1")) << length;
        EXPECT_FALSE(module->hasCursorGroup("CR0")) << length;
        EXPECT_EQ(module->hasBitmap("HS1"), length > layerAt) << length;
        EXPECT_LE(module->entries().size(), 6) << length;
    }
    // The same file has to be filled again here. A new file under this name would leave the opened
    // one cut short.
    tavix::test::WriteFile(kept, pkg.bytes);
    expectSamePixels(module->bitmap("HS1_1").value(), pkg.layer);
    EXPECT_EQ(module->customResource("TXT", "goodsinfo").value(), kGoodsInfo);
}

// --- the package cache -----------------------------------------------------------------------

TEST(OpenPackage, SamePathSameModuleAndMissingIsRetried) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("pic.dat");
    // This failure must not be remembered: the same path has to open once the file exists.
    EXPECT_FALSE(tavix::OpenPackage(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Package().bytes);
    // Closed before the package is opened, so that the buffered bytes are in the file.
    file.close();
    const auto first = tavix::OpenPackage(path);
    ASSERT_TRUE(first);
    // Another spelling of the path must lead to the same module object, not to a second one with
    // equal contents.
    EXPECT_EQ(tavix::OpenPackage(dir.filePath("./pic.dat")), first);
    EXPECT_TRUE(first->hasBitmap("hs1"));

    // Held for the whole run: removing the file does not change what the program sees.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(tavix::OpenPackage(path), first);
    EXPECT_TRUE(first->bitmap("HS1"));
}

TEST(OpenPackage, AFailedOpenIsRememberedUntilTheFileChanges) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("pic.dat");
    const QByteArray good = Package().bytes;
    const auto write = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    // Damaged, of the good package's size.
    write(QByteArray(good.size(), 'x'));
    // A whole second, which the time stamp can be set back to exactly.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 60);
    tavix::test::SetModified(path, stamp);
    EXPECT_FALSE(tavix::OpenPackage(path));

    // Rewritten in place with its size and time kept: to the cache the same file, so the failure
    // stands (every page would otherwise read a damaged file again).
    write(good);
    // Writing changed the time stamp, so it is set back. The good package was written at the
    // damaged one's size, which leaves the cache nothing to notice.
    tavix::test::SetModified(path, stamp);
    EXPECT_FALSE(tavix::OpenPackage(path));

    // Changed (here a new time stamp), it is opened afresh.
    tavix::test::SetModified(path, stamp.addSecs(2));
    const auto module = tavix::OpenPackage(path);
    ASSERT_TRUE(module);
    EXPECT_TRUE(module->hasBitmap("HS1"));
    // The cache outlives a test, so it is emptied here rather than left holding this package.
    tavix::ForgetOpenedPackagesForTests();
}

// --- modules made by a real resource compiler ------------------------------------------------

struct Toolchain {
    // The start of the tools' names: x86_64-w64-mingw32 leads to x86_64-w64-mingw32-windres and
    // -ld.
    const char* prefix;
    quint16 magic;
};

// Found by the test framework through the argument's type. Without it a failing parameter would be
// printed as raw bytes.
void PrintTo(const Toolchain& toolchain, std::ostream* os) {
    *os << toolchain.prefix;
}

class ResourceCompilerModule : public testing::TestWithParam<Toolchain> {};

// Runs one tool in `dir` and appends its command line and output to `log`, whether it succeeds or
// not, so that the caller can show why.
bool run(const QString& program, const QStringList& args, const QString& dir, QString& log) {
    QProcess process;
    process.setWorkingDirectory(dir);
    // Puts error messages into the same stream, so one readAll collects them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // The order matters: a tool that did not start or ran over 60 seconds is caught first, and an
    // exit code means something after a normal exit alone.
    const bool ok = process.waitForFinished(60000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    log += program + " " + args.join(' ') + "\n" + QString::fromLocal8Bit(process.readAll());
    return ok;
}

TEST_P(ResourceCompilerModule, ReaderFindsLowerCaseNamesTheCompilerCapitalised) {
    const Toolchain tc = GetParam();
    const QString windres =
        QStandardPaths::findExecutable(QStringLiteral("%1-windres").arg(tc.prefix));
    const QString ld = QStandardPaths::findExecutable(QStringLiteral("%1-ld").arg(tc.prefix));
    const QString cpp = QStandardPaths::findExecutable("cpp");
    // Without the tools the test is skipped, not failed, so the other tests stay usable on such a
    // machine.
    if (windres.isEmpty() || ld.isEmpty() || cpp.isEmpty())
        GTEST_SKIP() << tc.prefix << "-windres, " << tc.prefix
                     << "-ld or cpp is not installed (binutils-mingw-w64, cpp)";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed when `f` goes out of scope, so each one is complete before the compiler
    // reads it.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QImage thumb = testPicture(6, 4);
    const QImage layer = testPicture(3, 3);
    write("hs1.bmp", bmpFile(thumb));
    write("hs1_1.bmp", bmpFile(layer));
    write("cr0.cur", curFile());
    write("goodsinfo.txt", kGoodsInfo);
    // The names are in small letters on purpose; the check for GOODSINFO below confirms that the
    // compiler changed them.
    write("pkg.rc", "hs1 BITMAP \"hs1.bmp\"\n"
                    "hs1_1 BITMAP \"hs1_1.bmp\"\n"
                    "cr0 CURSOR \"cr0.cur\"\n"
                    "goodsinfo TXT \"goodsinfo.txt\"\n");
    QString log;
    ASSERT_TRUE(
        run(windres, {"--preprocessor=" + cpp, "-i", "pkg.rc", "-o", "pkg.o"}, dir.path(), log))
        << log.toStdString();
    // Links a DLL with entry point 0, which has resources but no code to start.
    ASSERT_TRUE(run(ld, {"--dll", "-e", "0", "-o", "pic.dat", "pkg.o"}, dir.path(), log))
        << log.toStdString();

    const auto module = ResourceModule::open(dir.filePath("pic.dat"));
    ASSERT_TRUE(module);
    QFile f(dir.filePath("pic.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    quint16 magic = 0;
    tavix::pe::ReadU16(bytes, u32(bytes, 0x3c) + 24, magic);
    // Confirms that the linker made the intended format. In PE32+ the data directories start at
    // 112 instead of 96, so the two toolchains lead the reader to different offsets.
    EXPECT_EQ(magic, tc.magic);

    // If the compiler kept small letters, the lookups below would match without any folding of
    // case and prove nothing.
    bool capitalised = false;
    for (const auto& e : module->entries())
        capitalised |= e.name == u"GOODSINFO";
    EXPECT_TRUE(capitalised) << "the compiler is expected to write names in capitals";

    expectSamePixels(module->bitmap("hs1").value(), thumb);
    expectSamePixels(module->bitmap("HS1_1").value(), layer);
    EXPECT_TRUE(module->hasCursorGroup("CR0"));
    EXPECT_TRUE(module->hasCursorGroup("cr0"));
    EXPECT_EQ(module->customResource("TXT", "goodsinfo").value(), kGoodsInfo);
    EXPECT_FALSE(module->hasBitmap("HS2"));
}

INSTANTIATE_TEST_SUITE_P(Pe, ResourceCompilerModule,
                         testing::Values(Toolchain{"x86_64-w64-mingw32", tavix::pe::kPe32PlusMagic},
                                         Toolchain{"i686-w64-mingw32", tavix::pe::kPe32Magic}),
                         [](const auto& info) {
                             // The test is named by its format because the prefixes contain
                             // hyphens, which test names do not allow.
                             return info.param.magic == tavix::pe::kPe32PlusMagic
                                        ? std::string("Pe32Plus")
                                        : std::string("Pe32");
                         });

} // namespace
