// tavix-pack's catalog commands run as a catalog maker runs them: build from PNG, JPEG and BMP,
// the thumbnail made from a layer picture, check's findings, extract and build again.

#include "catalog/PeFormat.h"
#include "catalog/ResourceModule.h"
#include "catalog/ResourceWriter.h"
#include "imaging/Bmp.h"
#include "imaging/Jpeg.h"
#include "support/TestPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using tavix::ResourceModule;

// The exit code stays at -1 when the tool did not start, crashed or ran too long. The tests expect
// 0 or 1, so such a run fails them.
struct PackRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool as a separate process and waits for it, so a test sees the exit code, both output
// streams and the files just as a user would.
PackRun Pack(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(TAVIX_PACK), args);
    PackRun run;
    // The wait fails both for a tool that cannot be started and for one still running after 60
    // seconds. Output is left unread in these cases.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Creates missing parent folders and replaces a file that is already there, which the tests use to
// alter a finished catalog. A failed assertion leaves this function but not its caller, so the
// test goes on with the failure recorded.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so comparing two results proves something only
// where at least one file is known to have content.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage Solid(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A layer picture: white, with a red block where the item is.
QImage Layer(int w, int h, QRect item) {
    QImage image = Solid(w, h, qRgb(255, 255, 255));
    // The temporary painter is destroyed at the end of the statement, so drawing has ended before
    // the image is returned.
    QPainter(&image).fillRect(item, QColor(200, 0, 0));
    return image;
}

