// Listing the program's folders the way the catalog expects them.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tavix {

// Folder routines. `folder` is a full path ending in a separator (either '/' or '\\'; every
// component is resolved without regard to case), `mask` a wildcard such as "*.bmp" matched
// without case. Directories and hidden entries that match are included. Matches come in
// enumeration order: names lower-cased and sorted (byte order) within one call. As on Windows,
// a name without a dot also matches "*.*" and "*.".

// Appends the lower-cased name of every match to `list` (creating it when absent). Returns false
// when the trimmed mask is empty (the list is then left as it was, absent or not) or when nothing
// matches.
bool ListFiles(const QString& folder, const QString& mask, std::optional<QStringList>& list);

// The same as ListFiles for each mask in turn, reading the folder only once. Returns false when
// every trimmed mask is empty or nothing matches.
bool ListFiles(const QString& folder, const QStringList& masks, std::optional<QStringList>& list);

// ListFiles over the folder `folderTail` (a Windows-style literal such as "\pic\Spare\") below each
// of `roots` in turn, all names of one root before the next root's. A name an earlier root already
// gave is left out: that root's file stands for it. The list exists afterwards (possibly empty).
void ListFilesInRoots(const QStringList& roots, const QString& folderTail, const QStringList& masks,
                      std::optional<QStringList>& list);

// The masks of every picture folder's list, in this order: BMP names, then ".jpg" names, then
// ".jpeg" names (a photo the open dialog reads must be listed and found by name too).
QStringList PictureMasks();

// The masks of a category's item folder: PictureMasks(), then ".png" names (items that may carry
// transparency). The album and the backgrounds keep PictureMasks().
QStringList ItemPictureMasks();

// Inserts a new ".jpg" file `name` among the ".jpg" names of a list made by ListFiles with
// PictureMasks(): after every BMP name, before the first ".jpg" name that sorts after it
// (lower-cased, byte order) and before the ".jpeg" names, so the list reads as a fresh listing
// would. The name is kept as written.
void InsertJpegName(QStringList& list, const QString& name);

// The match with the greatest packed DOS time stamp (first one on ties; 0 or negative never
// wins). Returns false and leaves `name` alone when the trimmed mask is empty or nothing matches.
bool FindNewestFile(const QString& folder, const QString& mask, QString& name);

// The packed DOS local time of a file's last write (date in the high word, time in the low word,
// two-second resolution), as a signed 32-bit value; 0 when the file has no time or its time lies
// outside the DOS range (1980 to 2107).
std::int32_t DosFileTime(const QString& path);

} // namespace tavix
