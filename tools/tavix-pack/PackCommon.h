#pragma once

// What the packer's commands share: their failure, reading a whole file, and the descriptions'
// conversion to GBK.

#include <QByteArray>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <stdexcept>

namespace tavix::pack {

// A refusal: the message names the file and what is wrong; the command exits non-zero.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString& message);

// The largest text file (descriptions, anchors) or cursor file a catalog folder may hold: far
// above any real catalog's, and small enough that a wrong file never fills memory.
inline constexpr qint64 kMaxCatalogFileBytes = qint64(16) << 20;

// The whole file, a regular one of at most `maxBytes`; fails naming it when it cannot be read.
QByteArray readFile(const QString& path, qint64 maxBytes = kMaxCatalogFileBytes);

// Why the folder's file `info` must not be packed: a link that leads out of the folder (whose
// canonical path is `canonicalFolder`), or anything but a regular file; empty when it may be.
QString OutsideFileProblem(const QFileInfo& info, const QString& canonicalFolder);

// Why `name` cannot be the name of a catalog resource, which extract writes back as
// NAME.bmp or NAME.cur; empty when it can. The program reads "#2" as the number 2, Windows
// reserves its device names (with any extension), and a file name holds 255 UTF-8 bytes.
QString ResourceNameProblem(const QString& name);

// The names of one kind of resource, which must stay apart in the program and in the package:
// the program finds a name by its case-folded form, the package keeps them in upper-case order,
// so two names equal under either are one.
class ResourceNames {
public:
    // The name given before that `name` would be taken for; empty when there is none.
    QString clash(const QString& name) const;
    void insert(const QString& name);

private:
    QHash<QString, QString> folded_;
    QHash<QString, QString> upper_;
};

// `text` fit for a terminal: control characters (C0, DEL, C1) written as \xHH, so a name cannot
// move the cursor, retitle or clear the terminal.
QString Printable(const QString& text);

// UTF-8 text to the GBK bytes the program reads; refuses text that GBK cannot hold, naming the
// file and the character.
QByteArray utf8ToGbk(const QByteArray& utf8, const QString& path);

// The first character of `text` (a whole surrogate pair) that GBK cannot hold, as "U+XXXX";
// empty when every character has a GBK form.
QString firstCharacterWithoutGbk(const QString& text);

} // namespace tavix::pack
