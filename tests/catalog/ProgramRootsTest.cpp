// The two program folders: which ones a start picks, the user's folders on an installed start,
// the sample album's one-time copy, and reading picture folders from both roots.

#include "TestFiles.h"
#include "catalog/FolderList.h"
#include "catalog/IniFile.h"
#include "catalog/Paths.h"
#include "imaging/Error.h"

#include <QDirIterator>
#include <functional>
#include <gtest/gtest.h>

using tavix::ContentRoots;
using tavix::DecideProgramRoots;
using tavix::PrepareUserFolders;
using tavix::ProgramRoots;
using tavix::ResolveInRoots;
using tavix::test::ReadFile;
using tavix::test::WriteFile;

namespace {

// The helpers are public because the layout lambdas call them through a ProgramRootsTest
// reference, which code in a derived test class could not do with protected members.
class ProgramRootsTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(temp_.isValid()); }
    QString at(const QString& relative) const { return temp_.path() + u'/' + relative; }
    void write(const QString& relative, const QByteArray& bytes = "x") {
        WriteFile(at(relative), bytes);
    }
    // An installed program below `prefix`: the executable's folder, the package and the samples.
    void install(const QString& prefix) {
        // The bin folder stays empty: DecideProgramRoots is handed the folder's path, and an
        // installed start is recognised without a program file in it.
        QDir().mkpath(at(prefix + QStringLiteral("/bin")));
        write(prefix + QStringLiteral("/share/tavix/dat/pic.dat"), "package");
        write(prefix + QStringLiteral("/share/tavix/photo/anna.bmp"), "sample anna");
        write(prefix + QStringLiteral("/share/tavix/photo/bella.jpg"), "sample bella");
    }
    // Only a path, kept below the temporary folder so that the real home is not touched. Nothing
    // is created here, which lets a test check that the folder does not exist yet.
    QString user() const { return at(QStringLiteral("home/.local/share/tavix")); }
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot be used in a
    // function that returns one.
    ProgramRoots installedRoots() {
        install(QStringLiteral("usr"));
        const ProgramRoots roots = DecideProgramRoots(at(QStringLiteral("usr/bin")), user());
        EXPECT_TRUE(roots.installed);
        return roots;
    }

private:
    QTemporaryDir temp_;
};