// Saving does not create folders, so the target folder must exist beforehand; the callers make it
// through WriteCatalog.
void SavePng(const QString& path, const QImage& image) {
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

// A layer picture with transparency: clear, with a half-transparent red block where the item is
// and, where given, opaque corners.
QImage ClearLayer(int w, int h, QRect item, int opaqueCorners = 0) {
    // Straight rather than premultiplied alpha, so the pixel values set here are the ones a PNG
    // stores.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 0));
    QPainter(&image).fillRect(item, QColor(200, 0, 0, 128));
    // Corners become opaque in this order. A count of 1 changes the top-left one and leaves the
    // bottom-left one clear.
    const QPoint corners[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (int i = 0; i < opaqueCorners; ++i)
        image.setPixel(corners[i], qRgba(0, 0, 90, 255));
    return image;
}

// A complete small catalog: two hair styles and a pair of glasses, each picture a different
// kind of file, with descriptions and the cursor.
void WriteCatalog(const QString& folder) {
    // The other tests start from this state and then remove or replace single files. It has to
    // pass check without a finding, since the fault table expects the unchanged catalog to give no
    // errors and no warnings.
    QDir().mkpath(folder);
    // JPEG does not keep colours exactly; the high quality keeps the flat colour within the few
    // steps the build test allows.
    Write(folder + "/HS1.jpg", tavix::BitmapToJpeg(Solid(18, 22, qRgb(10, 20, 30)), 95));
    Write(folder + "/HS1_1.bmp", tavix::EncodeBmp24(Layer(40, 30, {10, 5, 20, 20})));
    SavePng(folder + "/HS2.png", Solid(18, 22, qRgb(0, 90, 0)));
    SavePng(folder + "/HS2_1.png", Layer(40, 30, {5, 5, 10, 10}));
    Write(folder + "/GL1.bmp", tavix::EncodeBmp24(Solid(18, 22, qRgb(0, 0, 90))));
    Write(folder + "/GL1_1.bmp", tavix::EncodeBmp24(Layer(30, 12, {2, 2, 26, 8})));
    Write(folder + "/CR0.cur", tavix::test::MonochromeCursorFile(5, 7));
    // The text mixes characters beyond ASCII with plain ones and ends its lines with CR LF, so the
    // comparison after extracting covers both encoding and line ends.
    Write(folder + "/goodsinfo.txt",
          QString::fromUtf8("HS1=短发|第二行\r\nHS2=Long\r\nGL1=Glasses\r\n").toUtf8());
}

// A new temporary folder is made for each test and removed with the fixture, so packages and
// catalogs from one test cannot reach another.
class CatalogCommands : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test works with paths in a
    // folder that was never made.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

TEST_F(CatalogCommands, PngJpegAndBmpBuildIntoTheBitmapsTheProgramReads) {
    const QString folder = path("catalog");
    WriteCatalog(folder);
    // A PNG whose left half is transparent and right half half-transparent black.
    QImage transparent(4, 2, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    // Column 2 is black at alpha 128 and column 3 is opaque blue; columns 0 and 1 stay clear. The
    // expected colours below follow these columns.
    for (int y = 0; y < 2; ++y) {
        transparent.setPixel(2, y, qRgba(0, 0, 0, 128));
        transparent.setPixel(3, y, qRgba(0, 0, 255, 255));
    }
    SavePng(folder + "/logo.png", transparent);

    const PackRun built = Pack({"build", path("pic.dat"), folder});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    const auto module = ResourceModule::open(path("pic.dat"));
    ASSERT_TRUE(module);

    // Every picture kind becomes a 24-bit bottom-up DIB (a BMP's stays as it was).
    for (const char* name : {"HS1", "HS1_1", "HS2", "HS2_1", "GL1", "GL1_1", "logo"}) {
        // A missing bitmap becomes an empty array, so the size check below fails with the bitmap's
        // name. That check must come before the header fields are read.
        const QByteArray dib = module->bitmapData(name).value_or(QByteArray());
        ASSERT_GE(dib.size(), 40) << name;
        quint16 bits = 0;
        quint32 height = 0;
        // In the 40-byte bitmap header the bit count is at offset 14 and the height at offset 8.
        // The height is signed: a negative one would mean rows stored top first.
        tavix::pe::ReadU16(dib, 14, bits);
        tavix::pe::ReadU32(dib, 8, height);
        EXPECT_EQ(bits, 24) << name;
        EXPECT_GT(qint32(height), 0) << name << " is not bottom-up";
    }
    const QImage logo = module->bitmap("logo").value();
    // Setting the alpha bits on the value read leaves just the colour to be compared.
    EXPECT_EQ(logo.pixel(0, 0) | 0xff000000u, qRgb(255, 255, 255)) << "transparent becomes white";
    EXPECT_EQ(logo.pixel(1, 1) | 0xff000000u, qRgb(255, 255, 255));
    // Black at alpha 128 over white leaves 255 * 127 / 255 = 127.
    EXPECT_NEAR(qRed(logo.pixel(2, 0)), 127, 1) << "half-transparent black is grey on white";
    EXPECT_EQ(logo.pixel(3, 1) | 0xff000000u, qRgb(0, 0, 255));
    EXPECT_EQ(module->bitmap("HS2").value().pixel(5, 5) | 0xff000000u, qRgb(0, 90, 0));
    const QImage jpeg = module->bitmap("HS1").value();
    EXPECT_EQ(jpeg.size(), QSize(18, 22));
    // This picture came from a JPEG, so a pixel in the middle is compared with a tolerance of 4.
    EXPECT_NEAR(qRed(jpeg.pixel(9, 11)), 10, 4);
    EXPECT_NEAR(qBlue(jpeg.pixel(9, 11)), 30, 4);
    // BMP input loses nothing, so the whole picture can be compared for equality.
    EXPECT_EQ(module->bitmap("GL1_1").value(), Layer(30, 12, {2, 2, 26, 8}));
}

TEST_F(CatalogCommands, ALayerPictureAloneMakesItsThumbnail) {
    const QString folder = path("catalog");
    WriteCatalog(folder);
    // 100 x 50 of white with an item of 40 x 20 in it: the item alone is fitted into 216 x 264
    // less the margin (200 wide, so 100 high), centred.
    QFile::remove(folder + "/GL1.bmp");
    SavePng(folder + "/GL1_1.png", Layer(100, 50, {30, 10, 40, 20}));
    // The old BMP has to go, as the PNG beside it would give a second resource named GL1_1, which
    // build refuses.
    QFile::remove(folder + "/GL1_1.bmp");
    const PackRun built = Pack({"build", path("pic.dat"), folder});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    const auto module = ResourceModule::open(path("pic.dat"));
    ASSERT_TRUE(module);
    // Asking in lower case also shows that the lookup ignores case, since the files are named GL1.
    const QImage thumbnail = module->bitmap("gl1").value();
    // The item grows five times, from 40 x 20 to 200 x 100. Centred, it starts at x = (216 - 200)
    // / 2 = 8 and y = (264 - 100) / 2 = 82 and ends before x = 208 and y = 182. The points below
    // lie a few pixels inside or outside these edges, clear of any smoothing there.
    ASSERT_EQ(thumbnail.size(), QSize(216, 264));
    const auto colour = [&](int x, int y) { return thumbnail.pixel(x, y) | 0xff000000u; };
    EXPECT_EQ(colour(108, 132), qRgb(200, 0, 0)) << "the item in the middle";
    EXPECT_EQ(colour(12, 132), qRgb(200, 0, 0)) << "fitted to the width less the margin";
    EXPECT_EQ(colour(5, 132), qRgb(255, 255, 255));
    EXPECT_EQ(colour(108, 78), qRgb(255, 255, 255)) << "above the 100-high item";
    EXPECT_EQ(colour(108, 86), qRgb(200, 0, 0));
    EXPECT_EQ(colour(0, 263), qRgb(255, 255, 255));
    // Given both, both are used as they are.
    EXPECT_EQ(module->bitmap("HS2").value().size(), QSize(18, 22));
}

// One row of the fault table: `fault` edits a fresh, complete catalog in the folder it is given,
// and the other fields say what check must then answer.
struct CheckCase {
    const char* what;
    std::function<void(const QString&)> fault;
    int exitCode;
    const char* line; // the finding check prints
};

TEST_F(CatalogCommands, CheckFindsEachKindOfFault) {
    // Findings that are warnings leave the exit code at 0, while a single error makes it 1. The
    // expected text names the file, item or line concerned, so a changed message must be changed
    // here as well.
    const CheckCase cases[] = {
        {"a clean catalog", [](const QString&) {}, 0, "0 errors, 0 warnings"},
        {"thumbnail without layer picture",
         [](const QString& f) { QFile::remove(f + "/GL1_1.bmp"); }, 0,
         "warning: GL1: no layer picture GL1_1: the thumbnail is put on the photo instead"},
        {"layer picture without thumbnail", [](const QString& f) { QFile::remove(f + "/GL1.bmp"); },
         0, "warning: GL1: no thumbnail: build makes it from GL1_1"},
        {"a gap in the numbering",
         [](const QString& f) {
             // Thumbnail and layer move together and the descriptions are rewritten to match, so
             // the gap is the fault and no missing partner or description is added to it.
             QFile::rename(f + "/HS2.png", f + "/HS3.png");
             QFile::rename(f + "/HS2_1.png", f + "/HS3_1.png");
             Write(f + "/goodsinfo.txt", "HS1=a\r\nHS3=c\r\nGL1=g\r\n");
         },
         1, "error: HS2: missing: HS is numbered up to 3, and paging stops at a gap"},
        {"an item without a description",
         [](const QString& f) { Write(f + "/goodsinfo.txt", "HS1=a\r\nHS2=b\r\n"); }, 0,
         "warning: GL1: no description in goodsinfo.txt"},
        {"a description without an item",
         [](const QString& f) { Write(f + "/goodsinfo.txt", "HS1=a\r\nHS2=b\r\nGL1=g\nhs2=x\n"); },
         0, "warning: goodsinfo.txt line 4: hs2 is no item of the catalog"},
        {"a description without a GBK form",
         [](const QString& f) {
             Write(f + "/goodsinfo.txt",
                   QString::fromUtf8("HS1=a\nHS2=\U0001F600\nGL1=g\n").toUtf8());
         },
         1, "error: goodsinfo.txt line 2: character U+1f600 has no GBK form"},
        {"a layer picture whose corner is not white (a warning: that colour is keyed out)",
         [](const QString& f) {
             // A solid picture has the same colour in its bottom-left pixel as elsewhere, and that
             // pixel decides which colour is keyed out.
             Write(f + "/GL1_1.bmp", tavix::EncodeBmp24(Solid(30, 12, qRgb(0, 0, 90))));
         },
         0,
         "warning: GL1_1.bmp: the bottom-left pixel is (0, 0, 90), not white: the program keys out "
         "that colour instead of the white around the item"},
        {"a picture over the size limit",
         [](const QString& f) {
             // 20000 x 10000 pixels claimed in the header of a small file.
             QByteArray bmp = tavix::EncodeBmp24(Solid(2, 2, qRgb(0, 0, 0)));
             // Width and height are at bytes 18 to 25 of a BMP file, low byte first: 20 4e is
             // 0x4e20 = 20000 and 10 27 is 0x2710 = 10000. The length 8 is given because the text
             // holds zero bytes.
             bmp.replace(18, 8, QByteArray("\x20\x4e\0\0\x10\x27\0\0", 8));
             Write(f + "/HS2.bmp", bmp);
             // Without this the PNG would also claim the name HS2, and the finding might concern
             // the clash instead of the size.
             QFile::remove(f + "/HS2.png");
         },
         1, "error: HS2.bmp: "},
        {"a damaged picture", [](const QString& f) { Write(f + "/HS2.png", "\x89PNG\r\n"); }, 1,
         "error: HS2.png: not a PNG picture"},
        {"a fit line naming no item",
         [](const QString& f) { Write(f + "/fit.txt", "HS1 1 2 30 20\nNL4 1 1 2 2\n"); }, 1,
         "error: fit.txt line 2: NL4 names no item with a layer picture NL4_1"},
        {"a fit point outside its picture",
         [](const QString& f) { Write(f + "/fit.txt", "HS1 1 2 40 20\n"); }, 1,
         "error: fit.txt line 1: (40, 20) lies outside HS1_1, which is 40 x 30 pixels"},
        {"a fit line that is not one",
         [](const QString& f) { Write(f + "/fit.txt", "\nHS1 1 2 x 20\n"); }, 1,
         "error: fit.txt line 2: 'x' is not a pixel position"},
        {"a fit line naming its item in lower case (the program finds it)",
         [](const QString& f) { Write(f + "/fit.txt", "hs1 1 2 30 20\n"); }, 0,
         "0 errors, 0 warnings"},
        {"an item anchored twice in different case",
         [](const QString& f) { Write(f + "/fit.txt", "hs1 1 2 30 20\nHS1 1 2 30 21\n"); }, 1,
         "error: fit.txt line 2: HS1 is given twice"},
        {"fit points under a pixel apart",
         [](const QString& f) { Write(f + "/fit.txt", "GL1 3 4 3.5 4.5\n"); }, 1,
         "error: fit.txt line 1: the two points of GL1 are less than a pixel apart"},
        {"a pair of glasses anchored right to left",
         [](const QString& f) { Write(f + "/fit.txt", "GL1 20 6 8 6\n"); }, 1,
         "error: fit.txt line 1: GL1 gives its points right to left (x 20, then 8)"},
        {"a hair style anchored straight down (turned by 90 degrees)",
         [](const QString& f) { Write(f + "/fit.txt", "hs1 10 2 10 20\n"); }, 1,
         "error: fit.txt line 1: hs1 gives its points right to left"},
        {"a layer picture with transparency and clear corners (no finding)",
         [](const QString& f) {
             // The clear corners are what make this case free of findings; the next case differs
             // from it by a single opaque corner.
             SavePng(f + "/GL1_1.png", ClearLayer(30, 12, {2, 2, 26, 8}));
             QFile::remove(f + "/GL1_1.bmp");
         },
         0, "0 errors, 0 warnings"},
        {"a layer picture with transparency and an opaque corner",
         [](const QString& f) {
             SavePng(f + "/GL1_1.png", ClearLayer(30, 12, {2, 2, 26, 8}, 1));
             QFile::remove(f + "/GL1_1.bmp");
         },
         0,
         "warning: GL1_1.png: the picture has transparency, but 1 of its 4 corners is not "
         "transparent"},
        {"no cursor", [](const QString& f) { QFile::remove(f + "/CR0.cur"); }, 0,
         "warning: CR0.cur: missing: build puts in the standard marker cursor"},
    };
    int n = 0;
    for (const CheckCase& c : cases) {
        // Each case has its own folder, case1, case2 and so on, so the edits of one row do not add
        // up with those of another.
        const QString folder = path(QStringLiteral("case%1").arg(++n));
        WriteCatalog(folder);
        c.fault(folder);
        const PackRun run = Pack({"check", folder});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.out.toStdString();
        // A part of the output is enough, because one fault may bring further findings with it.
        // The cases without findings are pinned by the summary line with its two zeros.
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.line)))
            << c.what << ": expected\n  " << c.line << "\nin\n"
            << run.out.toStdString();
    }
}

