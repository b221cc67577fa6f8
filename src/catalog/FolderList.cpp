#include "catalog/FolderList.h"

#include "catalog/Paths.h"
#include "imaging/Error.h"
#include "imaging/FileBytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <dirent.h>
#include <optional>
#include <utility>
#include <vector>

namespace tavix {

namespace {

// Blanks and control characters, as a mask is trimmed before it is used.
QString TrimControl(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Wildcard match on case-folded text: '*' any run of characters, '?' exactly one.
bool WildcardMatch(const QString& pattern, const QString& name) {
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// For a mask "*" followed by plain ASCII of two or more characters, as "*.jpg": whether the
// name ends in that text, folding only the characters compared. The wildcard match would fold
// the whole name first, and a listing tries every name of an album against every mask.
std::optional<bool> EndingMatches(const QString& foldedMask, const QString& name) {
    if (foldedMask.size() < 3 || foldedMask[0] != u'*')
        return std::nullopt;
    for (qsizetype i = 1; i < foldedMask.size(); ++i) {
        const char16_t c = foldedMask[i].unicode();
        if (c == u'*' || c == u'?' || c < 0x20 || c > 0x7e)
            return std::nullopt;
    }
    if (foldedMask.back() == u'.')
        return std::nullopt; // a name without a dot may match once one is added
    const qsizetype ending = foldedMask.size() - 1;
    if (name.size() < ending)
        return false;
    const qsizetype from = name.size() - ending;
    for (qsizetype i = 0; i < ending; ++i) {
        if (name[from + i].toCaseFolded() != foldedMask[1 + i])
            return false;
    }
    return true;
}

bool MaskMatches(const QString& foldedMask, const QString& name) {
    // A name without a dot is also tried with one added (below), which cannot make it end in
    // text that does not end in a dot.
    if (const std::optional<bool> ends = EndingMatches(foldedMask, name))
        return *ends;
    const QString folded = name.toCaseFolded();
    if (WildcardMatch(foldedMask, folded))
        return true;
    // A name without an extension matches "*.*" and "*." as on Windows.
    return !folded.contains(u'.') && WildcardMatch(foldedMask, folded + u'.');
}

struct DirMatch {
    QString lowerName;
    QString name; // as on disk
};

// Compares as the names' UTF-8 bytes would, that is by code point, without encoding them: UTF-16
// differs only in putting U+E000..U+FFFF after the surrogates of the higher planes. Negative,
// zero or positive, so that a sort needs one pass over a pair of names.
int CodePointCompare(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        int x = a[i].unicode();
        int y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0xd800 && y >= 0xd800) {
            x = x >= 0xe000 ? x - 0x800 : x + 0x2000;
            y = y >= 0xe000 ? y - 0x800 : y + 0x2000;
        }
        return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// A folder's entries (files, folders, hidden and system entries; not "." and ".."), read once
// straight from the system: an album of thousands of photos must not cost a file information
// object per entry.
struct FolderEntries {
    QString path; // resolved, '/' separated; empty when the folder does not exist
    QStringList names;
};

FolderEntries ReadFolder(const QString& folder) {
    FolderEntries entries;
    QString dirPath = folder;
    dirPath.replace(u'\\', u'/');
    if (dirPath.isEmpty())
        dirPath = QStringLiteral(".");
    dirPath = ResolveCaseInsensitive(dirPath);
    DIR* dir = opendir(QFile::encodeName(dirPath).constData());
    if (dir == nullptr)
        return entries;
    entries.path = dirPath;
    while (const dirent* entry = readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        entries.names.append(QFile::decodeName(n));
    }
    closedir(dir);
    return entries;
}

// The entries whose names match `mask`, in the order the lists use: lower-cased names in byte
// order.
std::vector<DirMatch> FindMatches(const FolderEntries& entries, const QString& mask) {
    std::vector<DirMatch> matches;
    const QString foldedMask = mask.toCaseFolded();
    for (const QString& entry : entries.names) {
        if (MaskMatches(foldedMask, entry))
            matches.push_back({entry.toLower(), entry});
    }
    std::sort(matches.begin(), matches.end(), [](const DirMatch& a, const DirMatch& b) {
        const int order = CodePointCompare(a.lowerName, b.lowerName);
        // Names equal but for case: keep a fixed order between runs.
        return (order != 0 ? order : CodePointCompare(a.name, b.name)) < 0;
    });
    return matches;
}

bool AppendMatches(const FolderEntries& entries, const QString& mask,
                   std::optional<QStringList>& list) {
    if (TrimControl(mask).isEmpty())
        return false;
    if (!list)
        list.emplace();
    const std::vector<DirMatch> matches = FindMatches(entries, mask);
    for (const DirMatch& match : matches)
        list->append(match.lowerName);
    return !matches.empty();
}

} // namespace

bool ListFiles(const QString& folder, const QString& mask, std::optional<QStringList>& list) {
    return ListFiles(folder, QStringList{mask}, list);
}

bool ListFiles(const QString& folder, const QStringList& masks, std::optional<QStringList>& list) {
    bool any = false;
    if (std::none_of(masks.begin(), masks.end(),
                     [](const QString& m) { return !TrimControl(m).isEmpty(); }))
        return false;
    const FolderEntries entries = ReadFolder(folder);
    for (const QString& mask : masks)
        any = AppendMatches(entries, mask, list) || any;
    return any;
}

void ListFilesInRoots(const QStringList& roots, const QString& folderTail, const QStringList& masks,
                      std::optional<QStringList>& list) {
    if (!list)
        list.emplace();
    QSet<QString> earlier; // names given by the roots before the current one
    for (const QString& root : roots) {
        std::optional<QStringList> found;
        ListFiles(ResolveAppPath(root, folderTail), masks, found);
        if (!found)
            continue;
        for (const QString& name : *found) {
            if (!earlier.contains(name))
                list->append(name);
        }
        for (const QString& name : *found)
            earlier.insert(name);
    }
}

bool FindNewestFile(const QString& folder, const QString& mask, QString& name) {
    if (TrimControl(mask).isEmpty())
        return false;
    const FolderEntries entries = ReadFolder(folder);
    const std::vector<DirMatch> matches = FindMatches(entries, mask);
    if (matches.empty())
        return false;
    std::int32_t best = 0;
    for (const DirMatch& match : matches) {
        const std::int32_t stamp = DosFileTime(entries.path + u'/' + match.name);
        if (stamp > best) {
            best = stamp;
            name = match.lowerName;
        }
    }
    return true;
}

std::int32_t DosFileTime(const QString& path) {
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        info = QFileInfo(ResolveCaseInsensitive(path));
    const QDateTime modified = info.lastModified().toLocalTime();
    if (!modified.isValid())
        return 0;
    const QDate date = modified.date();
    const QTime time = modified.time();
    // The DOS form covers 1980 to 2107 only.
    if (date.year() < 1980 || date.year() > 2107)
        return 0;
    const std::uint32_t dosDate = (static_cast<std::uint32_t>(date.year() - 1980) << 9) |
                                  (static_cast<std::uint32_t>(date.month()) << 5) |
                                  static_cast<std::uint32_t>(date.day());
    const std::uint32_t dosTime = (static_cast<std::uint32_t>(time.hour()) << 11) |
                                  (static_cast<std::uint32_t>(time.minute()) << 5) |
                                  static_cast<std::uint32_t>(time.second() / 2);
    return static_cast<std::int32_t>((dosDate << 16) | dosTime);
}

QStringList PictureMasks() {
    return {QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
}

QStringList ItemPictureMasks() {
    return PictureMasks() << QStringLiteral("*.png");
}

void InsertJpegName(QStringList& list, const QString& name) {
    qsizetype at = 0;
    while (at < list.size() && list[at].endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive))
        ++at;
    const QString lower = name.toLower();
    while (at < list.size() && !list[at].endsWith(QStringLiteral(".jpeg"), Qt::CaseInsensitive) &&
           CodePointCompare(list[at].toLower(), lower) <= 0)
        ++at;
    list.insert(at, name);
}

} // namespace tavix
