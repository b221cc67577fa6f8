// Looks: every save writes its editable look beside the JPEG under the same number, and a look
// opened again (by the open-photo button or on the command line) replaces the composition as
// one step and saves the same JPEG, byte for byte, with or without its catalog.

#include "doc/Categories.h"
#include "doc/LookFile.h"
#include "face/FaceLandmarks.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/FakePlatform.h"
#include "support/SaveAlbumSupport.h"
#include "support/TestFace.h"
#include "support/UiTestSupport.h"
#include "ui/EditHistory.h"
#include "ui/FaceService.h"
#include "ui/FrmTavix.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace tavix;
using namespace tavix::test;

namespace {

template <typename PixelOf> QImage Drawn(int width, int height, PixelOf pixelOf) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = pixelOf(x, y);
    }
    return img;
}

bool InEllipse(int x, int y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

constexpr QRgb kWhite = 0xFFFFFFFFu;

// The customer's photo, 300 x 310, with eyes at (120,140) and (180,140) for the stand-in face.
QImage Photo() {
    return Drawn(300, 310, [](int x, int y) -> QRgb {
        for (const int eyeX : {120, 180})
            if (InEllipse(x, y, eyeX, 140, 7, 5))
                return qRgb(35, 30, 60);
        if (InEllipse(x, y, 150, 165, 70, 80))
            return qRgb(225 - (x - 80) / 4, 185 - (y - 85) / 5, 150);
        return qRgb(80 + y / 5, 105 + y / 6, 140 + x / 4);
    });
}

FaceLandmarks PhotoFace() {
    FaceLandmarks f = FrontalTestFace();
    for (QPointF& p : f.points)
        p += QPointF(20, 40);
    return f;
}

QImage Hair() {
    return Drawn(330, 270, [](int x, int y) -> QRgb {
        const bool cap =
            InEllipse(x, y, 165, 150, 162, 147) && !InEllipse(x, y, 165, 202, 120, 128);
        const bool fringe = x >= 60 && x < 165 && y >= 70 && y < 70 + (165 - x) / 2;
        return cap || fringe ? qRgb(60 + y / 5, 40 + x / 12, 25) : kWhite;
    });
}

// Glasses with a red mark on the left ring, so that a mirror shows.
QImage Glasses() {
    return Drawn(200, 70, [](int x, int y) -> QRgb {
        if (x >= 50 && x < 60 && y >= 4 && y < 9)
            return qRgb(220, 20, 20);
        for (const int cx : {55, 145}) {
            const double d = std::hypot(x - cx, y - 36);
            if (d >= 26 && d < 31)
                return qRgb(40, 40, 45);
            if (d < 26)
                return qRgb(190, 215, 245 - y);
        }
        return x >= 84 && x < 116 && y >= 29 && y < 35 ? qRgb(40, 40, 45) : kWhite;
    });
}

QImage EarDrop() {
    return Drawn(30, 90, [](int x, int y) -> QRgb {
        if (x >= 14 && x < 17 && y >= 2 && y < 50)
            return qRgb(200, 160, 40);
        return InEllipse(x, y, 15, 62, 11, 14) ? qRgb(30, 150 + y / 2, 90) : kWhite;
    });
}

QImage Necklace() {
    return Drawn(160, 80, [](int x, int y) -> QRgb {
        if (InEllipse(x, y, 80, 66, 9, 11))
            return qRgb(200, 30, 40);
        const double d = std::hypot(x - 80.0, y + 45.0);
        return d >= 98 && d < 102 ? qRgb(210, 175, 60) : kWhite;
    });
}

QImage Logo() {
    return Drawn(60, 20, [](int x, int y) -> QRgb {
        return y >= 4 && y < 16 && x >= 4 && x < 56 && (x / 6) % 2 == 0 ? qRgb(20, 60, 140)
                                                                        : qRgb(250, 245, 230);
    });
}

AppDirFixture::Package ShopPackage() {
    AppDirFixture::Package p;
    const auto item = [&p](const char* id, const QImage& layer, QColor thumbnail) {
        const QString name = QString::fromLatin1(id);
        p.bitmaps.append({name, SolidPicture(45, 55, thumbnail)});
        p.bitmaps.append({name + QStringLiteral("_1"), layer});
    };
    item("HS1", Hair(), Qt::darkRed);
    item("GL1", Glasses(), Qt::darkGray);
    item("ED1", EarDrop(), Qt::darkGreen);
    item("NL1", Necklace(), Qt::darkBlue);
    p.bitmaps.append({QStringLiteral("logo"), Logo()});
    p.goodsinfo = QStringLiteral("HS1=hair\r\nGL1=glasses\r\nED1=drop\r\nNL1=chain\r\n");
    p.fitinfo = QStringLiteral("HS1 51 161 279 161\nGL1 55 36 145 36\nED1 15 2 15 76\n"
                               "NL1 3 19 157 19\n");
    return p;
}

// --- what a row does to the stage, as a user does it ---

enum class Tool { Apply, Edit, Click, Angle, Turn, Camera };

struct Step {
    Tool tool;
    const char* what = ""; // category prefix ("PH": the photo) or tool button
    int a = 0;             // clockwise degrees
};

struct Row {
    const char* name;
    const char* photo; // the album's one photo
    std::vector<Step> steps;
};

std::vector<Step> Dressed(std::vector<Step> more = {}) {
    std::vector<Step> steps{
        {Tool::Apply, "HS"}, {Tool::Apply, "GL"}, {Tool::Apply, "ED"}, {Tool::Apply, "NL"}};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows{
        {"plain JPEG photo", "customer.jpg", Dressed()},
        {"BMP photo", "customer.bmp", Dressed()},
        {"turned", "customer.jpg",
         Dressed({{Tool::Edit, "HS"}, {Tool::Angle, "", 20}, {Tool::Turn}})},
        {"mirrored", "customer.jpg",
         Dressed({{Tool::Edit, "GL"},
                  {Tool::Click, "Over"},
                  {Tool::Edit, "ED"},
                  {Tool::Click, "Over"}})},
        {"hidden", "customer.jpg", Dressed({{Tool::Edit, "NL"}, {Tool::Click, "Eye"}})},
        {"glasses blended", "customer.jpg", Dressed({{Tool::Edit, "GL"}, {Tool::Click, "Eye"}})},
        {"edited photo", "customer.jpg",
         Dressed({{Tool::Edit, "PH"}, {Tool::Click, "Over"}, {Tool::Angle, "", -5}, {Tool::Turn}})},
        {"camera photo", "customer.jpg", Dressed({{Tool::Camera}})},
        {"fitted", "customer.jpg", Dressed({{Tool::Click, "FaceFit"}})},
    };
    return rows;
}

// The shop's program folder: a catalog (or none: the items have left it), an album and the
// save folder.
struct Shop {
    explicit Shop(const QByteArray& package, const char* photo = "customer.jpg") {
        if (!package.isEmpty())
            dir.writeFile(QStringLiteral("dat/pic.dat"), package);
        if (photo != nullptr)
            dir.writePicture(QStringLiteral("photo/") + QLatin1String(photo), Photo());
        dir.makeFolder(QStringLiteral("Vorsel"));
        program = std::make_unique<StartedProgram>(dir.path());
        w().Faces->useAnalyser([](const QImage& picture) -> std::optional<FaceLandmarks> {
            if (picture.size() == QSize(300, 310))
                return PhotoFace();
            return std::nullopt;
        });
    }
    TFrmTavix& w() const { return program->w(); }
    FakePlatform& platform() const { return program->platform; }
    QString saves() const { return dir.path() + QStringLiteral("/Vorsel/"); }
    QStringList saved() const {
        return QDir(saves()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    QByteArray read(const QString& name) const { return dir.readFile("Vorsel/" + name); }

    void run(const Step& s) {
        switch (s.tool) {
        case Tool::Apply:
            ClickControl(w().buttonOf(CategoryByPrefix(QLatin1String(s.what))));
            ClickControl(w().ImgScobox.at(0));
            break;
        case Tool::Edit:
            (QByteArray(s.what) == "PH" ? w().MItemPhoto
                                        : w().menuItemOf(CategoryByPrefix(QLatin1String(s.what))))
                ->trigger();
            break;
        case Tool::Click:
            if (QByteArray(s.what) == "FaceFit")
                QTRY_VERIFY(w().Faces->photoState() == FaceService::Photo::Found &&
                            w().Faces->photoKey() == w().ImgPhoto->Picture().cacheKey());
            ClickControl(w().findChild<TImage*>(QStringLiteral("ImgBt") + QLatin1String(s.what)));
            break;
        case Tool::Angle:
            for (int i = 0; i < 200 && shownAngle() != s.a; ++i)
                w().StepAngle(shownAngle() > s.a);
            QCOMPARE(shownAngle(), s.a);
            break;
        case Tool::Turn:
            platform().cursor = QPoint(-5000, -5000);
            ClickControl(w().ImgBtTurn, QPoint(8, 8));
            break;
        case Tool::Camera:
            w().KeepCameraPicture(Drawn(300, 310, [](int x, int y) {
                return Photo().pixel(299 - x, y); // another face: the photo mirrored
            }));
            break;
        }
    }
    int shownAngle() const {
        const int n = w().LabAngle->text().toInt();
        return w().State.AngleCounterClockwise ? -n : n;
    }

    void save() { ClickControl(w().ImgBtSavePhoto); }
    void openByButton(const QString& path) {
        platform().nextOpenFileName = path;
        ClickControl(w().ImgBtOpenPhoto);
    }

    AppDirFixture dir;
    std::unique_ptr<StartedProgram> program;
};

// Makes a folder unwritable even for the superuser (immutable), or by its mode for others.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(path) {
        if (geteuid() != 0) {
            ok_ = byMode_ = QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
            return;
        }
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~ReadOnlyFolder() {
        if (byMode_)
            QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (fd_ >= 0) {
            int flags = 0;
            if (ok_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd_);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool ok() const { return ok_; }

private:
    QString path_;
    int fd_ = -1;
    bool ok_ = false;
    bool byMode_ = false;
};

// The look file of a dressed stage, saved by the program itself, with the bytes of its JPEG.
struct SavedLook {
    QByteArray look;
    QByteArray jpeg;
};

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
        AppDirFixture packed;
        QVERIFY(packed.writePackage(ShopPackage()));
        package_ = packed.readFile(QStringLiteral("dat/pic.dat"));
        QVERIFY(!package_.isEmpty());
    }

    void reopenedLookSavesTheSameJpeg_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < Rows().size(); ++i)
            QTest::newRow(Rows()[i].name) << static_cast<int>(i);
    }
    void reopenedLookSavesTheSameJpeg() {
        QFETCH(int, index);
        const Row& row = Rows()[static_cast<std::size_t>(index)];
        SavedLook saved;
        {
            Shop shop(package_, row.photo);
            for (const Step& step : row.steps) {
                shop.run(step);
                if (QTest::currentTestFailed())
                    return;
            }
            shop.w().State.SaveScale = 3;
            shop.save();
            QCOMPARE(shop.platform().errors, QStringList());
            QCOMPARE(shop.platform().messages, QStringList());
            QVERIFY(shop.saved().contains(QStringLiteral("Vorsel_1.look")));
            saved = {shop.read(QStringLiteral("Vorsel_1.look")),
                     shop.read(QStringLiteral("Vorsel_1.jpg"))};
            QVERIFY(!saved.jpeg.isEmpty());

            // What the look holds beside the composition.
            const LookFile look = DecodeLook(saved.look);
            QCOMPARE(look.saveScale, 3);
            QCOMPARE(look.memberName, QString::fromLatin1(row.name) == "camera photo"
                                          ? QStringLiteral("customer_1")
                                          : QStringLiteral("customer"));
            QCOMPARE(look.itemDescriptions.value(QStringLiteral("HS1_1")), QStringLiteral("hair"));
            QCOMPARE(look.itemDescriptions.value(QStringLiteral("NL1_1")), QStringLiteral("chain"));
            QVERIFY(!look.thumbnail.isNull());
            QVERIFY(look.date.isValid());
            const bool unedited = QString::fromLatin1(row.name) != "edited photo" &&
                                  QString::fromLatin1(row.photo).endsWith(".jpg");
            QCOMPARE(!look.photoJpeg.isEmpty(), unedited);
            if (unedited && QString::fromLatin1(row.name) != "camera photo")
                QCOMPARE(look.photoJpeg, shop.dir.readFile(QStringLiteral("photo/customer.jpg")));
        }
        // Opened on a fresh start, with the catalog and without it (and without the album).
        for (const bool withCatalog : {true, false}) {
            Shop shop(withCatalog ? package_ : QByteArray(),
                      withCatalog ? "customer.bmp" : nullptr);
            const QString path = shop.dir.path() + QStringLiteral("/opened.look");
            shop.dir.writeFile(QStringLiteral("opened.look"), saved.look);
            if (withCatalog)
                shop.openByButton(path);
            else
                shop.w().OpenPhotoArgument({QStringLiteral("tavix"), path});
            QCOMPARE(shop.platform().errors, QStringList());
            shop.w().State.SaveScale = 3;
            shop.save();
            QCOMPARE(shop.platform().messages, QStringList());
            QCOMPARE(shop.saved(), (QStringList{"Vorsel_1.jpg", "Vorsel_1.look"}));
            QVERIFY2(shop.read(QStringLiteral("Vorsel_1.jpg")) == saved.jpeg,
                     withCatalog ? "with the catalog" : "without the catalog");
            // The look saved again holds the same composition: a third save agrees too.
            const LookFile again = DecodeLook(shop.read(QStringLiteral("Vorsel_1.look")));
            QCOMPARE(again.composition.size(), DecodeLook(saved.look).composition.size());
            QCOMPARE(again.itemDescriptions, DecodeLook(saved.look).itemDescriptions);
            QCOMPARE(again.memberName, DecodeLook(saved.look).memberName);
        }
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
        Shop shop(package_);
        std::unique_ptr<ReadOnlyFolder> readOnly;
        shop.w().beforeLookWriteForTests = [&] {
            if (obstacle == "name")
                WriteBytes(shop.saves() + "Vorsel_1.look", "somebody else's");
            else
                readOnly = std::make_unique<ReadOnlyFolder>(shop.saves());
        };
        shop.save();
        if (obstacle == "read-only" && !readOnly->ok())
            QSKIP("this file system cannot make the folder read-only");
        readOnly.reset();
        QCOMPARE(shop.platform().errors, QStringList());
        QCOMPARE(shop.platform().messages.size(), 1);
        const QString message = shop.platform().messages.first();
        QVERIFY2(message.contains("Vorsel_1.jpg") && message.contains("Vorsel_1.look"),
                 qPrintable(message));
        // The photo is there and the question is still asked; no temporary file is left.
        QCOMPARE(shop.platform().questions.size(), 1);
        QVERIFY(!shop.read("Vorsel_1.jpg").isEmpty());
        const QStringList expected = obstacle == "name"
                                         ? QStringList{"Vorsel_1.jpg", "Vorsel_1.look"}
                                         : QStringList{"Vorsel_1.jpg"};
        QCOMPARE(shop.saved(), expected);
        if (obstacle == "name")
            QCOMPARE(shop.read("Vorsel_1.look"), QByteArray("somebody else's"));
    }

    // Bad look files: a message naming the file, and the stage and its history as they were.
    void badLookChangesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("byButton");
        for (const char* kind :
             {"damaged", "cut short", "newer major version", "absurd layer",
              "picture does not decode", "empty", "folder", "pipe", "missing", "not a look"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, button").arg(kind))) << kind << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, command line").arg(kind)))
                << kind << false;
        }
    }
    void badLookChangesNothing() {
        QFETCH(QString, kind);
        QFETCH(bool, byButton);
        QByteArray good;
        {
            Shop maker(package_);
            maker.run({Tool::Apply, "HS"});
            maker.save();
            good = maker.read("Vorsel_1.look");
        }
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
        if (kind == "folder")
            QDir().mkpath(path);
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind != "missing")
            WriteBytes(path, bytes);

        const Composition before = shop.w().CaptureComposition();
        const int steps = shop.w().History->count();
        QString message;
        if (byButton) {
            shop.openByButton(path);
            QCOMPARE(shop.platform().errors.size(), 1);
            message = shop.platform().errors.first();
        } else {
            try {
                shop.w().OpenPhotoArgument({QStringLiteral("tavix"), path});
                QFAIL("no error");
            } catch (const std::exception& e) {
                message = QString::fromUtf8(e.what());
            }
        }
        QVERIFY2(message.contains(path), qPrintable(message));
        QVERIFY(shop.w().CaptureComposition().sameAs(before));
        QCOMPARE(shop.w().History->count(), steps);
    }

    // Opening a look is one step: undo brings the composition before it back, redo the look.
    void undoAfterOpeningBringsThePreviousLookBack() {
        QByteArray look;
        {
            Shop maker(package_);
            for (const Step& s : Dressed({{Tool::Edit, "GL"}, {Tool::Click, "Over"}}))
                maker.run(s);
            maker.save();
            look = maker.read("Vorsel_1.look");
        }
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
        QByteArray look;
        {
            Shop maker(package_);
            maker.run({Tool::Apply, "HS"});
            maker.save();
            look = maker.read("Vorsel_1.look");
        }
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

private:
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
};

QTEST_MAIN(LooksTest)
#include "looks_test.moc"