// Check also accepts a built package in place of a folder. The message then names the description
// resource, goodsinfo, without the .txt of the folder form.
TEST_F(CatalogCommands, CheckReadsABuiltPackage) {
    const QString folder = path("catalog");
    WriteCatalog(folder);
    Write(folder + "/goodsinfo.txt", "HS1=a\r\nHS2=b\r\n");
    ASSERT_EQ(Pack({"build", path("pic.dat"), folder}).exitCode, 0);
    const PackRun run = Pack({"check", path("pic.dat")});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    // The whole output is compared here, so another finding or a wrong count would show, as would
    // the plural in "1 warning".
    EXPECT_EQ(run.out, "warning: GL1: no description in goodsinfo\n0 errors, 1 warning\n");
    // A path that does not exist must be reported as an error on the same stream as the findings.
    const PackRun missing = Pack({"check", path("none.dat")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.startsWith("error: " + path("none.dat") + ": cannot read"))
        << missing.out.toStdString();
}

// The raw bytes of every resource of a module, keyed by type, name and language.
std::map<QString, QByteArray> Resources(const ResourceModule& module) {
    std::map<QString, QByteArray> out;
    // Windows identifies these predefined types by number. The entries give their names, while
    // customResource is asked with the "#" form, so the names are translated back; other types
    // pass through unchanged.
    const std::map<QString, QString> numbered = {
        {"CURSOR", "#1"}, {"BITMAP", "#2"}, {"GROUP_CURSOR", "#12"}};
    for (const tavix::ResourceEntry& e : module.entries()) {
        const QString type = numbered.count(e.type) ? numbered.at(e.type) : e.type;
        // An unreadable resource still gets an entry under its key, so it is counted and not
        // silently dropped from the comparison.
        out[QStringLiteral("%1 %2 %3").arg(e.type, e.name).arg(e.language)] =
            module.customResource(type, e.name).value_or(QByteArray("(unreadable)"));
    }
    return out;
}

TEST_F(CatalogCommands, ExtractThenBuildGivesTheSameResources) {
    const QString folder = path("catalog");
    WriteCatalog(folder);
    QFile::remove(folder + "/GL1.bmp"); // a made thumbnail comes back as a picture of its own
    // The package built here is the starting point; the test goes from package to folder and back
    // to a package, then compares the two packages.
    ASSERT_EQ(Pack({"build", path("first.dat"), folder}).exitCode, 0);

    const PackRun extracted = Pack({"extract", path("first.dat"), path("received")});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err.toStdString();
    // The listing is sorted without regard to case, which puts goodsinfo.txt between the GL and HS
    // files. The pictures come back as BMP whatever kind of file they were built from, and GL1.bmp
    // is the thumbnail that build made.
    EXPECT_EQ(QDir(path("received")).entryList(QDir::Files),
              QStringList({"CR0.cur", "GL1.bmp", "GL1_1.bmp", "goodsinfo.txt", "HS1.bmp",
                           "HS1_1.bmp", "HS2.bmp", "HS2_1.bmp"}));
    EXPECT_EQ(Read(path("received/goodsinfo.txt")), Read(folder + "/goodsinfo.txt"));
    // The extracted folder must itself be a catalog without errors; warnings would not change this
    // exit code.
    EXPECT_EQ(Pack({"check", path("received")}).exitCode, 0);
    ASSERT_EQ(Pack({"build", path("second.dat"), path("received")}).exitCode, 0);

    const auto first = ResourceModule::open(path("first.dat"));
    const auto second = ResourceModule::open(path("second.dat"));
    // Both packages must have opened before they are dereferenced below.
    ASSERT_TRUE(first && second);
    const auto a = Resources(*first);
    const auto b = Resources(*second);
    EXPECT_EQ(a.size(), 9u); // 6 bitmaps, the cursor and its group, the descriptions
    // This loop shows that the second package has each resource of the first with the same bytes.
    // The equal counts at the end rule out additional ones.
    for (const auto& [key, bytes] : a) {
        ASSERT_TRUE(b.count(key)) << key.toStdString();
        EXPECT_EQ(b.at(key), bytes) << key.toStdString();
    }
    EXPECT_EQ(a.size(), b.size());
}

TEST_F(CatalogCommands, RefusalsNameTheFileAndLeaveNothingHalfWritten) {
    const QString folder = path("catalog");
    WriteCatalog(folder);
    ASSERT_EQ(Pack({"build", path("pic.dat"), folder}).exitCode, 0);
    // Kept so that the package can be compared byte for byte after the refused runs, two of which
    // name it as their output.
    const QByteArray good = Read(path("pic.dat"));
    QDir().mkpath(path("full"));
    Write(path("full/keep.txt"), "mine");
    Write(path("text.dat"), "not a package");

    const QString damaged = path("damaged");
    WriteCatalog(damaged);
    // The complete PNG signature is followed by no valid chunk, so recognising the file by its
    // first bytes is not enough to refuse it.
    Write(damaged + "/HS2_1.png", "\x89PNG\r\n\x1a\n nothing more");
    const QString twice = path("twice");
    WriteCatalog(twice);
    // The name of a resource comes from the file name without its extension, so HS2.bmp and
    // HS2.png collide.
    Write(twice + "/HS2.bmp", tavix::EncodeBmp24(Solid(2, 2, 0)));

    // The two builds write to a package that already exists, and the extractions cover a full
    // target, a bad source and a missing parent folder. In each the message must name what was
    // refused.
    const struct {
        const char* what;
        QStringList args;
        QString message;
    } cases[] = {
        {"a damaged PNG", {"build", path("pic.dat"), damaged}, damaged + "/HS2_1.png: not a PNG"},
        {"two pictures of one name", {"build", path("pic.dat"), twice}, "two resources named HS2"},
        {"extract into a folder that holds files",
         {"extract", path("pic.dat"), path("full")},
         path("full") + ": already exists"},
        {"extract from what is no package",
         {"extract", path("text.dat"), path("out")},
         path("text.dat") + ": not a resource module"},
        {"extract into a missing folder's child",
         {"extract", path("pic.dat"), path("no/such/out")},
         path("no/such") + ": no such folder"},
    };
    for (const auto& c : cases) {
        // Build and extract report refusals on the error stream, whereas the findings of check are
        // read from standard output.
        const PackRun run = Pack(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.what;
        EXPECT_TRUE(run.err.contains(c.message))
            << c.what << ": " << run.err.toStdString() << " lacks " << c.message.toStdString();
    }
    // The old package is whole, the full folder untouched, and no temporary is left.
    EXPECT_EQ(Read(path("pic.dat")), good);
    EXPECT_EQ(QDir(path("full")).entryList(QDir::Files), QStringList{"keep.txt"});
    // The source is refused before the target folder is created.
    EXPECT_FALSE(QFileInfo::exists(path("out")));
    // Hidden entries are included, so a leftover temporary file would appear whatever its name.
    // The list holds just what the test made itself, and no "out" folder or second package.
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"catalog", "damaged", "full", "pic.dat", "text.dat", "twice"}));
}

} // namespace

