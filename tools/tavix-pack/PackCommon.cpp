/*
 * Shared helpers that read files, judge whether files and names can be packed, make text printable
 * and convert UTF-8 to GBK. The functions ending in Problem return a reason, empty when there is
 * none, and leave the decision to the caller; readFile and utf8ToGbk stop by throwing Failure
 * through fail. ResourceNames keeps each name under two foldings, so that names differing only in
 * spelling can be caught: ask clash first, then insert.
 */
#include "PackCommon.h"

#include "catalog/GoodsInfo.h"
#include "catalog/ResourceModule.h"
#include "imaging/FileBytes.h"

#include <QFile>
#include <QStringDecoder>
#include <optional>
#include <sys/stat.h>

namespace tavix::pack {

void fail(const QString& message) {
    throw Failure(message.toStdString());
}

QByteArray readFile(const QString& path, qint64 maxBytes) {
    QString problem;
    std::optional<QByteArray> bytes = ReadRegularFile(path, maxBytes, &problem);
    if (!bytes)
        fail(QStringLiteral("%1: cannot read: %2").arg(path, problem));
    // Reached only with a value, since fail throws; the bytes are moved out instead of copied.
    return *std::move(bytes);
}

QString OutsideFileProblem(const QFileInfo& info, const QString& canonicalFolder) {
    if (info.isSymLink()) {
        // The canonical path follows every link in the chain and is empty when the target does not
        // exist.
        const QString target = info.canonicalFilePath();
        if (target.isEmpty())
            return QStringLiteral("a link to nothing");
        // The added slash keeps a sibling out: for the folder /a/cat, /a/catalog/x.bmp does not
        // pass. canonicalFolder must itself be canonical and have no slash at its end.
        if (!target.startsWith(canonicalFolder + u'/'))
            return QStringLiteral("a link to %1, outside the folder: only the folder's own files "
                                  "are packed")
                .arg(info.symLinkTarget());
    }
    // Followed, the link (or the file itself) must be a plain file: not a pipe or a device.
    struct stat st {};
    if (::stat(QFile::encodeName(info.filePath()).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    return {};
}

// The first problem found is the one returned. Length is counted in UTF-8 bytes, not characters:
// 84 characters of three bytes make 252, and with the 4 of the suffix 256, one too many.
QString ResourceNameProblem(const QString& name) {
    if (name.startsWith(u'#'))
        return QStringLiteral("a name beginning with # is read as a number by the program");
    // Windows reserves these with any extension and with trailing spaces: CON.x and "nul " too.
    static const QStringList reserved = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                          QStringLiteral("NUL")};
        // Windows also takes the superscript digits one, two and three for port numbers, so they
        // are added to the plain ones.
        const QString digits =
            QStringLiteral("0123456789") + QChar(0xb9) + QChar(0xb2) + QChar(0xb3);
        for (const QChar digit : digits) {
            names.push_back(QStringLiteral("COM") + digit);
            names.push_back(QStringLiteral("LPT") + digit);
        }
        return names;
    }();
    // Only the part before the first dot counts: "con.tar.x" is tested as "con", and "nul .x" as
    // "nul" once the space is cut.
    QString stem = name.section(u'.', 0, 0);
    while (stem.endsWith(u' '))
        stem.chop(1);
    if (reserved.contains(stem, Qt::CaseInsensitive))
        return QStringLiteral("%1 is a device name on Windows").arg(stem);
    // NAME.bmp and NAME.cur are the longest file names extract makes of it.
    if (name.toUtf8().size() + 4 > 255)
        return QStringLiteral("its file name would be %1 bytes long; a file name holds 255")
            .arg(name.toUtf8().size() + 4);
    return {};
}

namespace {

// Upper case one UTF-16 unit at a time, as the package's directory is sorted.
QString upperName(const QString& name) {
    // QString::toUpper could change the length, as when the German sharp s becomes SS; going by
    // units keeps it, and such a name stays distinct.
    QString upper = name;
    for (QChar& c : upper)
        c = c.toUpper();
    return upper;
}

} // namespace

QString ResourceNames::clash(const QString& name) const {
    // Either folding is enough for a clash. The result is the earlier name as it was inserted, or
    // an empty string when there is none.
    if (const auto it = folded_.constFind(FoldedResourceName(name)); it != folded_.cend())
        return *it;
    return upper_.value(upperName(name));
}

void ResourceNames::insert(const QString& name) {
    // A later name with the same folding replaces the earlier one, which clash would then no
    // longer report.
    folded_.insert(FoldedResourceName(name), name);
    upper_.insert(upperName(name), name);
}

QString Printable(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters, DEL and the range 0x80 to 0x9f are escaped, so a name cannot break a
        // line or steer a terminal: a newline becomes \x0a. Backslashes stay as they are, so the
        // result cannot be reliably turned back.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}

QString firstCharacterWithoutGbk(const QString& text) {
    // The conversion substitutes what GBK lacks instead of failing, so each character is
    // checked by converting it back.
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is converted as one piece, as its halves mean nothing alone. A high
        // surrogate at the very end is taken by itself.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, length);
        // The code point is padded to four digits, and a pair is shown as one: U+00ff, U+1f600.
        if (tavix::DecodeGbk(tavix::EncodeGbk(piece)) != piece)
            return QStringLiteral("U+%1").arg(piece.toUcs4().value(0), 4, 16, QChar(u'0'));
        i += length;
    }
    return {};
}

QByteArray utf8ToGbk(const QByteArray& utf8, const QString& path) {
    // Stateless makes a sequence cut off at the end of the input an error, instead of being held
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        fail(QStringLiteral("%1: not valid UTF-8").arg(path));
    // A leading byte order mark is dropped here, so it is neither checked nor encoded.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    const QString missing = firstCharacterWithoutGbk(text);
    if (!missing.isEmpty())
        fail(QStringLiteral("%1: character %2 has no GBK form").arg(path, missing));
    return tavix::EncodeGbk(text);
}

} // namespace tavix::pack
