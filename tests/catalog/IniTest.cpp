/*
 * Reads and writes single settings in an ini file through IniReadString and IniWriteString, using
 * files in a temporary folder. Read tests write a whole file and ask for keys; write tests change
 * one key and compare the file byte by byte, so that foreign lines, line ends and odd bytes are
 * seen to survive. The rest set up files that cannot or must not be read or replaced, and expect
 * the default from a read and, from a write, an error that leaves them as they were.
 */
#include "TestFiles.h"
#include "catalog/IniFile.h"
#include "imaging/Error.h"

#include <gtest/gtest.h>

using tavix::IniReadString;
using tavix::IniWriteString;
using tavix::test::ReadFile;
using tavix::test::WriteFile;

namespace {

class IniTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        file_ = temp_.path() + QStringLiteral("/config.ini");
    }
    QString dir() const { return temp_.path(); }
    const QString& file() const { return file_; }

private:
    QTemporaryDir temp_;
    QString file_;
};

// Each odd spot has a use: blanks around name and value, quotes, a line that is no key, one key
// name in two sections, and bytes above 0x7F that a text conversion could spoil.
const QByteArray kSample = "; remembered background\r\n"
                           "[Sys]\r\n"
                           "  BackGrd =  a.bmp \t\r\n"
                           "quoted=\" spaced \"\r\n"
                           "odd line without equals\r\n"
                           "\r\n"
                           "[other]\r\n"
                           "backgrd=b.bmp\r\n"
                           "bytes=\xb7\xa2\xd0\xcd\xff\r\n";