TEST_F(ProgramRootsTest, DecidesPortableOrInstalledFromTheExecutablesFolder) {
    struct Case {
        const char* name;
        std::function<void(ProgramRootsTest&)> layout;
        const char* exeDir;
        const char* data; // expected roots below the temporary folder; user "" means the home's
        bool installed;
    };
    // Together the rows fix the rule. A dat/pic.dat beside the executable, in any case, means
    // portable. Otherwise a folder named bin with the package file in ../share/tavix/dat means
    // installed, so stage/usr/local/bin leads to stage/usr/local/share/tavix. Everything else
    // falls back to portable, with the executable's folder as the data root.
    const Case cases[] = {
        {"portable tree", [](ProgramRootsTest& t) { t.write("Tavix/dat/pic.dat"); }, "Tavix",
         "Tavix", false},
        {"portable tree, package spelled in capitals",
         [](ProgramRootsTest& t) { t.write("Tavix/DAT/Pic.Dat"); }, "Tavix", "Tavix", false},
        {"portable tree without its package", [](ProgramRootsTest& t) { t.write("Tavix/x"); },
         "Tavix", "Tavix", false},
        {"installed", [](ProgramRootsTest& t) { t.install("usr"); }, "usr/bin", "usr/share/tavix",
         true},
        {"staged install below another prefix",
         [](ProgramRootsTest& t) { t.install("stage/usr/local"); }, "stage/usr/local/bin",
         "stage/usr/local/share/tavix", true},
        {"a package beside the executable wins over the installed one",
         [](ProgramRootsTest& t) {
             // Both layouts are present here, so this row tests the order in which they are tried.
             t.install("opt");
             t.write("opt/bin/dat/pic.dat");
         },
         "opt/bin", "opt/bin", false},
        {"bin without installed data", [](ProgramRootsTest& t) { t.write("usr/bin/tavix"); },
         "usr/bin", "usr/bin", false},
        {"installed data but the executable is not in bin",
         [](ProgramRootsTest& t) {
             // From usr/libexec the path ../share/tavix leads to the same package as from usr/bin,
             // so the folder's name alone makes the difference.
             t.install("usr");
             QDir().mkpath(t.at("usr/libexec"));
         },
         "usr/libexec", "usr/libexec", false},
        {"installed package that is a folder",
         [](ProgramRootsTest& t) {
             QDir().mkpath(t.at("usr/bin"));
             // Creates pic.dat as a directory, which a plain existence check would accept as the
             // package.
             QDir().mkpath(t.at("usr/share/tavix/dat/pic.dat"));
         },
         "usr/bin", "usr/bin", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty folder. Otherwise the package left by the "installed" row
        // would make "bin without installed data" come out as installed.
        QDir(at(QString())).removeRecursively();
        QDir().mkpath(at(QString()));
        c.layout(*this);
        const QString exeDir = at(QString::fromUtf8(c.exeDir));
        const ProgramRoots roots = DecideProgramRoots(exeDir, user());
        EXPECT_EQ(roots.installed, c.installed);
        EXPECT_EQ(roots.data, at(QString::fromUtf8(c.data)));
        // A portable start uses the executable's folder for both roots.
        EXPECT_EQ(roots.user, c.installed ? user() : exeDir);
        // Deciding creates nothing.
        EXPECT_FALSE(QFileInfo::exists(user()));
    }
    // Without a user folder to write in, the installed layout is not taken.
    QDir(at(QString())).removeRecursively();
    install(QStringLiteral("usr"));
    // The same tree is first accepted with a user folder, so the refusal on the next line can only
    // come from the empty path.
    ASSERT_TRUE(DecideProgramRoots(at(QStringLiteral("usr/bin")), user()).installed);
    EXPECT_FALSE(DecideProgramRoots(at(QStringLiteral("usr/bin")), QString()).installed);
}

TEST_F(ProgramRootsTest, FirstInstalledStartMakesTheUsersFoldersAndCopiesTheAlbumOnce) {
    const ProgramRoots roots = installedRoots();
    PrepareUserFolders(roots);
    for (const char* folder : {"photo", "Vorsel", "sys"})
        EXPECT_TRUE(QFileInfo(user() + u'/' + QString::fromUtf8(folder)).isDir()) << folder;
    EXPECT_EQ(ReadFile(user() + QStringLiteral("/photo/anna.bmp")), "sample anna");
    EXPECT_EQ(ReadFile(user() + QStringLiteral("/photo/bella.jpg")), "sample bella");
    // The copy is the user's to rename, edit or delete, even though the samples are read only.
    EXPECT_TRUE(QFileInfo(user() + QStringLiteral("/photo/anna.bmp")).permissions() &
                QFileDevice::WriteOwner);

    // A photo the user deleted stays deleted; a sample shipped later is not copied either.
    ASSERT_TRUE(QFile::remove(user() + QStringLiteral("/photo/anna.bmp")));
    write(QStringLiteral("usr/share/tavix/photo/chen.bmp"), "sample chen");
    // Calling again with the same roots stands for a later start. With bella.jpg alone in the
    // album, neither the deleted anna.bmp came back nor the new chen.bmp came in.
    PrepareUserFolders(roots);
    EXPECT_EQ(QDir(user() + QStringLiteral("/photo")).entryList(QDir::Files),
              QStringList{QStringLiteral("bella.jpg")});
}

TEST_F(ProgramRootsTest, FirstStartNeverCopiesOverTheUsersFiles) {
    const ProgramRoots roots = installedRoots();
    // The user's album already exists, spelled in other cases, with a photo of a sample's name
    // and settings of its own.
    WriteFile(user() + QStringLiteral("/Photo/ANNA.BMP"), "the user's anna");
    WriteFile(user() + QStringLiteral("/SYS/config.ini"), "[sys]\nbackgrd=linen.bmp\n");
    PrepareUserFolders(roots);
    EXPECT_EQ(ReadFile(user() + QStringLiteral("/Photo/ANNA.BMP")), "the user's anna");
    // An album folder that already exists does not stop the first copy: samples whose names are
    // free still arrive, and only the taken name is skipped, compared without case.
    EXPECT_EQ(ReadFile(user() + QStringLiteral("/Photo/bella.jpg")), "sample bella");
    // Comparing the complete list shows that Photo and SYS were reused, with no second photo or
    // sys folder made beside them.
    EXPECT_EQ(
        QDir(user()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
        (QStringList{QStringLiteral("Photo"), QStringLiteral("SYS"), QStringLiteral("Vorsel")}));
    EXPECT_EQ(QDir(user() + QStringLiteral("/Photo")).entryList(QDir::Files),
              (QStringList{QStringLiteral("ANNA.BMP"), QStringLiteral("bella.jpg")}));
    EXPECT_EQ(tavix::IniReadString(user() + QStringLiteral("/SYS/config.ini"),
                                   QStringLiteral("sys"), QStringLiteral("backgrd"), QString()),
              QStringLiteral("linen.bmp"));
}

// The shipped data is never written, also when it is read only (as below /usr).
TEST_F(ProgramRootsTest, LeavesReadOnlyInstalledDataAlone) {
    const ProgramRoots roots = installedRoots();
    // Records path, size and modification time of everything below the data root. Hidden entries
    // are included so that a stray dot file would show, and the list is sorted because
    // QDirIterator promises no order.
    const auto snapshot = [&roots] {
        QStringList entries;
        QDirIterator it(roots.data, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            entries << info.filePath() + u' ' + QString::number(info.size()) + u' ' +
                           info.lastModified().toString(Qt::ISODateWithMs);
        }
        entries.sort();
        return entries;
    };
    QDirIterator it(roots.data, QDir::AllEntries | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Folders keep their execute permission, without which the iterator could not go down into
        // them. The data root itself is not among the entries visited and stays writable, so a new
        // file directly in it would be caught by the snapshot, not by a refused write.
        ASSERT_TRUE(QFile::setPermissions(
            info.filePath(), info.isDir() ? QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther
                                          : QFileDevice::ReadOwner | QFileDevice::ReadOther));
    }
    const QStringList before = snapshot();
    PrepareUserFolders(roots);
    PrepareUserFolders(roots);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(ReadFile(user() + QStringLiteral("/photo/bella.jpg")), "sample bella");
    // The portable program writes nowhere at this step.
    const ProgramRoots portable = DecideProgramRoots(roots.data, user());
    // The data root has dat/pic.dat directly in it, so taken as an executable's folder it counts
    // as portable, and both roots are then the read-only data.
    ASSERT_FALSE(portable.installed);
    PrepareUserFolders(portable);
    EXPECT_EQ(snapshot(), before);

    // Let the temporary folder be removed again.
    QDirIterator back(roots.data, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // Deleting a file needs write permission on its folder, not on the file, so only the folders
    // are changed back.
    while (back.hasNext())
        QFile::setPermissions(back.next(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner);
}

TEST_F(ProgramRootsTest, AUserFolderThatCannotBeMadeIsAClearError) {
    install(QStringLiteral("usr"));
    // A plain file in the place of a parent folder makes creation fail even for root, whom
    // permission bits would not stop.
    write(QStringLiteral("blocked"), "a file where the user's folder should be");
    const ProgramRoots roots =
        DecideProgramRoots(at(QStringLiteral("usr/bin")), at(QStringLiteral("blocked/tavix")));
    // Deciding does not test whether the user's folder can be made; that surfaces only in
    // PrepareUserFolders.
    ASSERT_TRUE(roots.installed);
    try {
        PrepareUserFolders(roots);
        FAIL() << "no error";
    } catch (const tavix::Error& e) {
        // The message has to name the folder concerned, so that the user can tell which path
        // failed.
        EXPECT_NE(std::string(e.what()).find("blocked/tavix"), std::string::npos) << e.what();
    }
}

TEST_F(ProgramRootsTest, PictureFoldersReadTheUsersFilesFirst) {
    const ProgramRoots roots = installedRoots();
    write(QStringLiteral("usr/share/tavix/pic/Spare/shared.bmp"), "shipped shared");
    write(QStringLiteral("usr/share/tavix/pic/Spare/shipped.jpg"), "shipped");
    write(QStringLiteral("usr/share/tavix/pic/Spare/plain.bmp"), "shipped plain");
    WriteFile(user() + QStringLiteral("/pic/spare/Shared.BMP"), "user's shared");
    WriteFile(user() + QStringLiteral("/pic/spare/mine.jpg"), "user's");
    const QStringList both = ContentRoots(roots.user, roots.data);
    EXPECT_EQ(both, (QStringList{roots.user, roots.data}));
    // When both roots are the same folder, as in a portable start, they collapse into one despite
    // the trailing slash, so the folder is not searched twice.
    EXPECT_EQ(ContentRoots(roots.data, roots.data + u'/'), QStringList{roots.data});

    std::optional<QStringList> list;
    tavix::ListFilesInRoots(both, QStringLiteral("\\pic\\Spare\\"),
                            {QStringLiteral("*.bmp"), QStringLiteral("*.jpg")}, list);
    ASSERT_TRUE(list);
    // The user's files come first, pattern by pattern, which puts shared.bmp before mine.jpg. The
    // shipped files follow in the same way, without shared.bmp, because the user's Shared.BMP
    // already stands for that name.
    EXPECT_EQ(*list, (QStringList{"shared.bmp", "mine.jpg", "plain.bmp", "shipped.jpg"}));
    // A folder in neither root still gives a list.
    std::optional<QStringList> none;
    tavix::ListFilesInRoots(both, QStringLiteral("\\pic\\Glasses\\"), {QStringLiteral("*.bmp")},
                            none);
    // An optional without a value would not equal an empty list, so this also proves that a list
    // was set.
    EXPECT_EQ(none, QStringList());

    EXPECT_EQ(ReadFile(ResolveInRoots(both, QStringLiteral("\\pic\\Spare\\shared.bmp"))),
              "user's shared");
    // The user's root has a pic/spare folder but no plain.bmp in it. The search therefore moves on
    // to the shipped root for each file, not for each folder.
    EXPECT_EQ(ReadFile(ResolveInRoots(both, QStringLiteral("\\pic\\Spare\\plain.bmp"))),
              "shipped plain");
    // Nothing anywhere: the path below the user's root, where a write would go.
    EXPECT_EQ(ResolveInRoots(both, QStringLiteral("\\pic\\Spare\\new.bmp")),
              user() + QStringLiteral("/pic/spare/new.bmp"));
}

} // namespace
