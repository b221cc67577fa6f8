/*
 * Tests listing a folder by mask, finding its newest file, packing file times and slotting a new
 * photo into a list, mostly on real files in a temporary folder. A list is passed as an optional:
 * a call with a usable mask creates it if it is unset and appends to it otherwise, while a blank
 * mask leaves it alone. Tests that want a fresh result therefore start from an unset optional, and
 * tests of appending reuse one. The suites on files share one fixture under different names.
 */
#include "catalog/FolderList.h"

#include "TestFiles.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

using tavix::FindNewestFile;
using tavix::ListFiles;
using tavix::test::SetModified;
using tavix::test::WriteFile;

namespace {

// GoogleTest makes a new fixture object for each test, so each starts with an empty folder, which
// QTemporaryDir removes afterwards.
class FolderFixture : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(temp_.isValid()); }
    QString root() const { return temp_.path(); }
    // The root has no slash at its end, so it is added here, and the tests add one where they pass
    // the root as the folder to list.
    QString path(const QString& relative) const { return temp_.path() + u'/' + relative; }
    // One byte of content will do, as the tests look at names and times only.
    void touch(const QString& relative) { WriteFile(path(relative), "x"); }

private:
    QTemporaryDir temp_;
};

using ListFilesTest = FolderFixture;

TEST_F(ListFilesTest, BlankMaskCreatesNothingAndChangesNothing) {
    touch("a.bmp");
    // The last mask shows that a control character counts as blank just as white space does.
    for (const QString& mask : {QString(), QStringLiteral("   "), QStringLiteral(" \t\r\n\x01")}) {
        std::optional<QStringList> absent;
        EXPECT_FALSE(ListFiles(root() + u'/', mask, absent));
        // An unset list lets the caller tell a blank mask from a search that found nothing, which
        // sets an empty one.
        EXPECT_FALSE(absent.has_value()) << "mask [" << mask.toStdString() << "]";

        std::optional<QStringList> present = QStringList{QStringLiteral("keep")};
        EXPECT_FALSE(ListFiles(root() + u'/', mask, present));
        EXPECT_EQ(*present, QStringList{QStringLiteral("keep")});
    }
}

TEST_F(ListFilesTest, MissingFolderOrNoMatchGivesAnEmptyList) {
    touch("a.jpg");
    std::optional<QStringList> list;
    EXPECT_FALSE(ListFiles(path("nosuch/"), QStringLiteral("*.bmp"), list));
    // The missing folder is no error of its own: it gives false and a created, empty list, just as
    // a folder without matches does.
    ASSERT_TRUE(list.has_value());
    EXPECT_TRUE(list->isEmpty());

    EXPECT_FALSE(ListFiles(root() + u'/', QStringLiteral("*.bmp"), list));
    EXPECT_TRUE(list->isEmpty());
}

TEST_F(ListFilesTest, BitmapsComeBeforeJpegsOverTwoCalls) {
    touch("b.jpg");
    touch("c.bmp");
    touch("a.bmp");
    std::optional<QStringList> list;
    EXPECT_TRUE(ListFiles(root() + u'/', QStringLiteral("*.bmp"), list));
    EXPECT_TRUE(ListFiles(root() + u'/', QStringLiteral("*.jpg"), list));
    // Each call sorts its own names and appends them. Sorting the whole list would have put b.jpg
    // between the two bitmaps.
    EXPECT_EQ(*list, (QStringList{"a.bmp", "c.bmp", "b.jpg"}));

    // A second pass appends again: nothing checks for duplicates.
    EXPECT_TRUE(ListFiles(root() + u'/', QStringLiteral("*.bmp"), list));
    EXPECT_EQ(*list, (QStringList{"a.bmp", "c.bmp", "b.jpg", "a.bmp", "c.bmp"}));
}

