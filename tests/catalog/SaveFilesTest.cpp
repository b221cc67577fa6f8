/*
 * Checks how new files get their names and how they are written or renamed, each time against real
 * files in a temporary folder that is deleted with its QTemporaryDir. Most tests fill a folder,
 * make the call, then compare the returned name, the contents and the full folder listing. The
 * listing matters as much as the result, since it shows a leftover temporary file or an entry that
 * should not have been touched. Existing names count without regard to case, so several tests mix
 * upper and lower case.
 */
#include "catalog/SaveFiles.h"

#include "imaging/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <vector>

using namespace tavix;

namespace {

// The ASSERT macros return from this helper alone: a failed write marks the test as failed, but
// the calling test carries on.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so the tests compare with non-empty contents to
// tell a missing file from a present one.
QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and System bring in dot files and dangling links, which a plain listing would leave out.
// The order is case-sensitive, upper case first, and expected lists must follow it. A missing
// folder gives an empty list.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(SaveName, FirstFreeNumberAmongLowerCasedNames) {
    struct Case {
        QStringList names;
        QString expected;
    };
    // With 1 and 3 taken the first gap is 2. The name with 01 does not take number 1, a duplicate
    // counts once, and another suffix, a doubled suffix, a prefix or no suffix takes no number.
    const std::vector<Case> cases = {
        {{}, "Vorsel_1"},
        {{"vorsel_1.jpg", "vorsel_3.jpg"}, "Vorsel_2"},
        {{"vorsel_01.jpg"}, "Vorsel_1"},
        {{"vorsel_2.jpg", "vorsel_1.jpg", "vorsel_3.jpg"}, "Vorsel_4"},
        {{"vorsel_1.jpg", "vorsel_1.jpg"}, "Vorsel_2"},
        {{"vorsel_1.jpeg", "vorsel_1.jpg.jpg", "xvorsel_1.jpg", "vorsel_1"}, "Vorsel_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstFreeSaveName(c.names), c.expected) << c.names.join(',').toStdString();
}

TEST(SaveInSeries, TakesTheFirstFreeNameWhateverTheCaseOfExistingFiles) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    Write(folder + "Vorsel_1.jpg", "one");
    Write(folder + "VORSEL_3.JPG", "three");
    Write(folder + "vorsel_01.jpg", "zero one");
    EXPECT_EQ(SaveInSeries(folder, "new data"), "Vorsel_2.jpg");
    EXPECT_EQ(Read(folder + "Vorsel_2.jpg"), "new data");
    // Number 2 went to the save above and 3 is held by the upper-case file, so the next free one
    // is 4.
    EXPECT_EQ(SaveInSeries(folder, "next"), "Vorsel_4.jpg");
    EXPECT_EQ(Read(folder + "Vorsel_1.jpg"), "one");
    EXPECT_EQ(Read(folder + "VORSEL_3.JPG"), "three");
    // Nothing but the saved files: no temporary file stays behind.
    EXPECT_EQ(Entries(folder), QStringList({"VORSEL_3.JPG", "Vorsel_1.jpg", "Vorsel_2.jpg",
                                            "Vorsel_4.jpg", "vorsel_01.jpg"}));
}

TEST(SaveInSeries, SheetsHaveASeriesOfTheirOwn) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    Write(folder + "Vorsel_1.jpg", "photo");
    Write(folder + "Vorsel_2.jpg", "photo");
    Write(folder + "VORSEL_1.PDF", "sheet");
    // Only names with the suffix being saved take numbers: the upper-case PDF holds 1, so the
    // sheet gets 2, while the two photos push the next photo to 3.
    EXPECT_EQ(SaveInSeries(folder, "%PDF", ".pdf"), "Vorsel_2.pdf");
    EXPECT_EQ(SaveInSeries(folder, "photo"), "Vorsel_3.jpg");
    EXPECT_EQ(Read(folder + "VORSEL_1.PDF"), "sheet");
}