// A PNG of one flat row whose header claims `width` x `height` pixels.
QByteArray PngClaiming(quint32 width, quint32 height) {
    // A real 1 x 1 PNG is written first and its header then patched, so the file stays small
    // however large the claimed picture is.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Solid(1, 1, qRgb(0, 0, 0)).save(&buffer, "PNG");
    const auto put32 = [&png](int at, quint32 v) {
        // PNG stores numbers with the high byte first: for i = 0 the shift is 24, for i = 3 it is
        // 0.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(v >> (24 - 8 * i));
    };
    put32(16, width); // IHDR data starts at 16: width, height
    put32(20, height);
    // This is the CRC-32 that PNG uses, worked out bit by bit: it starts with all bits set and is
    // inverted at the end. The 17 bytes covered are the 4 of the chunk type and the 13 of the
    // header data.
    quint32 crc = 0xffffffffu; // over the chunk type and data, bytes 12 .. 28
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        // The subtraction gives a mask of all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The checksum directly follows the header data. Left unpatched it would no longer match, and
    // a reader could reject the file as damaged before its size mattered.
    put32(29, ~crc);
    return png;
}

// The packed DIB's header fields that say how the picture is stored.
struct DibForm {
    quint32 headerSize = 0;
    quint16 bits = 0;
    // Stays 0 for a header too short to hold the field.
    quint32 alphaMask = 0;
};