TEST_F(IniTest, ReadsWithTheProfileRules) {
    WriteFile(file(), kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"sys", "backgrd", "a.bmp"},      // names without case, value trimmed
        {" SYS ", "\tBACKGRD ", "a.bmp"}, // names trimmed
        {"other", "backgrd", "b.bmp"},    // the section decides
        {"sys", "quoted", " spaced "},    // quotes go, the blanks inside them stay
        {"sys", "odd line without equals", "default"},
        {"sys", "missing", "default"},
        {"missing", "backgrd", "default"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IniReadString(file(), QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                QStringLiteral("default")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    }
    EXPECT_EQ(IniReadString(dir() + QStringLiteral("/none.ini"), "sys", "backgrd", "d"),
              QStringLiteral("d"));
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/none.ini")));
    // Keys before the first section belong to none; the first section and key of a name win.
    WriteFile(file(),
              "backgrd=outside\n[sys]\nbackgrd=first\nBACKGRD=second\n[SYS]\nbackgrd=third\n");
    EXPECT_EQ(IniReadString(file(), "sys", "backgrd", "d"), QStringLiteral("first"));
    // The write picks the same line as the read, the first backgrd of the first [sys], and leaves
    // the later ones.
    IniWriteString(file(), "Sys", "BackGrd", "new");
    EXPECT_EQ(ReadFile(file()),
              "backgrd=outside\n[sys]\nbackgrd=new\nBACKGRD=second\n[SYS]\nbackgrd=third\n");
    // A folder is not a settings file.
    EXPECT_EQ(IniReadString(dir(), "sys", "backgrd", "d"), QStringLiteral("d"));
}

TEST_F(IniTest, ReadsAtMost2047Characters) {
    // One value is over the limit and must be cut, the other exactly at it and must come back
    // whole.
    WriteFile(file(),
              "[sys]\nlong=" + QByteArray(3000, 'x') + "\nshort=" + QByteArray(2047, 'y') + "\n");
    EXPECT_EQ(IniReadString(file(), "sys", "long", ""), QString(2047, u'x'));
    EXPECT_EQ(IniReadString(file(), "sys", "short", ""), QString(2047, u'y'));
}

TEST_F(IniTest, WritesKeepEveryOtherByte) {
    struct Case {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        QByteArray expected;
    };
    // A changed line is written anew as name=value: the indent and blanks go, but the name keeps
    // the file's spelling, BackGrd, not the caller's. A new key goes behind the last key of its
    // section with the file's CR LF, and a deletion takes the whole line out.
    const Case cases[] = {
        {"existing key, found without case", "SYS", "backgrd", "c.jpg",
         "; remembered background\r\n[Sys]\r\nBackGrd=c.jpg\r\nquoted=\" spaced \"\r\n"
         "odd line without equals\r\n\r\n[other]\r\nbackgrd=b.bmp\r\n"
         "bytes=\xb7\xa2\xd0\xcd\xff\r\n"},
        {"new key after the last key of its section", "other", "new", "1",
         "; remembered background\r\n[Sys]\r\n  BackGrd =  a.bmp \t\r\nquoted=\" spaced \"\r\n"
         "odd line without equals\r\n\r\n[other]\r\nbackgrd=b.bmp\r\n"
         "bytes=\xb7\xa2\xd0\xcd\xff\r\nnew=1\r\n"},
        {"new section at the end", "fresh", "k", "v",
         "; remembered background\r\n[Sys]\r\n  BackGrd =  a.bmp \t\r\nquoted=\" spaced \"\r\n"
         "odd line without equals\r\n\r\n[other]\r\nbackgrd=b.bmp\r\n"
         "bytes=\xb7\xa2\xd0\xcd\xff\r\n[fresh]\r\nk=v\r\n"},
        {"empty value deletes the key", "sys", "BACKGRD", "",
         "; remembered background\r\n[Sys]\r\nquoted=\" spaced \"\r\n"
         "odd line without equals\r\n\r\n[other]\r\nbackgrd=b.bmp\r\n"
         "bytes=\xb7\xa2\xd0\xcd\xff\r\n"},
        {"deleting a missing key changes nothing", "sys", "missing", "", kSample},
    };
    for (const Case& c : cases) {
        // Each case starts from the same bytes, not from the result of the one before.
        WriteFile(file(), kSample);
        IniWriteString(file(), QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                       QString::fromUtf8(c.value));
        EXPECT_EQ(ReadFile(file()), c.expected) << c.what;
        // An empty value has deleted the key, so there is nothing to read back.
        if (*c.value != '\0') {
            EXPECT_EQ(
                IniReadString(file(), QString::fromUtf8(c.section), QString::fromUtf8(c.key), "d"),
                QString::fromUtf8(c.value))
                << c.what;
        }
    }
}

TEST_F(IniTest, EmptyValueDeletesSoTheDefaultComesBack) {
    IniWriteString(file(), "sys", "backgrd", "a.bmp");
    EXPECT_EQ(IniReadString(file(), "sys", "backgrd", "d"), QStringLiteral("a.bmp"));
    IniWriteString(file(), "sys", "backgrd", "");
    EXPECT_EQ(IniReadString(file(), "sys", "backgrd", "d"), QStringLiteral("d"));

    // Deleting from a file that is not there creates nothing.
    const QString none = dir() + QStringLiteral("/none.ini");
    IniWriteString(none, "sys", "backgrd", "");
    EXPECT_FALSE(QFileInfo::exists(none));
}

TEST_F(IniTest, WriteCreatesTheFileAndKeepsANonAsciiName) {
    const QString name = QString::fromUtf8("背景 1.bmp");
    IniWriteString(file(), "sys", "backgrd", name);
    // A new file gets plain LF ends and the name in the local 8-bit encoding.
    EXPECT_EQ(ReadFile(file()), "[sys]\nbackgrd=" + name.toLocal8Bit() + "\n");
    EXPECT_EQ(IniReadString(file(), "SYS", "Backgrd", ""), name);

    // A file without a final line end gets one before the new section.
    WriteFile(file(), "[a]\nx=1");
    IniWriteString(file(), "b", "y", "2");
    EXPECT_EQ(ReadFile(file()), "[a]\nx=1\n[b]\ny=2\n");
    // The key belongs to [a], so it goes in after x=1 and not at the end of the file.
    IniWriteString(file(), "a", "z", "3");
    EXPECT_EQ(ReadFile(file()), "[a]\nx=1\nz=3\n[b]\ny=2\n");
}

void ExpectWriteFailure(const QString& fileName) {
    try {
        // Reaching the next line means no exception came; any type other than tavix::Error passes
        // the catch and fails the test in the framework.
        IniWriteString(fileName, "sys", "backgrd", "a.bmp");
        ADD_FAILURE() << "no error for " << fileName.toStdString();
    } catch (const tavix::Error& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to write to " + fileName.toStdString());
    }
}

// A pipe, a device or an oversized file reads as a missing one and is never written over.
TEST_F(IniTest, OnlyASmallRegularFileIsRead) {
    const QByteArray start = "[sys]\r\nbackgrd=a.bmp\r\n";
    const qsizetype limit = qsizetype(1) << 20;
    const QString atLimit = dir() + QStringLiteral("/at-limit.ini");
    // start is 22 bytes long, so 1048554 fillers bring the file to exactly 1 << 20 bytes; the next
    // file has one more. The filler holds no "=", so it cannot add a key.
    WriteFile(atLimit, start + QByteArray(limit - start.size(), ';'));
    const QString overLimit = dir() + QStringLiteral("/over-limit.ini");
    WriteFile(overLimit, start + QByteArray(limit - start.size() + 1, ';'));
    const QString pipe = dir() + QStringLiteral("/pipe.ini");
    // Opening a pipe that has no writer blocks by default, so a read that opened it blindly would
    // hang the test.
    tavix::test::MakePipe(pipe);
    const QString zero = dir() + QStringLiteral("/zero.ini");
    // Reading /dev/zero yields bytes without end, and the link gives it an ordinary name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));

    EXPECT_EQ(IniReadString(atLimit, "sys", "backgrd", "def"), "a.bmp");
    for (const QString& unreadable : {overLimit, pipe, zero}) {
        EXPECT_EQ(IniReadString(unreadable, "sys", "backgrd", "def"), "def")
            << unreadable.toStdString();
        ExpectWriteFailure(unreadable);
    }
    // The failed write neither cut the large file nor put a regular file in the pipe's place.
    EXPECT_EQ(QFileInfo(overLimit).size(), limit + 1);
    EXPECT_EQ(QFileInfo(pipe).isFile(), false);
}

TEST_F(IniTest, FailedWriteThrowsAndLeavesTheOldFile) {
    const QString inMissingFolder = dir() + QStringLiteral("/sys/config.ini");
    ExpectWriteFailure(inMissingFolder);
    EXPECT_FALSE(QFileInfo::exists(dir() + QStringLiteral("/sys")));

    // A folder where the file should be: not replaced, not emptied.
    const QString folder = dir() + QStringLiteral("/taken.ini");
    WriteFile(folder + QStringLiteral("/inside"), "kept");
    ExpectWriteFailure(folder);
    EXPECT_EQ(ReadFile(folder + QStringLiteral("/inside")), "kept");
    // Deleting there fails silently.
    EXPECT_NO_THROW(IniWriteString(folder, "sys", "backgrd", ""));
}

TEST_F(IniTest, FailedWriteInAReadOnlyFolderKeepsTheOldFile) {
    // The superuser may write despite the mode bits, so the failure under test would not occur.
    if (!tavix::test::PermissionsBite())
        GTEST_SKIP() << "permissions do not apply to the superuser";
    WriteFile(file(), kSample);
    // The file itself stays writable; what is taken away is adding, renaming or removing entries
    // in its folder.
    QFile::setPermissions(dir(), QFile::ReadOwner | QFile::ExeOwner);
    ExpectWriteFailure(file());
    EXPECT_NO_THROW(IniWriteString(file(), "sys", "backgrd", ""));
    // Given back before the checks, so that the temporary folder can be emptied afterwards.
    QFile::setPermissions(dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ReadFile(file()), kSample);
    // Hidden files are listed too, so a temporary file left by the failed write would show.
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
}

TEST_F(IniTest, UnreadableFileIsNeverReplaced) {
    if (!tavix::test::PermissionsBite())
        GTEST_SKIP() << "permissions do not apply to the superuser";
    WriteFile(file(), kSample);
    // Writing would be possible but the old content cannot be read, so a write would lose every
    // other key.
    QFile::setPermissions(file(), QFile::WriteOwner);
    ExpectWriteFailure(file());
    QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(ReadFile(file()), kSample);
}

} // namespace
