// Looks: every save writes its editable look beside the JPEG under the same number, a look that
// cannot be written leaves the JPEG and says so, a bad look file changes nothing, and opening a
// look (by the open-photo button or on the command line) is one step of the history.

#include "doc/Categories.h"
#include "doc/LookFile.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/FakePlatform.h"
#include "support/LookShop.h"
#include "support/SaveAlbumSupport.h"
#include "support/UiTestSupport.h"
#include "ui/EditHistory.h"
#include "ui/FrmTavix.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tavix;
using namespace tavix::test;

namespace {

std::uint32_t Crc32(const char* data, qsizetype size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Every chunk's checksum made right again after a change inside a payload.
QByteArray WithChunkChecksums(QByteArray bytes) {
    const auto u32At = [&bytes](qsizetype at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
        return v;
    };
    qsizetype at = 12;
    while (at + 12 <= bytes.size()) {
        const qsizetype length = u32At(at + 4);
        if (length > bytes.size() - at - 12)
            break;
        const QByteArray covered = bytes.mid(at, 4) + bytes.mid(at + 8, length);
        std::uint32_t sum = Crc32(covered.constData(), covered.size());
        for (int i = 0; i < 4; ++i, sum >>= 8)
            bytes[at + 8 + length + i] = static_cast<char>(sum & 0xFF);
        at += 12 + length;
    }
    return bytes;
}

} // namespace

class LooksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        package_ = PackedLookShop();
        QVERIFY(!package_.isEmpty());
        // A look saved by the program from a dressed stage, with one item mirrored.
        Shop maker(package_);
        for (const Step& s : Dressed({{Tool::Edit, "GL"}, {Tool::Click, "Over"}}))
            maker.run(s);
        maker.save();
        dressedLook_ = maker.read("Vorsel_1.look");
        QVERIFY(!dressedLook_.isEmpty());
    }

    // The photo and its look take one number; a number any of them has taken is skipped.
    void lookAndPhotoShareTheirNumber() {
        Shop shop(package_);
        shop.run({Tool::Apply, "HS"});
        WriteBytes(shop.saves() + "Vorsel_1.look", "taken");
        WriteBytes(shop.saves() + "VORSEL_2.JPG", "taken");
        WriteBytes(shop.saves() + "vorsel_3.LOOK", "taken");
        shop.save();
        shop.save();
        QCOMPARE(shop.platform().messages, QStringList());
        QCOMPARE(shop.saved(),
                 (QStringList{"VORSEL_2.JPG", "Vorsel_1.look", "Vorsel_4.jpg", "Vorsel_4.look",
                              "Vorsel_5.jpg", "Vorsel_5.look", "vorsel_3.LOOK"}));
        QCOMPARE(shop.read("Vorsel_1.look"), QByteArray("taken"));
        const LookFile look = ReadLookFile(shop.saves() + "Vorsel_4.look");
        QCOMPARE(look.composition.layer(look.composition.indexOf(CategoryByPrefix("HS"))).itemKey,
                 QStringLiteral("HS1_1"));
    }

    // A look that cannot be written leaves the photo saved and says so.
    void unwrittenLookLeavesThePhoto_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("name taken meanwhile") << "name";
        QTest::newRow("folder read-only meanwhile") << "read-only";
    }
    void unwrittenLookLeavesThePhoto() {
        QFETCH(QString, obstacle);
        // Whether this machine can make a folder read-only is asked of a folder of its own,
        // before the program runs: inside the save, a folder that stays writable is a failure.
        if (obstacle == "read-only") {
            QTemporaryDir probe;
            if (!ReadOnlyFolder(probe.path()).ok())
                QSKIP("this file system cannot make a folder read-only");
        }
        Shop shop(package_);
        std::unique_ptr<ReadOnlyFolder> readOnly;
        shop.w().beforeLookWriteForTests = [&] {
            if (obstacle == "name")
                WriteBytes(shop.saves() + "Vorsel_1.look", "somebody else's");
            else
                readOnly = std::make_unique<ReadOnlyFolder>(shop.saves());
        };
        shop.save();
        if (obstacle == "read-only")
            QVERIFY(readOnly != nullptr && readOnly->ok());
        readOnly.reset();
        QCOMPARE(shop.platform().errors, QStringList());
        QCOMPARE(shop.platform().messages.size(), 1);
        const QString message = shop.platform().messages.first();
        QVERIFY2(message.contains("Vorsel_1.jpg") && message.contains("Vorsel_1.look"),
                 qPrintable(message));
        // The question is still asked.
        QCOMPARE(shop.platform().questions.size(), 1);
        QVERIFY(!shop.read("Vorsel_1.jpg").isEmpty());
        // The photo is there; no temporary file is left.
        const QStringList expected = obstacle == "name"
                                         ? QStringList{"Vorsel_1.jpg", "Vorsel_1.look"}
                                         : QStringList{"Vorsel_1.jpg"};
        QCOMPARE(shop.saved(), expected);
        if (obstacle == "name")
            QCOMPARE(shop.read("Vorsel_1.look"), QByteArray("somebody else's"));
    }

    // Bad look files: a message naming the file, and the stage and its history as they were.
    // Each kind is offered to the open-photo button and to the command line of one program.
    void badLookChangesNothing_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind :
             {"damaged", "cut short", "newer major version", "absurd layer",
              "picture does not decode", "empty", "folder", "pipe", "missing", "not a look"})
            QTest::newRow(kind) << kind;
    }
    void badLookChangesNothing() {
        QFETCH(QString, kind);
        const QByteArray good = dressedLook();
        QVERIFY(good.size() > 100);

        Shop shop(package_);
        shop.run({Tool::Apply, "GL"});
        const QString path = shop.dir.path() + QStringLiteral("/bad.look");
        QByteArray bytes = good;
        if (kind == "damaged") {
            bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x5A);
        } else if (kind == "cut short") {
            bytes.truncate(bytes.size() - 20);
        } else if (kind == "newer major version") {
            bytes[8] = 2; // the major version, right after the magic
        } else if (kind == "absurd layer") {
            bytes = EncodeAbsurdLayer(good);
        } else if (kind == "picture does not decode") {
            bytes = EncodeUndecodablePicture(good);
        } else if (kind == "empty") {
            bytes.clear();
        } else if (kind == "not a look") {
            bytes = shop.dir.readFile(QStringLiteral("photo/customer.jpg"));
        }
        QVERIFY(kind == "empty" || !bytes.isEmpty());
        if (kind == "folder")
            QDir().mkpath(path);
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind != "missing")
            WriteBytes(path, bytes);

        const Composition before = shop.w().CaptureComposition();
        const int steps = shop.w().History->count();
        shop.openByButton(path);
        QCOMPARE(shop.platform().errors.size(), 1);
        QString message = shop.platform().errors.first();
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY(shop.w().CaptureComposition().sameAs(before));
        QCOMPARE(shop.w().History->count(), steps);

        message.clear();
        try {
            shop.w().OpenPhotoArgument({QStringLiteral("tavix"), path});
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY(shop.w().CaptureComposition().sameAs(before));
        QCOMPARE(shop.w().History->count(), steps);
    }

    // Opening a look is one step: undo brings the composition before it back, redo the look.
    void undoAfterOpeningBringsThePreviousLookBack() {
        const QByteArray look = dressedLook();
        Shop shop(package_, "customer.bmp");
        shop.run({Tool::Apply, "NL"});
        const Composition before = shop.w().CaptureComposition();
        const int steps = shop.w().History->count();
        shop.dir.writeFile(QStringLiteral("a.look"), look);
        shop.openByButton(shop.dir.path() + QStringLiteral("/a.look"));
        QCOMPARE(shop.platform().errors, QStringList());
        const Composition opened = shop.w().CaptureComposition();
        QVERIFY(!opened.sameAs(before));
        QCOMPARE(shop.w().History->count(), steps + 1);
        ClickControl(shop.w().ImgBtUndo);
        QVERIFY(shop.w().CaptureComposition().sameAs(before));
        ClickControl(shop.w().ImgBtRedo);
        QVERIFY(shop.w().CaptureComposition().sameAs(opened));
    }

    // On the command line a look is found relative to the folder the program started in, and
    // the message for a file it cannot open names look files.
    void commandLineTakesRelativeLooks() {
        const QByteArray look = dressedLook();
        Shop shop(package_, "customer.bmp");
        shop.dir.writeFile(QStringLiteral("here/Vorsel_3.look"), look);
        const QString old = QDir::currentPath();
        QDir::setCurrent(shop.dir.path() + QStringLiteral("/here"));
        shop.w().OpenPhotoArgument({QStringLiteral("tavix"), QStringLiteral("Vorsel_3.look")});
        QDir::setCurrent(old);
        const Composition c = shop.w().CaptureComposition();
        QCOMPARE(c.layer(c.indexOf(CategoryByPrefix("HS"))).itemKey, QStringLiteral("HS1_1"));
        try {
            shop.w().OpenPhotoArgument({QStringLiteral("tavix"), shop.dir.path() + "/x.png"});
            QFAIL("no error");
        } catch (const std::exception& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral(".look")), e.what());
        }
    }

    // The desktop's open dialog lists looks beside the picture types, together and alone.
    void openDialogOffersLooks() {
        QStringList filters;
        QTimer::singleShot(0, [&filters] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            filters = dialog->nameFilters();
            dialog->reject();
        });
        QCOMPARE(platform().openPictureFileName(nullptr), QString());
        QVERIFY2(!filters.isEmpty() && filters.first().contains(QStringLiteral("*.jpg")) &&
                     filters.first().contains(QStringLiteral("*.look")),
                 qPrintable(filters.join(u';')));
        QVERIFY(filters.filter(QStringLiteral("*.look")).size() == 2);
    }

private:
    QByteArray dressedLook() const { return dressedLook_; }

    // The look with its first layer's place made wider than any stage (written by the program's
    // own writer, so only the size is wrong).
    static QByteArray EncodeAbsurdLayer(const QByteArray& good) {
        LookFile look = DecodeLook(good);
        std::vector<CompositionLayer> layers = look.composition.layers();
        layers.front().place.setWidth(kMaxLookCoordinate);
        look.composition = Composition(std::move(layers));
        return EncodeLook(look);
    }
    // The photo's JPEG without its start marker, inside an otherwise sound file.
    static QByteArray EncodeUndecodablePicture(const QByteArray& good) {
        const LookFile look = DecodeLook(good);
        QByteArray bytes = EncodeLook(look);
        const qsizetype at = bytes.indexOf(look.photoJpeg);
        if (look.photoJpeg.isEmpty() || at < 0)
            return {};
        bytes[at] = 0;
        bytes[at + 1] = 0;
        return WithChunkChecksums(bytes);
    }

    QByteArray package_;
    QByteArray dressedLook_;
};

QTEST_MAIN(LooksTest)
#include "looks_test.moc"
