#pragma once

#include "doc/Composition.h"
#include "imaging/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace tavix {

// A look file: everything needed to rebuild a saved look without the catalog, written beside
// its JPEG (Vorsel_k.look). The layout is described in docs/look-format.md.

// The format version this program writes. A file of a higher major version is refused; one of a
// higher minor version is read with the parts this program does not know left out.
inline constexpr int kLookMajorVersion = 1;
inline constexpr int kLookMinorVersion = 0;

// Bounds on what a look file may hold; anything beyond is refused as damaged.
inline constexpr qint64 kMaxLookFileBytes = qint64(1) << 30;
inline constexpr int kMaxLookLayers = 64;
inline constexpr int kMaxLookPictures = 256;
inline constexpr int kMaxLookItems = 256;
inline constexpr int kMaxLookTextBytes = 16 * 1024;
inline constexpr int kMaxLookThumbnailSide = 512;
// Every coordinate and display size on the stage lies within this (far beyond any stage).
inline constexpr int kMaxLookCoordinate = 1 << 24;
// The biggest save scale of the track bar.
inline constexpr int kMaxLookSaveScale = 4;

// A look file that cannot be read or written: what() names the file where there is one, and
// what is wrong with it.
class LookError : public Error {
public:
    using Error::Error;
};

// What a look file's header holds: enough for a list of looks, read without the pictures.
struct LookHeader {
    int majorVersion = kLookMajorVersion;
    int minorVersion = kLookMinorVersion;
    QString memberName; // the customer's
    QDateTime date;     // when the look was saved (invalid: not known)
    int saveScale = 2;  // the track bar's scale the JPEG was saved at (0: a copy of the stage)
    // The applied items' descriptions by item key (as the strip showed them).
    QMap<QString, QString> itemDescriptions;
    QImage thumbnail; // null when the file has none
};

struct LookFile {
    // The photo and the layers, with every picture the model holds. The logo stamp used is the
    // logo layer's picture at its display size.
    Composition composition;
    // The photo's original JPEG file when the photo layer shows it unedited; empty otherwise.
    // Kept as these bytes instead of a lossless copy, so a look costs little more than its photo.
    QByteArray photoJpeg;
    QString memberName;
    QDateTime date;
    int saveScale = 2;
    QMap<QString, QString> itemDescriptions;
    QImage thumbnail;

    // The logo stamp the look was saved with (null: none).
    QImage logo() const;
    LookHeader header() const;
};

// A thumbnail of a composite for the header: fitted into 160 x 160, Format_RGB32.
QImage MakeLookThumbnail(const QImage& composite);

// The file's bytes. Pictures shared between layers (or between a layer's chosen, shown and
// unblended pictures) are written once and shared again when read. Throws LookError when the
// look exceeds a bound above (a thumbnail larger than kMaxLookThumbnailSide, a text longer than
// kMaxLookTextBytes, too many layers or items, a save scale out of range).
QByteArray EncodeLook(const LookFile& look);

// Reads the bytes of a look file back: pictures pixel- and format-exact as they were written.
// Throws LookError naming what is wrong with a damaged, cut short, newer or absurd file.
LookFile DecodeLook(const QByteArray& bytes);

// Whether ReadLookHeader reads the thumbnail too: a list of looks reads every header to choose
// its entries, and the thumbnails of the page it shows only.
enum class LookThumbnail { Read, Skip };

// Whether ReadLookHeader also walks the chunks' heads to the end chunk (their payloads unread):
// a list of looks leaves out a file cut short, which could not be opened, at the cost of a few
// small reads.
enum class LookChunks { Unchecked, WalkedToEnd };

// The header and the thumbnail of the look file at `path`, reading only their parts of the file
// (and the chunks' heads, when asked). Throws LookError naming the file and what is wrong.
LookHeader ReadLookHeader(const QString& path, LookThumbnail thumbnail = LookThumbnail::Read,
                          LookChunks chunks = LookChunks::Unchecked);

// The bytes of a look file with its member name changed and every other byte as it was (the
// pictures, and the parts a newer minor version added). Throws LookError when its prefix or
// header cannot be read, or the name is too long to be written.
QByteArray WithMemberName(const QByteArray& bytes, const QString& memberName);

// Reads the look file at `path`: a regular file (links followed) of at most kMaxLookFileBytes.
// Throws LookError naming the file and what is wrong.
LookFile ReadLookFile(const QString& path);

// Writes `look` as the new file `path`: to a temporary file in the same folder first, then moved
// to its name without replacing anything, so no half-written file ever carries the name. An
// existing file of that name throws LookError; a folder that cannot be written throws Error.
void WriteLookFile(const QString& path, const LookFile& look);

} // namespace tavix
