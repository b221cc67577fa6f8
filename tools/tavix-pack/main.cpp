// tavix-pack: builds the catalog package (a resource-only Windows module) from a folder, checks a
// catalog, writes a package back out as a folder, and lists the resources of any resource module.

#include "CatalogCheck.h"
#include "CatalogExtract.h"
#include "CatalogPictures.h"
#include "PackCommon.h"
#include "catalog/FitInfo.h"
#include "catalog/GoodsInfo.h"
#include "catalog/PeFormat.h"
#include "catalog/ResourceModule.h"
#include "catalog/ResourceWriter.h"
#include "imaging/Alpha.h"
#include "imaging/Bmp.h"
#include "imaging/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

// Runs one of four commands picked by the first argument: build packs a folder, while check,
// extract and list work on something already made. The build path collects each usable file into
// one ResourceWriter in memory, adds missing thumbnails and, if needed, the marker cursor, and
// touches the output path only at the very end. Problems travel as exceptions: library errors are
// turned into Failure with the file's name in front, and main prints them and picks the exit code.
// Printed names go through Printable first in warnings, listings and failure messages.
constexpr int kExitFailure = 1;
// Kept apart from 1 so that a script can tell a wrong command line from work that failed.
constexpr int kExitUsage = 2;

// Goes to stdout with exit code 0 when asked for, and to stderr with exit code 2 after a command
// line that matches no command.
const char kUsage[] =
    "usage: tavix-pack build OUT.dat FOLDER\n"
    "       tavix-pack check FOLDER|FILE.dat\n"
    "       tavix-pack extract FILE.dat FOLDER\n"
    "       tavix-pack list FILE\n"
    "\n"
    "build    packs every NAME.bmp, NAME.png, NAME.jpg or NAME.jpeg of FOLDER as the bitmap\n"
    "         resource NAME (PNG and JPEG as 24-bit bitmaps; a picture with transparency as a\n"
    "         32-bit bitmap with alpha, named on the output), makes the thumbnail ItemId from\n"
    "         ItemId_1 (drawn over white) where it is missing, packs every NAME.cur as\n"
    "         the cursor group NAME and goodsinfo.txt (UTF-8) as the \"TXT\" resource\n"
    "         \"goodsinfo\" in GBK, and fit.txt (lines ItemId x1 y1 x2 y2) as the \"TXT\"\n"
    "         resource \"fitinfo\"\n"
    "check    reports what a catalog folder or a package would get wrong in the program, one\n"
    "         line each; exits 1 when there is an error, 0 with warnings only\n"
    "extract  writes a package back out as a new folder that build takes (bitmaps with\n"
    "         transparency as PNG)\n"
    "list     prints every resource of a module: type, name, language, size\n";

using tavix::pack::fail;
using tavix::pack::Failure;
using tavix::pack::readFile;
using tavix::pack::utf8ToGbk;

// Reports without stopping the command. The message is escaped before the line's own newline is
// added; the other way round that newline would be escaped too.
void warn(const QString& message) {
    const QString line =
        QStringLiteral("tavix-pack: warning: %1\n").arg(tavix::pack::Printable(message));
    std::fputs(line.toUtf8().constData(), stderr);
}

// Writes the package to `outPath` through a temporary file renamed into place: a failure leaves
// the old package whole. The size is checked before anything is written.
void writePackage(const tavix::ResourceWriter& writer, const QString& outPath) {
    // Called only for the exception it throws when the module cannot be laid out. It runs before
    // QSaveFile exists, which is what makes "nothing was written" true.
    try {
        (void)writer.moduleSize();
    } catch (const tavix::Error& e) {
        // Both values go into one arg call, so a "%2" inside the path is not taken for a
        // placeholder.
        fail(QStringLiteral("%1: %2; nothing was written")
                 .arg(outPath, QString::fromStdString(e.what())));
    }
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("%1: cannot write: %2").arg(outPath, out.errorString()));
    try {
        writer.writeModule(out);
    } catch (const tavix::Error& e) {
        // fail throws, so `out` is destroyed without a commit and QSaveFile drops its temporary
        // file.
        fail(QStringLiteral("%1: %2").arg(outPath, QString::fromStdString(e.what())));
    }
    // The rename happens here. QSaveFile also remembers earlier write errors, so a full disk met
    // while writing is reported at this point at the latest.
    if (!out.commit())
        fail(QStringLiteral("%1: cannot write: %2").arg(outPath, out.errorString()));
}

// The anchor lines as the program reads them; a line it would skip is refused here.
QByteArray checkedFitInfo(const QByteArray& text, const QString& path) {
    // The parse serves only as a test: the bytes are packed exactly as they were read, with no GBK
    // conversion. The first bad line stops the build, reported as file:line: reason.
    const tavix::FitInfo info = tavix::ParseFitInfo(text);
    if (!info.bad.isEmpty())
        fail(QStringLiteral("%1:%2: %3")
                 .arg(path)
                 .arg(info.bad.first().number)
                 .arg(info.bad.first().reason));
    return text;
}

