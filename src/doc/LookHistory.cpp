/*
 * Finds the looks saved for one member in a folder and gives them another member name. Both work
 * from the name in each file's header, not from the file name. The rename goes through the same
 * listing, so a file the listing leaves out is not renamed either. Nothing is kept between calls:
 * each one reads the folder again.
 */
#include "doc/LookHistory.h"

#include "imaging/FileBytes.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

namespace tavix {

namespace {

QStringList LookFileNames(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.look")}, QDir::Files | QDir::Hidden,
                                  QDir::Name);
}

bool SameMember(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// k of Vorsel_k.look; -1 for a name outside the series.
qint64 SeriesNumber(const QString& path) {
    // Vorsel_12.look gives 12. At most 15 digits are taken, which fits a qint64; a longer run does
    // not match and gives -1.
    static const QRegularExpression series(QStringLiteral("_(\\d{1,15})\\.look$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = series.match(path);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

std::vector<SavedLook> MemberLooks(const QString& folder, const QString& member) {
    std::vector<SavedLook> looks;
    const QDir dir(folder);
    for (const QString& name : LookFileNames(folder)) {
        const QString path = dir.filePath(name);
        try {
            LookHeader header = ReadLookHeader(path, LookThumbnail::Skip, LookChunks::WalkedToEnd);
            if (SameMember(header.memberName, member))
                looks.push_back({path, std::move(header)});
        } catch (const Error&) {
            // Not a look this program can show: left out of the list.
        }
    }
    // Stable, so looks that tie on both date and number keep the name order of the folder listing.
    std::stable_sort(looks.begin(), looks.end(), [](const SavedLook& a, const SavedLook& b) {
        const QDateTime& da = a.header.date;
        const QDateTime& db = b.header.date;
        if (da.isValid() != db.isValid())
            return da.isValid(); // an undated look after every dated one
        if (da.isValid() && da != db)
            return da > db;
        // Reached when the dates are equal or both missing. Numbers are compared, not text, so _10
        // comes before _9.
        return SeriesNumber(a.path) > SeriesNumber(b.path);
    });
    return looks;
}

int RenameMemberLooks(const QString& folder, const QString& from, const QString& to) {
    int renamed = 0;
    for (const SavedLook& look : MemberLooks(folder, from)) {
        QString problem;
        const std::optional<QByteArray> bytes =
            ReadRegularFile(look.path, kMaxLookFileBytes, &problem);
        if (!bytes)
            continue;
        QByteArray changed;
        try {
            changed = WithMemberName(*bytes, to);
        } catch (const Error&) {
            continue;
        }
        // Written beside it and moved over it: a failure at any point leaves the old file.
        QSaveFile file(look.path);
        // A failed or short write skips commit(), and QSaveFile then drops its temporary file.
        // Only a committed file is counted.
        if (file.open(QIODevice::WriteOnly) && file.write(changed) == changed.size() &&
            file.commit())
            ++renamed;
    }
    return renamed;
}

} // namespace tavix
