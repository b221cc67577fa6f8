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
#include "imaging/Bmp.h"
#include "imaging/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: tavix-pack build OUT.dat FOLDER\n"
    "       tavix-pack check FOLDER|FILE.dat\n"
    "       tavix-pack extract FILE.dat FOLDER\n"
    "       tavix-pack list FILE\n"
    "\n"
    "build    packs every NAME.bmp, NAME.png, NAME.jpg or NAME.jpeg of FOLDER as the bitmap\n"
    "         resource NAME (PNG and JPEG as 24-bit bitmaps, transparency on white), makes\n"
    "         the thumbnail ItemId from ItemId_1 where it is missing, packs every NAME.cur as\n"
    "         the cursor group NAME and goodsinfo.txt (UTF-8) as the \"TXT\" resource\n"
    "         \"goodsinfo\" in GBK, and fit.txt (lines ItemId x1 y1 x2 y2) as the \"TXT\"\n"
    "         resource \"fitinfo\"\n"
    "check    reports what a catalog folder or a package would get wrong in the program, one\n"
    "         line each; exits 1 when there is an error, 0 with warnings only\n"
    "extract  writes a package back out as a new folder that build takes\n"
    "list     prints every resource of a module: type, name, language, size\n";

using tavix::pack::fail;
using tavix::pack::Failure;
using tavix::pack::readFile;
using tavix::pack::utf8ToGbk;

// Writes the package to `outPath` through a temporary file renamed into place: a failure leaves
// the old package whole. The size is checked before anything is written.
void writePackage(const tavix::ResourceWriter& writer, const QString& outPath) {
    try {
        (void)writer.moduleSize();
    } catch (const tavix::Error& e) {
        fail(QStringLiteral("%1: %2; nothing was written")
                 .arg(outPath, QString::fromStdString(e.what())));
    }
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("%1: cannot write: %2").arg(outPath, out.errorString()));
    try {
        writer.writeModule(out);
    } catch (const tavix::Error& e) {
        fail(QStringLiteral("%1: %2").arg(outPath, QString::fromStdString(e.what())));
    }
    if (!out.commit())
        fail(QStringLiteral("%1: cannot write: %2").arg(outPath, out.errorString()));
}

// The anchor lines as the program reads them; a line it would skip is refused here.
QByteArray checkedFitInfo(const QByteArray& text, const QString& path) {
    const tavix::FitInfo info = tavix::ParseFitInfo(text);
    if (!info.bad.isEmpty())
        fail(QStringLiteral("%1:%2: %3")
                 .arg(path)
                 .arg(info.bad.first().number)
                 .arg(info.bad.first().reason));
    return text;
}

int build(const QString& outPath, const QString& folderPath) {
    const QFileInfo folderInfo(folderPath);
    if (!folderInfo.isDir())
        fail(QStringLiteral("%1: no such folder").arg(folderPath));
    const QDir folder(folderPath);
    if (!folder.isReadable())
        fail(QStringLiteral("%1: cannot read the folder").arg(folderPath));

    tavix::ResourceWriter writer;
    QMap<QString, QString> pictures; // resource name (upper case) -> file
    int packed = 0;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        const QString fileName = info.fileName();
        const QString path = info.filePath();
        const QString suffix = info.suffix().toLower();
        const QString name = fileName.left(fileName.size() - info.suffix().size() - 1);
        try {
            if (tavix::pack::IsPictureSuffix(suffix) && !name.isEmpty()) {
                tavix::pack::AddPicture(writer, name, path,
                                        [path] { return tavix::pack::CatalogPictureDib(path); });
                pictures.insert(name.toUpper(), path);
            } else if (suffix == u"cur" && !name.isEmpty()) {
                writer.addCursorFile(name, readFile(path));
            } else if (fileName.compare(u"goodsinfo.txt", Qt::CaseInsensitive) == 0) {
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
    try {
        packed += tavix::pack::AddMissingThumbnails(writer, pictures);
    } catch (const tavix::Error& e) {
        fail(QString::fromStdString(e.what()));
    }
    if (packed == 0)
        fail(QStringLiteral("%1: nothing to pack (no .bmp, .png, .jpg, .cur or goodsinfo.txt)")
                 .arg(folderPath));
    writePackage(writer, outPath);
    return 0;
}

int list(const QString& path) {
    QString problem;
    const auto module = tavix::ResourceModule::open(path, &problem);
    if (!module)
        fail(QStringLiteral("%1: %2").arg(path, problem));
    for (const tavix::ResourceEntry& e : module->entries()) {
        const QString line =
            QStringLiteral("%1\t%2\t%3\t%4\n").arg(e.type, e.name).arg(e.language).arg(e.size);
        std::fputs(line.toUtf8().constData(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : kExitFailure;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    try {
        if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args.size() == 3 && args[0] == u"build")
            return build(args[1], args[2]);
        if (args.size() == 2 && args[0] == u"list")
            return list(args[1]);
        if (args.size() == 2 && args[0] == u"check")
            return tavix::pack::ReportFindings(QFileInfo(args[1]).isDir()
                                                   ? tavix::pack::CheckFolder(args[1])
                                                   : tavix::pack::CheckPackage(args[1]));
        if (args.size() == 3 && args[0] == u"extract") {
            tavix::pack::ExtractPackage(args[1], args[2]);
            return 0;
        }
    } catch (const Failure& e) {
        std::fprintf(stderr, "tavix-pack: %s\n", e.what());
        return kExitFailure;
    }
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