// Every refusal comes before writePackage, so a folder that fails leaves an existing package at
// `outPath` as it was.
int build(const QString& outPath, const QString& folderPath) {
    const QFileInfo folderInfo(folderPath);
    if (!folderInfo.isDir())
        fail(QStringLiteral("%1: no such folder").arg(folderPath));
    const QDir folder(folderPath);
    if (!folder.isReadable())
        fail(QStringLiteral("%1: cannot read the folder").arg(folderPath));

    tavix::ResourceWriter writer;
    QMap<QString, QString> pictures; // resource name (upper case) -> file
    // Pictures and cursors are separate kinds of resource, so logo.bmp and logo.cur may stand side
    // by side. A.png and a.bmp may not: both would become the bitmap "A".
    tavix::pack::ResourceNames pictureNames;
    tavix::pack::ResourceNames cursorNames;
    QStringList transparent; // resource names of the bitmaps that keep their alpha
    int packed = 0;
    const QString canonicalFolder = folderInfo.canonicalFilePath();
    // System: a link to a device or a pipe is listed too, and refused below by its name.
    const QFileInfoList files =
        folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : files) {
        const QString fileName = info.fileName();
        const QString path = info.filePath();
        const QString suffix = info.suffix().toLower();
        // Only the last suffix and its dot are cut: "a.b.png" gives "a.b". A file called just
        // ".bmp" gives an empty name and is passed over.
        const QString name = fileName.left(fileName.size() - info.suffix().size() - 1);
        const bool picture = tavix::pack::IsPictureSuffix(suffix) && !name.isEmpty();
        const bool cursor = suffix == u"cur" && !name.isEmpty();
        const bool text = fileName.compare(u"goodsinfo.txt", Qt::CaseInsensitive) == 0 ||
                          fileName.compare(u"fit.txt", Qt::CaseInsensitive) == 0;
        // Unrelated files are skipped before the checks below, so a stray note or link in the
        // folder does not stop the build.
        if (!picture && !cursor && !text)
            continue;
        // Must come before anything opens the file, since opening a pipe could wait forever.
        if (const QString problem = tavix::pack::OutsideFileProblem(info, canonicalFolder);
            !problem.isEmpty())
            fail(QStringLiteral("%1: %2").arg(path, problem));
        // The two text files need no name check, because their resource names are fixed below.
        if (picture || cursor) {
            if (const QString problem = tavix::pack::ResourceNameProblem(name); !problem.isEmpty())
                fail(QStringLiteral("%1: %2").arg(path, problem));
            tavix::pack::ResourceNames& names = picture ? pictureNames : cursorNames;
            if (const QString other = names.clash(name); !other.isEmpty())
                fail(QStringLiteral("%1: two resources named %2 and %3: the program takes them "
                                    "for one (names are compared without case)")
                         .arg(path, other, name));
            names.insert(name);
        }
        // The try block sits inside the loop so that a library error can be given this file's
        // path. A Failure from readFile or utf8ToGbk already names the file and passes straight
        // through.
        try {
            if (picture) {
                // Items keep their alpha; the logo and the like are shown as they are.
                const bool item = tavix::pack::ParseItemName(name).has_value();
                // The lambda copies `path` and `item`, so it does not depend on variables of this
                // loop pass.
                if (tavix::pack::AddPicture(writer, name, path, [path, item] {
                        return tavix::pack::CatalogPictureDib(path, item);
                    }))
                    transparent << name;
                // Upper case makes later lookups independent of how the file name was written. The
                // clash check above guarantees that no entry replaces another.
                pictures.insert(name.toUpper(), path);
            } else if (cursor) {
                writer.addCursorFile(name, readFile(path));
            } else if (fileName.compare(u"goodsinfo.txt", Qt::CaseInsensitive) == 0) {
                // The resource name is spelled out rather than taken from the file, so
                // GOODSINFO.TXT is still packed as "goodsinfo".
                writer.add(tavix::ResourceId::fromText(QStringLiteral("TXT")),
                           tavix::ResourceId::fromText(QStringLiteral("goodsinfo")), 0,
                           utf8ToGbk(readFile(path), path));
            } else if (fileName.compare(u"fit.txt", Qt::CaseInsensitive) == 0) {
                writer.add(tavix::ResourceId::fromText(QStringLiteral("TXT")),
                           tavix::ResourceId::fromText(QStringLiteral("fitinfo")), 0,
                           checkedFitInfo(readFile(path), path));
            } else {
                continue;
            }
        } catch (const tavix::Error& e) {
            fail(QStringLiteral("%1: %2").arg(path, QString::fromStdString(e.what())));
        }
        ++packed;
    }
    // Has to wait for the end of the loop: only when all pictures are known can a thumbnail be
    // called missing. For a thumbnail made as "1234", the warning looks up "1234_1" to name its
    // source file.
    try {
        const QStringList made = tavix::pack::AddMissingThumbnails(writer, pictures);
        for (const QString& thumbnail : made)
            warn(QStringLiteral("%1: no thumbnail: made from %2")
                     .arg(thumbnail,
                          QFileInfo(pictures.value(thumbnail + QStringLiteral("_1"))).fileName()));
        packed += int(made.size());
    } catch (const tavix::Error& e) {
        fail(QString::fromStdString(e.what()));
    }
    // Tested before the standard cursor is added; otherwise an empty folder would yield a package
    // holding nothing but that cursor.
    if (packed == 0)
        fail(QStringLiteral("%1: nothing to pack (no .bmp, .png, .jpg, .cur or goodsinfo.txt)")
                 .arg(folderPath));
    // The program loads no page from a package without its marker cursor.
    if (cursorNames.clash(QStringLiteral("CR0")).isEmpty()) {
        writer.addCursorFile(QStringLiteral("CR0"), tavix::pack::StandardMarkerCursor());
        warn(QStringLiteral("%1: no CR0.cur: the standard marker cursor is packed in its place")
                 .arg(folderPath));
    }
    writePackage(writer, outPath);
    // Which items the program will draw with their alpha rather than keyed on white.
    for (const QString& name : transparent) {
        const QByteArray line =
            QStringLiteral("%1: transparency kept\n").arg(tavix::pack::Printable(name)).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    // Output is buffered, so a write error can surface only at this flush. The package is already
    // committed by then: exit code 1 from here does not mean it is absent.
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
}

