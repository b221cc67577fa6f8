// A customer's saved looks: chosen by member name without case, newest first, unreadable files
// left out; a rename carries the looks along, changing the name and nothing else.

#include "doc/LookHistory.h"

#include "doc/Render.h"
#include "support/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavix;
using namespace tavix::test;

namespace {

const QRect kPhotoPlace(88, 7, 489, 506);
const QRect kLogoPlace(8, 472, 100, 30);

// Builds the same look whenever it gets the same arguments, so a test can make it again later and
// compare it with what was read from disk. The seed sets the photo's pixels.
LookFile LookOf(const QString& member, const QDateTime& date, std::uint64_t seed) {
    LookFile look;
    Composition& c = look.composition;
    c = Composition::Standard(kPhotoPlace, kLogoPlace);
    c.choose(c.photoIndex(), Sprinkled(60, 70, seed, 1), {LayerSource::Kind::Folder, "p.bmp"}, {},
             kPhotoPlace);
    look.memberName = member;
    look.date = date;
    look.itemDescriptions = {{"HS1", "短发"}};
    // Rendered last, because the thumbnail is drawn from the composition and has to show the photo
    // chosen above.
    look.thumbnail = MakeLookThumbnail(RenderComposite(c, 1));
    return look;
}

QDateTime Day(int month, int day) {
    // The fixed offset of eight hours (28800 seconds) keeps the dates independent of the time zone
    // of the machine running the test.
    return QDateTime(QDate(2026, month, day), QTime(10, 0), Qt::OffsetFromUTC, 8 * 3600);
}

// A file that cannot be opened reads as empty, so a lost file shows up as a mismatch against
// non-empty bytes.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT returns from this helper only; the calling test is marked as failed but runs on.
void Put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Reduces the looks to bare file names in the order given, so one comparison checks both choice
// and order.
QStringList Names(const std::vector<SavedLook>& looks) {
    QStringList names;
    for (const SavedLook& l : looks)
        names << QFileInfo(l.path).fileName();
    return names;
}

// A save folder with Anna's looks under three spellings, Bob's, and files that are no looks or
// are cut short.
class LookHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const struct {
            const char* file;
            const char* member;
            QDateTime date;
        } looks[] = {
            {"Vorsel_1.look", "Anna", Day(1, 2)},   {"Vorsel_2.look", "anna", Day(3, 1)},
            {"Vorsel_3.look", "ANNA", QDateTime()}, {"Vorsel_4.look", "Bob", Day(5, 5)},
            {"Vorsel_5.look", "Anna", Day(3, 1)},   {"Vorsel_10.look", "Anna", Day(3, 1)},
        };
        // Each file gets its own seed, counted from 1 in table order: Vorsel_2.look has seed 2,
        // which the rename test relies on to rebuild it.
        std::uint64_t seed = 1;
        for (const auto& l : looks)
            WriteLookFile(path(l.file), LookOf(QString::fromUtf8(l.member), l.date, seed++));
        Put(path("junk.look"), "not a look at all");
        // Anna's newest look, cut short after its pictures: its header reads, but it cannot open.
        const QByteArray whole = EncodeLook(LookOf("Anna", Day(6, 1), seed++));
        Put(path("Vorsel_7.look"), whole.left(whole.size() - 6));
        Put(path("Vorsel_6.jpg"), "a picture, not a look");
    }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QString folder() const { return dir_.path(); }

private:
    // The folder is deleted with the fixture, and each test gets a fresh one, so files renamed or
    // damaged in one test do not reach another.
    QTemporaryDir dir_;
};

