#pragma once

#include <QString>
#include <QStringList>

namespace tavix {

// Joins the application directory with a Windows-style tail such as "\pic\hairstyle\HS1.bmp"
// and resolves every component without regard to case against what is on disk, so the tail
// finds pic/Hairstyle/hs1.BMP. Components that do not exist are kept as written (a write path
// then lands in the existing folder whatever its case). Never leaves `appDir` through "..".
QString ResolveAppPath(const QString& appDir, const QString& windowsTail);

// Resolves an existing absolute path component by component without regard to case; returns
// the path as given when nothing better is found.
QString ResolveCaseInsensitive(const QString& path);

// The folder that holds the running executable, whatever the executable's name.
QString ApplicationDirectory();

// --- The program's two folders ---
//
// Everything the program reads or writes lies below one of these two roots; this is the one place
// that decides them. Paths below a root are built with ResolveAppPath(root, tail):
//   - write (the album photo/, the saves Vorsel/, sys/config.ini, anything new): below `user`,
//     which the window keeps as MainState::AppDir;
//   - read the catalog package dat/pic.dat: PackagePath(data) (MainState::packagePath());
//   - read a picture folder of pic/: ResolveInRoots(ContentRoots(user, data), tail), the user's
//     own files first.
// Portable, both roots are the executable's folder and nothing changes from a single folder.
struct ProgramRoots {
    QString data; // read only: dat/pic.dat, the shipped pic/ folders, the sample album
    QString user; // read and write: photo/, Vorsel/, sys/, the user's own pic/ folders
    bool installed = false;
};

// Portable when dat/pic.dat sits beside the executable; installed only when the executable stands
// in <prefix>/bin and <prefix>/share/tavix/dat/pic.dat exists (found from the executable's folder,
// so a staged install works too) and `userDataDir` names a folder; portable in every other case.
// Installed, `data` is <prefix>/share/tavix and `user` is `userDataDir`.
ProgramRoots DecideProgramRoots(const QString& executableDir, const QString& userDataDir);

// The catalog package, dat/pic.dat below the data root: shipped data, never the user's copy.
// Every read of the package takes its path from here.
QString PackagePath(const QString& dataRoot);

// The user's data folder for the program (~/.local/share/tavix with the application name "tavix").
QString UserDataDirectory();

// Installed only: creates the user's folders (photo/, Vorsel/, sys/) and, on the first start,
// copies the sample album into photo/, never over a file of the same name. A key in the user's
// sys/config.ini remembers the copy, so photos the user deletes stay deleted. Throws tavix::Error
// when a folder cannot be created or the settings cannot be written.
void PrepareUserFolders(const ProgramRoots& roots);

// The roots a picture folder of pic/ is read from, in order: the user's, then the shipped data's
// (one root when they are the same folder).
QStringList ContentRoots(const QString& userRoot, const QString& dataRoot);

// `tail` resolved below the first of `roots` where it names something on disk; below the first
// root when none has it.
QString ResolveInRoots(const QStringList& roots, const QString& tail);

// The face model (the 68-point shape predictor a distribution installs); the environment
// variable TAVIX_FACE_MODEL names another file.
QString FaceModelPath();

} // namespace tavix