// The camera's photo: the member name cleaned as a rename cleans it, unless a JPEG or BMP of
// that name exists in any case; otherwise (and for a name that is no plain file name) the next
// free customer_N.
TEST(SaveAlbumPhoto, NameFromTheMemberOrTheNextCustomerNumber) {
    struct Case {
        QStringList existing;
        QString member;
        QString expected;
    };
    // A JPEG or BMP blocks the member's name, but .jpeg and .png files do not. The fallback also
    // skips taken numbers in any case: Customer_1.bmp and customer_3.jpg leave 2. The 300-letter
    // name is longer than the 255 bytes common file systems allow.
    const std::vector<Case> cases = {
        {{}, "bob", "bob.jpg"},
        {{"anna.jpg"}, " \tBob \r\n", "Bob.jpg"},
        {{"BOB.BMP"}, "bob", "customer_1.jpg"},
        {{"bob.JPG"}, "Bob", "customer_1.jpg"},
        {{"bob.jpeg", "bob.png"}, "bob", "bob.jpg"},
        {{}, "", "customer_1.jpg"},
        {{}, "   ", "customer_1.jpg"},
        {{}, "a/b", "customer_1.jpg"},
        {{}, "..", "customer_1.jpg"},
        {{"Customer_1.bmp", "customer_3.jpg"}, "", "customer_2.jpg"},
        {{"customer_1.jpg", "customer_2.jpg"}, "customer_1", "customer_3.jpg"},
        {{}, QString(300, u'x'), "customer_1.jpg"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString folder = dir.path() + "/";
        for (const QString& name : c.existing)
            Write(folder + name, "old");
        const QString what = c.member + " over " + c.existing.join(',');
        EXPECT_EQ(SaveAlbumPhoto(folder, "new", c.member), c.expected) << what.toStdString();
        EXPECT_EQ(Read(folder + c.expected), "new") << what.toStdString();
        for (const QString& name : c.existing)
            EXPECT_EQ(Read(folder + name), "old") << what.toStdString();
        // Exactly one entry more than before: the new photo and no temporary file.
        EXPECT_EQ(Entries(folder).size(), c.existing.size() + 1) << what.toStdString();
    }
}

TEST(SaveAlbumPhoto, MissingFolderThrowsAndWritesNothing) {
    QTemporaryDir dir;
    EXPECT_THROW(SaveAlbumPhoto(dir.path() + "/photo/", "new", "bob"), Error);
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

TEST(SaveInSeries, NewFileNeverReplacesAnEntryOfItsName) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    Write(folder + "Vorsel_1.jpg", "old");
    // The link's target does not exist, so an ordinary existence check, which follows links, would
    // call this name free.
    ASSERT_TRUE(QFile::link(folder + "nowhere", folder + "Vorsel_2.jpg"));
    EXPECT_FALSE(WriteNewFile(folder, "Vorsel_1.jpg", "new"));
    EXPECT_FALSE(WriteNewFile(folder, "Vorsel_2.jpg", "new"));
    EXPECT_EQ(Read(folder + "Vorsel_1.jpg"), "old");
    EXPECT_TRUE(QFileInfo(folder + "Vorsel_2.jpg").isSymLink());
    EXPECT_TRUE(WriteNewFile(folder, "Vorsel_3.jpg", "new"));
    EXPECT_EQ(Read(folder + "Vorsel_3.jpg"), "new");
    EXPECT_EQ(Entries(folder), QStringList({"Vorsel_1.jpg", "Vorsel_2.jpg", "Vorsel_3.jpg"}));
}

TEST(SaveInSeries, UnwritableFolderThrowsAndLeavesNothing) {
    QTemporaryDir dir;
    const QString missing = dir.path() + "/Vorsel/";
    EXPECT_THROW(SaveInSeries(missing, "data"), Error);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A file where the folder should be.
    Write(dir.path() + "/File", "x");
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: it must name
    // the folder.
    try {
        SaveInSeries(dir.path() + "/File/", "data");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf(dir.path() + "/File"), -1) << e.what();
    }
    EXPECT_EQ(Read(dir.path() + "/File"), "x");
}

TEST(SaveInSeries, FailedWriteLeavesNeitherPartialNorTemporaryFile) {
    // A file size limit makes the write fail part way, as a full disk would.
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit drops, so the old value can be put back without privileges. The 100000
    // bytes saved below are well past 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        SaveInSeries(folder, QByteArray(100000, 'x'));
    } catch (const Error&) {
        threw = true;
    }
    // The limit holds for the whole process, so it is lifted before any expectation is checked and
    // before later tests write files.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
    EXPECT_TRUE(Entries(folder).isEmpty()) << Entries(folder).join(',').toStdString();
}

TEST(Rename, CasesWithinTheAlbumFolder) {
    struct Case {
        const char* what;
        QStringList files; // present before, each holding its own name
        QString oldName, newName;
        bool renamed;
        QStringList after;
    };
    // A clash is judged without case, except with the file being renamed itself: anna.bmp may
    // become Anna.bmp, but not BOB.bmp while bob.bmp exists. Asking for the name already on disk
    // counts as success.
    const std::vector<Case> cases = {
        {"plain", {"anna.bmp"}, "anna.bmp", "Kate.bmp", true, {"Kate.bmp"}},
        {"change of case only", {"anna.bmp"}, "anna.bmp", "Anna.bmp", true, {"Anna.bmp"}},
        {"onto another file",
         {"anna.bmp", "bob.bmp"},
         "anna.bmp",
         "bob.bmp",
         false,
         {"anna.bmp", "bob.bmp"}},
        {"onto another file in another case",
         {"anna.bmp", "bob.bmp"},
         "anna.bmp",
         "BOB.bmp",
         false,
         {"anna.bmp", "bob.bmp"}},
        {"old file gone", {"bob.bmp"}, "anna.bmp", "kate.bmp", false, {"bob.bmp"}},
        {"old name found without case", {"Anna.BMP"}, "anna.bmp", "kate.bmp", true, {"kate.bmp"}},
        {"same name on disk already", {"Anna.bmp"}, "anna.bmp", "Anna.bmp", true, {"Anna.bmp"}},
        {"separator", {"anna.bmp"}, "anna.bmp", "../anna.bmp", false, {"anna.bmp"}},
        {"backslash", {"anna.bmp"}, "anna.bmp", "a\\b.bmp", false, {"anna.bmp"}},
        {"dot dot", {"anna.bmp"}, "anna.bmp", "..", false, {"anna.bmp"}},
        {"empty", {"anna.bmp"}, "anna.bmp", "", false, {"anna.bmp"}},
        {"old name with separator", {"anna.bmp"}, "../anna.bmp", "kate.bmp", false, {"anna.bmp"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        // The album sits one level down so that a name with ../ that got through would leave a
        // trace in the temporary folder, where the last check of the loop looks.
        const QString folder = dir.path() + "/photo/";
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& f : c.files)
            Write(folder + f, f.toUtf8());
        EXPECT_EQ(RenameWithoutReplacing(folder, c.oldName, c.newName), c.renamed) << c.what;
        EXPECT_EQ(Entries(folder), c.after) << c.what;
        // Every file keeps its content: nothing was replaced.
        for (const QString& f : c.files) {
            // A renamed file is gone under its old name, so only names present both before and
            // after are read.
            if (c.after.contains(f)) {
                EXPECT_EQ(Read(folder + f), f.toUtf8()) << c.what;
            }
        }
        EXPECT_EQ(Entries(dir.path()), QStringList{"photo"}) << c.what;
    }
}

} // namespace
