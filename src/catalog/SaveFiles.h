#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tavix {

// Files the program itself writes or renames: saved compositions and album photos. Nothing here
// ever replaces an existing file.

// "Vorsel_" + k for the smallest k >= 1 such that no name in `lowerNames` (lower-cased file
// names) is "vorsel_" + k + ".jpg"; k is written without leading zeros, so vorsel_01.jpg does
// not take k = 1.
QString FirstFreeSaveName(const QStringList& lowerNames);
// The same series for another kind of file: "Vorsel_" + k for the smallest k >= 1 such that no
// name in `lowerNames` is "vorsel_" + k + `extension` (".pdf").
QString FirstFreeSaveName(const QStringList& lowerNames, const QString& extension);

// Writes `data` into `folder` (an existing folder) as a new file named after the first free
// name of the series above plus ".jpg", among the "*.jpg" entries of the folder compared
// without case. The data goes to a temporary file in the folder first and is then moved into
// place without replacing anything; should a file of the chosen name appear meanwhile, the next
// free name is taken. Returns the file name written ("Vorsel_2.jpg"). A failed write (missing
// folder, no permission, full disk) throws Error naming the folder and the reason and leaves
// neither a partial nor a temporary file.
QString SaveInSeries(const QString& folder, const QByteArray& data);
// The same for a series of its own with another extension (".pdf"): only the names with that
// extension count.
QString SaveInSeries(const QString& folder, const QByteArray& data, const QString& extension);

// A series whose number is free for several kinds of file at once (a saved photo and its look):
// the data is written with the first extension as SaveInSeries does, under a name "Vorsel_" + k
// such that no entry of the folder is "vorsel_" + k plus any of `extensions`, compared without
// case. Returns the file name written ("Vorsel_2.jpg").
QString SaveInSeries(const QString& folder, const QByteArray& data, const QStringList& extensions);

// Writes `data` into `folder` as the new file `fileName` the same safe way: returns false and
// leaves everything as it was when an entry of that exact name exists. Throws Error like
// SaveInSeries when the folder cannot be written.
bool WriteNewFile(const QString& folder, const QString& fileName, const QByteArray& data);

// Trims as the form framework does: blanks and control characters at both ends.
QString TrimBlanksAndControls(const QString& text);

// A name that stays inside its folder: not empty, not "." or "..", no path separator.
bool IsPlainFileName(const QString& name);

// Writes a new album photo (`jpeg`, the bytes of a JPEG file) into the album `folder`. The name
// is `memberName` cleaned as a rename cleans names, plus ".jpg", when that gives a plain name
// and no entry of the folder is named so with ".jpg" or ".bmp" in any case; otherwise
// "customer_" + N + ".jpg" for the smallest N >= 1 free in the same sense. Never replaces a file;
// written like SaveInSeries. Returns the file name written; throws Error when the folder cannot
// be written.
QString SaveAlbumPhoto(const QString& folder, const QByteArray& jpeg, const QString& memberName);

// Renames `oldName` to `newName` inside `folder`. Refuses (returns false) names with a path
// separator and names that would leave the folder, a missing old file, and a new name that
// another entry of the folder already carries with any case; a change of case of the same file
// is allowed. `oldName` is looked up without case when its exact spelling is not on disk.
// Never throws.
bool RenameWithoutReplacing(const QString& folder, const QString& oldName, const QString& newName);

} // namespace tavix