TEST_F(LookHistoryTest, AMembersLooksNewestFirstWithoutCase) {
    // Three looks share the date Day(3, 1). Their numbers decide, highest first: 10, 5, 2, where
    // plain text order would put 10 next to 1. The look without a date comes last.
    const QStringList anna = {"Vorsel_10.look", "Vorsel_5.look", "Vorsel_2.look", "Vorsel_1.look",
                              "Vorsel_3.look"};
    const struct {
        const char* member;
        QStringList want;
    } cases[] = {
        {"anna", anna}, {"ANNA", anna}, {"Bob", {"Vorsel_4.look"}}, {"Bo", {}}, {"", {}},
    };
    // "Bo" finds nothing although Bob has a look: the whole name must match. An empty name finds
    // nothing either.
    for (const auto& c : cases) {
        const std::vector<SavedLook> got = MemberLooks(folder(), QString::fromUtf8(c.member));
        EXPECT_EQ(Names(got), c.want) << c.member;
        for (const SavedLook& l : got)
            EXPECT_TRUE(l.header.thumbnail.isNull()) << "a list reads no thumbnail";
    }
    EXPECT_TRUE(MemberLooks(folder() + "/missing", "anna").empty());
}

TEST_F(LookHistoryTest, ARenameCarriesTheLooksAlongAndChangesNothingElse) {
    const QByteArray bob = Bytes(path("Vorsel_4.look"));
    const QByteArray before = Bytes(path("Vorsel_2.look"));
    // A damaged header is left as it is, under its old name.
    QByteArray damaged = Bytes(path("Vorsel_1.look"));
    // An XOR with a nonzero value is sure to change the byte. Byte 20 follows the length at bytes
    // 16 to 19, which stays intact.
    damaged[20] = static_cast<char>(damaged[20] ^ 0x55);
    Put(path("Vorsel_1.look"), damaged);

    // Five readable looks belong to Anna; the damaged one drops out, leaving four. The cut-short
    // Vorsel_7.look is not counted.
    EXPECT_EQ(RenameMemberLooks(folder(), "ANNA", "王小明"), 4);

    EXPECT_TRUE(MemberLooks(folder(), "anna").empty());
    EXPECT_EQ(Names(MemberLooks(folder(), "王小明")),
              QStringList({"Vorsel_10.look", "Vorsel_5.look", "Vorsel_2.look", "Vorsel_3.look"}));
    EXPECT_EQ(Bytes(path("Vorsel_4.look")), bob);
    EXPECT_EQ(Bytes(path("Vorsel_1.look")), damaged);

    const QByteArray after = Bytes(path("Vorsel_2.look"));
    EXPECT_EQ(after, WithMemberName(before, "王小明"));
    const LookFile read = ReadLookFile(path("Vorsel_2.look"));
    const LookFile want = LookOf("anna", Day(3, 1), 2);
    EXPECT_EQ(read.memberName, QStringLiteral("王小明"));
    EXPECT_EQ(read.date, want.date);
    EXPECT_EQ(read.itemDescriptions, want.itemDescriptions);
    EXPECT_EQ(read.composition.layer(read.composition.photoIndex()).shown,
              want.composition.layer(want.composition.photoIndex()).shown);
    // Everything but the header chunk is the old file's, byte for byte.
    const auto headerEnd = [](const QByteArray& b) {
        // Bytes 16 to 19 hold the length, lowest byte first: 44, 1, 0, 0 gives 44 + 256 = 300, so
        // the chunk ends at 324. Reading them as unsigned keeps values above 127 from turning
        // negative.
        const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + 16;
        return 24 + qsizetype(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24);
    };
    EXPECT_EQ(after.left(12), before.left(12));
    EXPECT_EQ(after.mid(headerEnd(after)), before.mid(headerEnd(before)));
    // The new name takes 9 bytes in UTF-8 and "anna" 4, so the header grows by 5.
    EXPECT_EQ(headerEnd(after) - headerEnd(before), QByteArray("王小明").size() - 4);
    EXPECT_THROW(WithMemberName(damaged, "x"), LookError);
    EXPECT_THROW(WithMemberName(before, QString(kMaxLookTextBytes + 1, QLatin1Char('a'))),
                 LookError);
}

} // namespace