DibForm FormOf(const QByteArray& dib) {
    DibForm form;
    tavix::pe::ReadU32(dib, 0, form.headerSize);
    tavix::pe::ReadU16(dib, 14, form.bits);
    // The alpha mask takes bytes 52 to 55, so a header of at least 56 bytes is needed; in a
    // 40-byte one that position already belongs to the pixels.
    if (form.headerSize >= 56)
        tavix::pe::ReadU32(dib, 52, form.alphaMask);
    return form;
}

TEST_F(CatalogCommands, TransparentItemsKeepTheirAlphaThroughBuildAndExtract) {
    const QString folder = path("catalog");
    WriteCatalog(folder);
    // Straight colours at the alphas that matter: none, barely, half, nearly and fully opaque.
    // The item: a half-transparent block, with the samples in its top row.
    QImage layer = ClearLayer(40, 30, {});
    // The empty rectangle above left the layer wholly clear, so this block is blended onto nothing
    // and keeps its own alpha of 128.
    QPainter(&layer).fillRect(QRect(10, 5, 20, 20), QColor(10, 250, 128, 128));
    const QRgb samples[] = {qRgba(200, 100, 50, 0), qRgba(200, 100, 50, 3), qRgba(90, 60, 30, 254),
                            qRgba(1, 2, 3, 255)};
    // The samples go to x = 11 to 14 in row 5. Setting a pixel replaces it without blending, so
    // the first sample cuts a fully transparent hole into the block.
    for (int i = 0; i < 4; ++i)
        layer.setPixel(11 + i, 5, samples[i]);
    QFile::remove(folder + "/HS2.png"); // the thumbnail is made from the layer
    SavePng(folder + "/HS2_1.png", layer);
    // A PNG with an alpha channel that is opaque everywhere is keyed, as before.
    QImage opaque(30, 12, QImage::Format_ARGB32);
    opaque.fill(qRgba(255, 255, 255, 255));
    opaque.setPixel(4, 4, qRgba(0, 0, 90, 255));
    QFile::remove(folder + "/GL1_1.bmp");
    SavePng(folder + "/GL1_1.png", opaque);

    const PackRun built = Pack({"build", path("first.dat"), folder});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    // The exact output shows that just the one layer was treated as transparent; the opaque PNG
    // with an alpha channel is not mentioned.
    EXPECT_EQ(built.out, "HS2_1: transparency kept\n");
    const auto module = ResourceModule::open(path("first.dat"));
    ASSERT_TRUE(module);
    const QByteArray dib = module->bitmapData("HS2_1").value_or(QByteArray());
    // 124 bytes is the size of the version 5 bitmap header, which has room for the channel masks.
    // The mask checked below places alpha in the top byte of each pixel.
    EXPECT_EQ(FormOf(dib).headerSize, 124u);
    EXPECT_EQ(FormOf(dib).bits, 32);
    EXPECT_EQ(FormOf(dib).alphaMask, 0xff000000u);
    // An opaque layer from a PNG, a layer from a BMP and the thumbnail made from the transparent
    // layer all take the plain 24-bit form.
    for (const char* keyed : {"GL1_1", "HS1_1", "HS2"}) {
        SCOPED_TRACE(keyed);
        const DibForm form = FormOf(module->bitmapData(keyed).value_or(QByteArray()));
        EXPECT_EQ(form.headerSize, 40u);
        EXPECT_EQ(form.bits, 24);
    }

    // The made thumbnail is the item drawn over white: half-transparent (10, 250, 128) is a
    // blend with white, fully transparent is white.
    const QImage thumbnail = module->bitmap("HS2").value();
    ASSERT_EQ(thumbnail.size(), QSize(216, 264));
    // Two steps in each channel allow for rounding in the blending and scaling.
    const auto near = [](QRgb got, QRgb want) {
        return std::abs(qRed(got) - qRed(want)) <= 2 && std::abs(qGreen(got) - qGreen(want)) <= 2 &&
               std::abs(qBlue(got) - qBlue(want)) <= 2;
    };
    // At alpha 128 red becomes (10 * 128 + 255 * 127) / 255 = 132, and green and blue come to
    // about 252 and 191 in the same way. The 20 x 20 item fills 200 x 200 pixels, so the middle
    // lies well inside it.
    EXPECT_TRUE(near(thumbnail.pixel(108, 132), qRgb(132, 252, 191)))
        << std::hex << thumbnail.pixel(108, 132);
    EXPECT_EQ(thumbnail.pixel(0, 0) | 0xff000000u, qRgb(255, 255, 255));

    // Extract gives the PNG back: alpha equal, colours equal within premultiplication's rounding.
    const PackRun extracted = Pack({"extract", path("first.dat"), path("received")});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err.toStdString();
    // The stored form decides the kind of file: a bitmap with alpha comes out as PNG, a keyed one
    // as BMP even though GL1_1 went in as PNG.
    EXPECT_TRUE(QFile::exists(path("received/HS2_1.png")));
    EXPECT_FALSE(QFile::exists(path("received/HS2_1.bmp")));
    EXPECT_TRUE(QFile::exists(path("received/GL1_1.bmp")));
    // Converted to straight alpha so that its pixels can be compared with those of the layer as
    // drawn.
    const QImage back = QImage(path("received/HS2_1.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), layer.size());
    for (int y = 0; y < layer.height(); ++y) {
        for (int x = 0; x < layer.width(); ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            const QRgb want = layer.pixel(x, y);
            const QRgb got = back.pixel(x, y);
            ASSERT_EQ(qAlpha(got), qAlpha(want));
            // A fully transparent pixel has no colour that survives premultiplication, so its
            // alpha alone is compared.
            if (qAlpha(want) == 0)
                continue;
            // A straight colour is known to half a step of the premultiplied one.
            const int tolerance = 128 / qAlpha(want) + 1;
            // The integer division gives a tolerance of 43 at alpha 3, 2 at alpha 128 and 1 at 254
            // and 255. For example, red 200 at alpha 3 is stored as 2 and comes back as 170, which
            // is 30 away.
            EXPECT_NEAR(qRed(got), qRed(want), tolerance);
            EXPECT_NEAR(qGreen(got), qGreen(want), tolerance);
            EXPECT_NEAR(qBlue(got), qBlue(want), tolerance);
        }
    }
    // Built again, the extracted folder gives the same bitmaps.
    ASSERT_EQ(Pack({"build", path("second.dat"), path("received")}).exitCode, 0);
    const auto second = ResourceModule::open(path("second.dat"));
    ASSERT_TRUE(second);
    for (const char* name : {"HS2_1", "HS2", "GL1_1"})
        EXPECT_EQ(second->bitmapData(name), module->bitmapData(name)) << name;
}

TEST_F(CatalogCommands, TheReaderLimitIsOurPixelLimit) {
    // 6000 x 6000 = 36 megapixels: over Qt's own default of 128 MB at 4 bytes a pixel, well
    // under our limit. One flat colour compresses to a small file.
    const QString folder = path("large");
    QDir().mkpath(folder);
    // One byte a pixel keeps the test's own image at 36 MB, while reading it at 4 bytes a pixel
    // takes 144,000,000 bytes.
    QImage flat(6000, 6000, QImage::Format_Grayscale8);
    flat.fill(0);
    // For PNG the quality stands for the compression, and 0 asks for the smallest file.
    ASSERT_TRUE(flat.save(folder + "/logo.png", "PNG", 0));
    const PackRun built = Pack({"build", path("large.dat"), folder});
    ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
    // One pixel over our limit is refused, with our message, before Qt allocates anything.
    Write(folder + "/logo.png", PngClaiming(10000, 10001));
    // The claimed size is 100,010,000 pixels against a limit of 100,000,000. The file replaced the
    // logo of the first build, whose package was written to another path and is still there for
    // the check at the end.
    const PackRun refused = Pack({"build", path("over.dat"), folder});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("logo.png: 10000 x 10001 pixels is over the limit of "
                                     "100000000 pixels"))
        << refused.err.toStdString();
    quint32 width = 0;
    const QByteArray dib =
        ResourceModule::open(path("large.dat"))->bitmapData("logo").value_or(QByteArray());
    // The width is at offset 4 of the bitmap header. It shows that the large picture was stored at
    // full width and not merely accepted.
    ASSERT_TRUE(tavix::pe::ReadU32(dib, 4, width));
    EXPECT_EQ(width, 6000u);
}