// Prints one tab-separated line for each entry, in the order the module gives them.
int list(const QString& path) {
    QString problem;
    const auto module = tavix::ResourceModule::open(path, &problem);
    if (!module)
        fail(QStringLiteral("%1: %2").arg(path, problem));
    // Entries that share a name share its string: printed once, written as often as listed.
    QString lastName;
    QByteArray lastPrinted;
    for (const tavix::ResourceEntry& e : module->entries()) {
        // isSharedWith compares the strings' storage, not their text, so the test stays cheap for
        // long names. Holding a copy in `lastName` keeps that storage alive, so its address cannot
        // be reused by another name. Equal names in separate storage are merely escaped again.
        if (lastPrinted.isEmpty() || !e.name.isSharedWith(lastName)) {
            lastName = e.name;
            lastPrinted = tavix::pack::Printable(e.name).toUtf8();
        }
        const QByteArray line = tavix::pack::Printable(e.type).toUtf8() + '\t' + lastPrinted +
                                QStringLiteral("\t%1\t%2\n").arg(e.language).arg(e.size).toUtf8();
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
}

} // namespace

int main(int argc, char** argv) {
    // Comes first, before any command can read a picture.
    tavix::MatchReaderAllocationLimit();
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Only Failure and bad_alloc are caught here, so a command must turn a tavix::Error into a
    // Failure before it leaves.
    try {
        if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args.size() == 3 && args[0] == u"build")
            return build(args[1], args[2]);
        if (args.size() == 2 && args[0] == u"list")
            return list(args[1]);
        // A path that does not exist is no folder either, so it goes to CheckPackage.
        // ReportFindings supplies the exit code.
        if (args.size() == 2 && args[0] == u"check")
            return tavix::pack::ReportFindings(QFileInfo(args[1]).isDir()
                                                   ? tavix::pack::CheckFolder(args[1])
                                                   : tavix::pack::CheckPackage(args[1]));
        if (args.size() == 3 && args[0] == u"extract") {
            tavix::pack::ExtractPackage(args[1], args[2]);
            return 0;
        }
    } catch (const Failure& e) {
        const QString message = tavix::pack::Printable(QString::fromStdString(e.what()));
        std::fprintf(stderr, "tavix-pack: %s\n", message.toUtf8().constData());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        // Unwound to here, so a half-made folder or package file has been removed.
        std::fputs("tavix-pack: out of memory: the input is damaged or far too large\n", stderr);
        return kExitFailure;
    }
    // Reached when no command matched by both name and argument count. "build OUT.dat" alone has
    // two arguments and gets the wrong-number message; an unlisted word gets the unknown-command
    // one.
    if (args.isEmpty())
        std::fputs("tavix-pack: no command given\n", stderr);
    else if (!QStringList{QStringLiteral("build"), QStringLiteral("list"), QStringLiteral("check"),
                          QStringLiteral("extract")}
                  .contains(args[0]))
        std::fprintf(stderr, "tavix-pack: unknown command '%s'\n", argv[1]);
    else
        std::fprintf(stderr, "tavix-pack: wrong number of arguments for '%s'\n", argv[1]);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
