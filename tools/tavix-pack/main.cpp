// tavix-pack: builds the catalog package (a resource-only Windows module) from a folder, and
// lists the resources of any resource module.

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
#include <QStringDecoder>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] = "usage: tavix-pack build OUT.dat FOLDER\n"
                      "       tavix-pack list FILE\n"
                      "\n"
                      "build  packs every NAME.bmp of FOLDER as the bitmap resource NAME, every\n"
                      "       NAME.cur as the cursor group NAME and goodsinfo.txt (UTF-8) as the\n"
                      "       \"TXT\" resource \"goodsinfo\" in GBK, and fit.txt (lines\n"
                      "       ItemId x1 y1 x2 y2) as the \"TXT\" resource \"fitinfo\"\n"
                      "list   prints every resource of a module: type, name, language, size\n";

class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString& message) {
    throw Failure(message.toStdString());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()));
    return bytes;
}

// UTF-8 text to the GBK bytes the program reads; refuses text that GBK cannot hold.
QByteArray utf8ToGbk(const QByteArray& utf8, const QString& path) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        fail(QStringLiteral("%1: not valid UTF-8").arg(path));
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // The conversion substitutes what GBK lacks instead of failing, so each character is
    // checked by converting it back.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        if (tavix::DecodeGbk(tavix::EncodeGbk(piece)) != piece)
            fail(QStringLiteral("%1: character U+%2 has no GBK form")
                     .arg(path)
                     .arg(piece.toUcs4().value(0), 4, 16, QChar(u'0')));
        i += length;
    }
    return tavix::EncodeGbk(text);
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
    int packed = 0;
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        const QString fileName = info.fileName();
        const QString path = info.filePath();
        const QString suffix = info.suffix().toLower();
        const QString name = fileName.left(fileName.size() - info.suffix().size() - 1);
        try {
            if (suffix == u"bmp" && !name.isEmpty()) {
                const QByteArray dib = tavix::PackedDibFromBmpFile(readFile(path));
                // Only what decodes goes into the package: the program would show it as missing.
                (void)tavix::DecodeDib(dib);
                writer.add(tavix::ResourceId::fromNumber(quint16(tavix::pe::kRtBitmap)),
                           tavix::ResourceId::fromText(name), 0, dib);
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
    if (packed == 0)
        fail(
            QStringLiteral("%1: nothing to pack (no .bmp, .cur or goodsinfo.txt)").arg(folderPath));

    QByteArray module;
    try {
        module = writer.buildModule();
    } catch (const tavix::Error& e) {
        fail(QString::fromStdString(e.what()));
    }
    // Written beside the target and renamed into place: a failure leaves the old package whole.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(module) != module.size() || !out.commit())
        fail(QStringLiteral("%1: cannot write: %2").arg(outPath, out.errorString()));
    return 0;
}

int list(const QString& path) {
    const QByteArray bytes = readFile(path);
    const auto module = tavix::ResourceModule::fromBytes(bytes);
    if (!module)
        fail(QStringLiteral("%1: not a resource module (no PE header)").arg(path));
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
    } catch (const Failure& e) {
        std::fprintf(stderr, "tavix-pack: %s\n", e.what());
        return kExitFailure;
    }
    if (args.isEmpty())
        std::fputs("tavix-pack: no command given\n", stderr);
    else if (args[0] != u"build" && args[0] != u"list")
        std::fprintf(stderr, "tavix-pack: unknown command '%s'\n", argv[1]);
    else
        std::fprintf(stderr, "tavix-pack: wrong number of arguments for '%s'\n", argv[1]);
    std::fputs(kUsage, stderr);
    return kExitUsage;
}