TEST_F(ListFilesTest, SeveralMasksGiveWhatOneCallPerMaskGives) {
    touch("b.jpg");
    touch("c.bmp");
    touch("Z.bmp");
    touch("a.bmp");
    // U+FB01 sorts before U+1F600 by code point and by UTF-8 bytes, after it in UTF-16 units.
    touch("\uFB01.jpg");
    touch("\U0001F600.jpg");
    const QStringList both{QStringLiteral("*.bmp"), QStringLiteral("*.jpg")};
    std::optional<QStringList> once;
    EXPECT_TRUE(ListFiles(root() + u'/', both, once));
    // In UTF-8 the two special names start with the bytes EF and F0, which gives the order
    // expected here. Their first UTF-16 units are FB01 and D83D, so a plain QString comparison
    // would turn them round.
    EXPECT_EQ(*once,
              (QStringList{"a.bmp", "c.bmp", "z.bmp", "b.jpg", "\uFB01.jpg", "\U0001F600.jpg"}));
    std::optional<QStringList> twice;
    ListFiles(root() + u'/', both[0], twice);
    ListFiles(root() + u'/', both[1], twice);
    // The order of the masks decides the order of the groups, exactly as the order of the calls
    // does.
    EXPECT_EQ(*once, *twice);

    // Blank masks are skipped; all blank creates nothing.
    std::optional<QStringList> absent;
    EXPECT_FALSE(ListFiles(root() + u'/', QStringList{QString(), QStringLiteral(" ")}, absent));
    EXPECT_FALSE(absent.has_value());
    std::optional<QStringList> bitmaps;
    // A blank mask ahead of a usable one neither ends the search nor spoils its result.
    EXPECT_TRUE(ListFiles(root() + u'/', QStringList{QString(), QStringLiteral("*.bmp")}, bitmaps));
    EXPECT_EQ(*bitmaps, (QStringList{"a.bmp", "c.bmp", "z.bmp"}));
    std::optional<QStringList> missing;
    EXPECT_FALSE(ListFiles(path("nosuch/"), both, missing));
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->isEmpty());
}

// Item folders list PNG names last, sorted among themselves like every mask's names; the
// picture masks of the album and the backgrounds leave them out.
TEST_F(ListFilesTest, ItemFoldersListPngNamesAfterTheOthers) {
    for (const char* name : {"b.png", "A.PNG", "c.jpg", "z.bmp", "d.jpeg", "e.gif", "a.bmp"})
        touch(QString::fromUtf8(name));
    std::optional<QStringList> items;
    EXPECT_TRUE(ListFiles(root() + u'/', tavix::ItemPictureMasks(), items));
    // The names come in groups, one for each extension, so c.jpg precedes d.jpeg because of its
    // group. A.PNG is lower-cased before sorting and lands ahead of b.png; the GIF belongs to no
    // group.
    EXPECT_EQ(*items, (QStringList{"a.bmp", "z.bmp", "c.jpg", "d.jpeg", "a.png", "b.png"}));
    std::optional<QStringList> photos;
    EXPECT_TRUE(ListFiles(root() + u'/', tavix::PictureMasks(), photos));
    EXPECT_EQ(*photos, (QStringList{"a.bmp", "z.bmp", "c.jpg", "d.jpeg"}));
}

TEST_F(ListFilesTest, NamesAreLowerCasedAndSortedByTheirLowerCaseBytes) {
    // Upper case 'Z' (0x5a) sorts before '_' (0x5f) but lower case 'z' (0x7a) after it.
    touch("Photo.JPG");
    touch("Z.jpg");
    touch("_.jpg");
    touch("\u00C4rger.JpEg");
    touch("b.Jpg");
    std::optional<QStringList> list;
    EXPECT_TRUE(ListFiles(root() + u'/', QStringLiteral("*.jpg"), list));
    // The bytes of the first letters rise from 5f for the underscore through 62 and 70 to 7a. The
    // fifth file is missing because "*.jpg" does not take the longer extension .JpEg.
    EXPECT_EQ(*list, (QStringList{"_.jpg", "b.jpg", "photo.jpg", "z.jpg"}));
}

TEST_F(ListFilesTest, DirectoriesAndHiddenEntriesAreListed) {
    touch(".hidden.bmp");
    touch("plain.bmp");
    // A folder whose name fits the mask is listed like a file, so a caller can't take each name
    // for a picture it can open.
    ASSERT_TRUE(QDir(root()).mkdir(QStringLiteral("folder.BMP")));
    ASSERT_TRUE(QDir(root()).mkdir(QStringLiteral("other")));
    std::optional<QStringList> list;
    EXPECT_TRUE(ListFiles(root() + u'/', QStringLiteral("*.bmp"), list));
    // The dot, 2e, sorts before the letters, which puts the hidden file first.
    EXPECT_EQ(*list, (QStringList{".hidden.bmp", "folder.bmp", "plain.bmp"}));

    // Without the reset the next call would append to the three names already there.
    list.reset();
    EXPECT_TRUE(ListFiles(root() + u'/', QStringLiteral("*"), list));
    // The bare star takes the remaining folder too, but the entries for the folder itself and its
    // parent do not appear.
    EXPECT_EQ(*list, (QStringList{".hidden.bmp", "folder.bmp", "other", "plain.bmp"}));
}

