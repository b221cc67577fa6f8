/*
 * Checks how paths written with backslashes or slashes, in any case, are matched to the names
 * really on disk. A fixture builds a small tree in a temporary folder afresh for each of its
 * tests, and the tables run one tail at a time through ResolveAppPath, with expected results given
 * relative to that folder. The last test needs no tree and compares ApplicationDirectory with what
 * the system reports for the running process.
 */
#include "catalog/Paths.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

using tavix::ResolveAppPath;
using tavix::test::WriteFile;

namespace {

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        WriteFile(root() + QStringLiteral("/pic/Hairstyle/hs1.BMP"), "x");
        WriteFile(root() + QStringLiteral("/pic/BackGround/tile.bmp"), "x");
        // Three siblings that differ only in case. This needs a case-sensitive file system, since
        // elsewhere they would collapse into one folder and leave nothing to choose between.
        WriteFile(root() + QStringLiteral("/Vorsel/keep"), "x");
        WriteFile(root() + QStringLiteral("/vorsel/keep"), "x");
        WriteFile(root() + QStringLiteral("/VORSEL/keep"), "x");
        WriteFile(root() + QStringLiteral("/Photo/a.jpg"), "x");
    }
    QString root() const { return temp_.path(); }

private:
    QTemporaryDir temp_;
};

TEST_F(PathsTest, ResolvesEveryComponentWithoutCase) {
    struct Case {
        const char* tail;
        const char* expected; // below the root
    };
    // VorSel matches none of the three spellings exactly. V (0x56) sorts before v (0x76) and O
    // (0x4F) before o (0x6F), so the order is VORSEL, Vorsel, vorsel and the first is taken.
    const Case cases[] = {
        {"\\pic\\hairstyle\\HS1.bmp", "/pic/Hairstyle/hs1.BMP"},
        {"\\PIC\\BACKGROUND\\", "/pic/BackGround/"},
        {"/pic/hairstyle/hs1.bmp", "/pic/Hairstyle/hs1.BMP"},
        // Missing components are kept as written, below the folders that do exist.
        {"\\pic\\hairstyle\\New.jpg", "/pic/Hairstyle/New.jpg"},
        {"\\NoSuch\\Dir\\x.jpg", "/NoSuch/Dir/x.jpg"},
        // An exact spelling wins; otherwise the first in byte order of the names.
        {"\\vorsel\\", "/vorsel/"},
        {"\\VORSEL\\", "/VORSEL/"},
        {"\\VorSel\\", "/VORSEL/"},
        {"\\photo\\", "/Photo/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveAppPath(root(), QString::fromUtf8(c.tail)),
                  root() + QString::fromUtf8(c.expected))
            << c.tail;
    }
    // A trailing separator on the application directory changes nothing.
    EXPECT_EQ(ResolveAppPath(root() + u'/', QStringLiteral("\\photo\\a.jpg")),
              root() + QStringLiteral("/Photo/a.jpg"));
}

TEST_F(PathsTest, NeverLeavesTheApplicationDirectory) {
    struct Case {
        const char* tail;
        const char* expected;
    };
    // A ".." is dropped rather than climbing a level, so the second row ends in
    // /pic/BackGround/x.bmp and not in /x.bmp. Single dots and doubled separators vanish as well.
    const Case cases[] = {
        {"\\..\\..\\etc\\passwd", "/etc/passwd"},
        {"\\pic\\BackGround\\..\\..\\..\\x.bmp", "/pic/BackGround/x.bmp"},
        {"/../x", "/x"},
        {"\\\\pic\\\\.\\hairstyle//hs1.bmp", "/pic/Hairstyle/hs1.BMP"},
        {"..", ""},
    };
    for (const Case& c : cases) {
        const QString resolved = ResolveAppPath(root(), QString::fromUtf8(c.tail));
        EXPECT_EQ(resolved, root() + QString::fromUtf8(c.expected)) << c.tail;
        EXPECT_FALSE(QDir::cleanPath(resolved).split(u'/').contains(QStringLiteral("..")));
    }
}

TEST_F(PathsTest, ResolvesAnAbsolutePath) {
    EXPECT_EQ(tavix::ResolveCaseInsensitive(root() + QStringLiteral("/PIC\\hairstyle/HS1.BMP")),
              root() + QStringLiteral("/pic/Hairstyle/hs1.BMP"));
    // The missing last folder keeps both its spelling and its trailing slash.
    EXPECT_EQ(tavix::ResolveCaseInsensitive(root() + QStringLiteral("/pic/nothing/")),
              root() + QStringLiteral("/pic/nothing/"));
}

TEST(ApplicationDirectoryTest, IsTheFolderOfTheRunningProgram) {
    // Linux links /proc/self/exe to the running binary. Both sides are made canonical so that a
    // symbolic link in the path cannot make them differ.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    ASSERT_FALSE(exe.isEmpty());
    EXPECT_EQ(QFileInfo(tavix::ApplicationDirectory()).canonicalFilePath(),
              QFileInfo(exe).absolutePath());
}

} // namespace
