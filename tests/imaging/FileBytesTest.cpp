/*
 * Checks that file reading accepts regular files up to a byte limit and turns down pipes, devices,
 * folders and broken links with a reason. The fixture builds such entries in a temporary folder,
 * and the picture loaders are then tried on some of them. A reader that opened a pipe in the
 * ordinary way would hang the test instead of failing it.
 */
#include "imaging/FileBytes.h"

#include "imaging/Bmp.h"
#include "imaging/Error.h"
#include "imaging/Jpeg.h"
#include "imaging/PictureFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tavix;

namespace {

class FileBytes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString at(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    void write(const char* name, const QByteArray& bytes) const {
        QFile f(at(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A failed ASSERT leaves only this helper, not the test that called it. The file is closed
        // when f goes out of scope, before the test reads it.
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // A named pipe nobody writes to: opening it the ordinary way waits for ever.
    void pipe(const char* name) const {
        ASSERT_EQ(::mkfifo(QFile::encodeName(at(name)).constData(), 0600), 0);
    }
    void link(const char* name, const QString& target) const {
        ASSERT_TRUE(QFile::link(target, at(name)));
    }

private:
    QTemporaryDir dir_;
};

TEST_F(FileBytes, ReadsOnlyRegularFilesWithinTheLimit) {
    write("ten", "0123456789");
    write("eleven", "0123456789A");
    write("empty", "");
    link("link-to-ten", at("ten"));
    pipe("fifo");
    link("link-to-fifo", at("fifo"));
    link("zero", QStringLiteral("/dev/zero"));
    link("dangling", at("nothing here"));
    ASSERT_TRUE(QDir(at("")).mkdir(QStringLiteral("folder")));

    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;
    };
    const Case cases[] = {
        {"ten", QByteArray("0123456789")},
        {"link-to-ten", QByteArray("0123456789")},
        {"empty", QByteArray()},
        {"eleven", std::nullopt}, // one byte over the limit
        {"fifo", std::nullopt},
        {"link-to-fifo", std::nullopt},
        {"zero", std::nullopt}, // a device reads without end
        {"dangling", std::nullopt},
        {"missing", std::nullopt},
        {"folder", std::nullopt},
    };
    // An empty file counts as success: it must give a value with no bytes and no problem text. The
    // limit of 10 is inclusive, so ten bytes pass and eleven do not.
    for (const Case& c : cases) {
        QString problem;
        const std::optional<QByteArray> got = ReadRegularFile(at(c.name), 10, &problem);
        EXPECT_EQ(got, c.bytes) << c.name;
        EXPECT_EQ(problem.isEmpty(), c.bytes.has_value())
            << c.name << ": " << problem.toStdString();
    }
}

TEST_F(FileBytes, PicturesThatAreNotRegularFilesAreDamagedOnes) {
    pipe("x.jpg");
    pipe("x.bmp");
    link("zero.jpg", QStringLiteral("/dev/zero"));
    for (const char* name : {"x.jpg", "x.bmp", "zero.jpg"}) {
        EXPECT_THROW(LoadPictureByExtension(at(name)), ImageError) << name;
        try {
            ReadPictureFile(at(name));
            // Reached only if no exception came, which would otherwise let the test pass silently.
            ADD_FAILURE() << name;
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(LoadJpegFileScaled(at("x.jpg"), 1, 1), ImageError);
}

} // namespace