TEST_F(ListFilesTest, MasksMatchWithoutCase) {
    touch("a.bmp");
    touch("ab.BMP");
    touch("vorsel_1.jpg");
    touch("Vorsel_12.JPG");
    touch("noext");
    struct Case {
        const char* mask;
        QStringList expected;
    };
    // A question mark stands for exactly one character, so "?.bmp" leaves out ab.BMP and
    // "vorsel_?.jpg" leaves out the name ending in 12. The pattern "*.*" takes names without a dot
    // as well, and a dot at the end of a mask matches the end of a name that has no extension, as
    // "*xt." does with noext.
    const Case cases[] = {
        {"*.BMP", {"a.bmp", "ab.bmp"}},
        {"?.bmp", {"a.bmp"}},
        {"A*", {"a.bmp", "ab.bmp"}},
        {"VORSEL_*.jpg", {"vorsel_1.jpg", "vorsel_12.jpg"}},
        {"vorsel_?.jpg", {"vorsel_1.jpg"}},
        {"*.*", {"a.bmp", "ab.bmp", "noext", "vorsel_1.jpg", "vorsel_12.jpg"}},
        {"*.", {"noext"}},
        {"*xt.", {"noext"}},
        {"*EXT", {"noext"}},
        {"*_12.jpg", {"vorsel_12.jpg"}},
        {"*.gif", {}},
    };
    for (const Case& c : cases) {
        // A new list for each mask, or the results would pile up from case to case.
        std::optional<QStringList> list;
        // The return value has to be true exactly when the mask is expected to match something.
        EXPECT_EQ(ListFiles(root() + u'/', QString::fromUtf8(c.mask), list), !c.expected.isEmpty())
            << c.mask;
        // The list can be read even for "*.gif", since a mask that matches nothing still creates
        // it.
        EXPECT_EQ(*list, c.expected) << c.mask;
    }
}

TEST_F(ListFilesTest, FolderIsResolvedWithoutCaseAndWithBackslashes) {
    touch("pic/Hairstyle/HS1.bmp");
    std::optional<QStringList> list;
    // Backslashes separate folders here, and PIC and hairstyle find pic and Hairstyle even on a
    // file system that tells case apart.
    EXPECT_TRUE(
        ListFiles(root() + QStringLiteral("\\PIC\\hairstyle\\"), QStringLiteral("*.bmp"), list));
    EXPECT_EQ(*list, QStringList{QStringLiteral("hs1.bmp")});
}

using FindNewestFileTest = FolderFixture;

TEST_F(FindNewestFileTest, TakesTheNewestAndTheFirstOnTies) {
    const QDateTime base(QDate(2024, 3, 9), QTime(10, 20, 30));
    touch("vorsel_1.jpg");
    touch("vorsel_2.JPG");
    touch("vorsel_3.jpg");
    touch("vorsel_4.bmp");
    SetModified(path("vorsel_1.jpg"), base);
    // 10:20:31 and 10:20:30 pack to the same two-second stamp: the first enumerated wins.
    SetModified(path("vorsel_2.JPG"), base.addSecs(3600));
    // One hour after the base is 11:20:30 and this is 11:20:31. The stamp stores seconds halved,
    // so both give 15 and tie.
    SetModified(path("vorsel_3.jpg"), base.addSecs(3601));
    // The latest file of all, but its extension does not fit the mask, so it must not win.
    SetModified(path("vorsel_4.bmp"), base.addSecs(7200));

    QString name = QStringLiteral("before");
    EXPECT_TRUE(FindNewestFile(root() + u'/', QStringLiteral("Vorsel_*.jpg"), name));
    // The winner is returned in lower case, although the file on disk ends in .JPG.
    EXPECT_EQ(name, QStringLiteral("vorsel_2.jpg"));
}

TEST_F(FindNewestFileTest, NoMatchOrBlankMaskLeavesTheName) {
    touch("a.bmp");
    QString name = QStringLiteral("before");
    EXPECT_FALSE(FindNewestFile(root() + u'/', QStringLiteral("*.jpg"), name));
    EXPECT_FALSE(FindNewestFile(path("missing/"), QStringLiteral("*.bmp"), name));
    EXPECT_FALSE(FindNewestFile(root() + u'/', QStringLiteral("  "), name));
    // Three failed searches have left the name as it was, so a caller can put a default there
    // beforehand.
    EXPECT_EQ(name, QStringLiteral("before"));
}

TEST_F(FindNewestFileTest, AStampOfZeroNeverWins) {
    // Before 1980 there is no DOS time: the match counts but never becomes the newest.
    touch("old.jpg");
    SetModified(path("old.jpg"), QDateTime(QDate(1975, 1, 1), QTime(12, 0)));
    QString name = QStringLiteral("before");
    // True means that something matched, not that the name was set; a caller that relies on the
    // name has to allow for this.
    EXPECT_TRUE(FindNewestFile(root() + u'/', QStringLiteral("*.jpg"), name));
    EXPECT_EQ(name, QStringLiteral("before"));
}

TEST_F(FolderFixture, DosFileTimePacksLocalTime) {
    touch("f.bin");
    SetModified(path("f.bin"), QDateTime(QDate(2023, 5, 17), QTime(13, 45, 31)));
    // The year counts from 1980, so 2023 is 43; it sits above four bits for the month and five for
    // the day.
    const std::uint32_t date = (43u << 9) | (5u << 5) | 17u;
    // The 31 seconds are halved and rounded down to 15, as five bits can't hold 59.
    const std::uint32_t time = (13u << 11) | (45u << 5) | 15u;
    // The date fills the upper 16 bits, so a later day outweighs any time of day.
    EXPECT_EQ(static_cast<std::uint32_t>(tavix::DosFileTime(path("f.bin"))), (date << 16) | time);
    // Looked up without regard to case, like every other path.
    EXPECT_EQ(static_cast<std::uint32_t>(tavix::DosFileTime(path("F.BIN"))), (date << 16) | time);
    // A missing file gives zero, the same value as a time that can't be packed.
    EXPECT_EQ(tavix::DosFileTime(path("missing.bin")), 0);
}

} // namespace

// A new album photo joins the list where a fresh listing would put it: after every BMP name,
// among the ".jpg" names by their lower-cased bytes and before the ".jpeg" ones, spelled as
// written.
TEST(InsertJpegName, AfterTheBitmapsInOrder) {
    struct Case {
        QStringList list;
        QString name;
        QStringList expected;
    };
    // Names are compared in lower case but inserted unchanged, so Bob.jpg goes between a.jpg and
    // c.jpg. An equal name goes after the one present and neither is dropped, as with A.jpg. The
    // accented name starts with the byte c3 in UTF-8 and so follows z, 7a. The last case shows
    // that .JPEG is recognised whatever its case.
    const std::vector<Case> cases = {
        {{}, "bob.jpg", {"bob.jpg"}},
        {{"z.bmp"}, "a.jpg", {"z.bmp", "a.jpg"}},
        {{"b.bmp", "a.jpg", "c.jpg"}, "Bob.jpg", {"b.bmp", "a.jpg", "Bob.jpg", "c.jpg"}},
        {{"a.jpg"}, "0.jpg", {"0.jpg", "a.jpg"}},
        {{"a.bmp", "b.jpg"}, "z.jpg", {"a.bmp", "b.jpg", "z.jpg"}},
        {{"a.jpg", "b.jpg"}, "A.jpg", {"a.jpg", "A.jpg", "b.jpg"}},
        {{"a.jpg", "é.jpg"}, "z.jpg", {"a.jpg", "z.jpg", "é.jpg"}},
        {{"b.bmp", "b.jpg", "a.jpeg"}, "c.jpg", {"b.bmp", "b.jpg", "c.jpg", "a.jpeg"}},
        {{"a.jpeg", "z.JPEG"}, "m.jpg", {"m.jpg", "a.jpeg", "z.JPEG"}},
    };
    for (const Case& c : cases) {
        // The insertion changes the list in place, so it works on a copy and the failure message
        // can still show the original.
        QStringList list = c.list;
        tavix::InsertJpegName(list, c.name);
        EXPECT_EQ(list, c.expected)
            << c.list.join(',').toStdString() << " + " << c.name.toStdString();
    }
}
