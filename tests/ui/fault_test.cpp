// Faults from outside the program: full or read-only disks, settings that cannot be written,
// album files that change under the running program, damaged and oversized catalog content.
// In every case the user sees the error or a "No Image" slot, nothing already on disk is lost,
// no partial file is left and the window keeps working.

#include "catalog/PageLoaders.h"
#include "catalog/ResourceWriter.h"
#include "forms/TImage.h"
#include "imaging/Jpeg.h"
#include "support/AppDirFixture.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

using namespace tavix;
using namespace tavix::test;

namespace {

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size(), qPrintable(path));
}

// A small tmpfs over a folder of the fixture (superuser only). Empty reason() when mounted.
class Tmpfs {
public:
    Tmpfs(const QString& folder, int kilobytes) : folder_(QFile::encodeName(folder)) {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        if (::mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) != 0)
            reason_ = QStringLiteral("cannot mount a tmpfs here: ") +
                      QString::fromLocal8Bit(std::strerror(errno));
        else
            mounted_ = true;
    }
    ~Tmpfs() {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool setReadOnly(bool readOnly) {
        const unsigned long flags =
            readOnly ? (MS_REMOUNT | MS_RDONLY) : static_cast<unsigned long>(MS_REMOUNT);
        return ::mount("tmpfs", folder_.constData(), "tmpfs", flags, nullptr) == 0;
    }
    QString reason() const { return reason_; }

private:
    QByteArray folder_;
    QString reason_;
    bool mounted_ = false;
};

// Makes a folder read-only for this process: by its mode for an ordinary user; for the
// superuser, who ignores modes, by mounting a tmpfs over it (holding `keep`, the files that
// were in it) and remounting that read-only.
class ReadOnlyFolder {
public:
    ReadOnlyFolder(const QString& folder) : folder_(folder) {
        if (geteuid() != 0) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
            byMode_ = true;
            return;
        }
        QMap<QString, QByteArray> kept;
        for (const QString& name : Entries(folder))
            kept[name] = ReadAll(folder + QLatin1Char('/') + name);
        // Room for a save and its look once it is writable again.
        tmpfs_ = std::make_unique<Tmpfs>(folder, 8192);
        if (!tmpfs_->reason().isEmpty()) {
            reason_ = tmpfs_->reason();
            return;
        }
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            WriteAll(folder + QLatin1Char('/') + it.key(), it.value());
        if (!tmpfs_->setReadOnly(true))
            reason_ = QStringLiteral("cannot remount the tmpfs read-only");
    }
    ~ReadOnlyFolder() {
        if (byMode_)
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Writable again, keeping what the folder holds now.
    void makeWritable() {
        if (byMode_)
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else if (tmpfs_)
            QVERIFY(tmpfs_->setReadOnly(false));
    }
    QString reason() const { return reason_; }

private:
    QString folder_;
    std::unique_ptr<Tmpfs> tmpfs_;
    bool byMode_ = false;
    QString reason_;
};

// A photo whose JPEG does not compress: a full-size composite of it fills any small disk.
QImage NoisePhoto(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = 0xff000000u | (state >> 8);
        }
    }
    return picture;
}

// The header of a 24-bit BMP that claims `width` x `height` pixels and carries a few bytes of
// pixel data only.
QByteArray OversizedBmp(qint32 width, qint32 height) {
    QByteArray file(14 + 40 + 64, '\0');
    char* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(quint32(file.size()), p + 2);
    qToLittleEndian<quint32>(14 + 40, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(width, p + 18);
    qToLittleEndian<qint32>(height, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(24, p + 28);
    return file;
}

// Packs a folder with tavix-pack into `package`.
bool Pack(const QString& sourceFolder, const QString& package) {
    QProcess process;
    process.start(qEnvironmentVariable("TAVIX_PACK"),
                  {QStringLiteral("build"), package, sourceFolder});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("tavix-pack failed: %s", process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The file range of the .rsrc section of a module built by tavix-pack.
QPair<qint64, qint64> ResourceSection(const QByteArray& module) {
    // Bounds-checked little-endian reads: a short module reads as zeros.
    const auto byteAt = [&](qint64 at) -> quint32 {
        return at >= 0 && at < module.size() ? quint8(module.at(at)) : 0u;
    };
    const auto u16 = [&](qint64 at) { return byteAt(at) | byteAt(at + 1) << 8; };
    const auto u32 = [&](qint64 at) { return u16(at) | u16(at + 2) << 16; };
    const qint64 pe = u32(0x3c);
    const int sections = u16(pe + 6);
    const qint64 table = pe + 24 + u16(pe + 20);
    for (int i = 0; i < sections; ++i) {
        const qint64 at = table + 40 * i;
        if (module.mid(at, 5) == ".rsrc")
            return {u32(at + 20), u32(at + 16)};
    }
    return {-1, -1};
}

qint64 PeakResidentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

const QColor kRed(220, 20, 20);
const QColor kBlue(20, 20, 220);
const QColor kGreen(20, 180, 20);

} // namespace

class FaultTest : public QObject {
    Q_OBJECT

private slots:
    // A save that cannot be written is reported with the folder's name; the earlier saved
    // photo and everything else in the folder stay as they were, no temporary file is left, and
    // once the disk is usable again the next save works.
    void saveOntoAFullOrReadOnlyDisk_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("full disk") << "full";
        QTest::newRow("read-only folder") << "readonly";
    }
    void saveOntoAFullOrReadOnlyDisk() {
        QFETCH(QString, kind);
        AppDirFixture dir;
        dir.makeFolder(QStringLiteral("Vorsel"));
        dir.writePicture(QStringLiteral("photo/noise.bmp"), NoisePhoto(489, 506));
        const QString folder = dir.path() + QStringLiteral("/Vorsel");
        const QByteArray earlier = BitmapToJpeg(NoisePhoto(40, 30), 90);

        std::unique_ptr<Tmpfs> disk;
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (kind == QLatin1String("full")) {
            disk = std::make_unique<Tmpfs>(folder, 64);
            if (!disk->reason().isEmpty())
                QSKIP(qPrintable(disk->reason()));
            WriteAll(folder + QStringLiteral("/Vorsel_1.jpg"), earlier);
        } else {
            WriteAll(folder + QStringLiteral("/Vorsel_1.jpg"), earlier);
            readOnly = std::make_unique<ReadOnlyFolder>(folder);
            if (!readOnly->reason().isEmpty())
                QSKIP(qPrintable(readOnly->reason()));
        }
        const QStringList before = Entries(folder);

        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QVERIFY(!w.ImgPhoto->PictureEmpty());
        const QImage photo = w.ImgPhoto->Picture();
        QSlider* track = w.TrackSizeN;
        for (int position : {0, 4}) { // scale 4, then scale 0 (the stage's screen copy)
            track->setValue(position);
            ClickControl(w.ImgBtSavePhoto);
        }
        // The noise photo makes even the stage's screen copy far larger than the small disk.
        const int failures = 2;
        QCOMPARE(program.platform.errors.size(), failures);
        for (const QString& e : program.platform.errors)
            QVERIFY2(e.contains(QStringLiteral("Vorsel")), qPrintable(e));
        QVERIFY(program.platform.questions.isEmpty());
        QCOMPARE(ReadAll(folder + QStringLiteral("/Vorsel_1.jpg")), earlier);
        QCOMPARE(Entries(folder), before);
        QCOMPARE(w.ImgPhoto->Picture(), photo);
        if (kind == QLatin1String("full")) {
            // Room again: a disk that was full is no obstacle for the next save.
            track->setValue(3);
            disk.reset();
            ClickControl(w.ImgBtSavePhoto);
            QCOMPARE(program.platform.errors.size(), failures);
            QCOMPARE(Entries(folder), (QStringList{"Vorsel_1.jpg", "Vorsel_1.look"}));
            QCOMPARE(LoadJpegFile(folder + QStringLiteral("/Vorsel_1.jpg")).size(),
                     QSize(489, 506));
        } else {
            readOnly->makeWritable();
            ClickControl(w.ImgBtSavePhoto);
            QVERIFY2(program.platform.messages.isEmpty(),
                     qPrintable(program.platform.messages.join(u'\n')));
            QCOMPARE(program.platform.errors.size(), failures);
            QCOMPARE(Entries(folder),
                     (QStringList{"Vorsel_1.jpg", "Vorsel_2.jpg", "Vorsel_2.look"}));
            QCOMPARE(LoadJpegFile(folder + QStringLiteral("/Vorsel_2.jpg")).size(),
                     QSize(623, 525));
        }
    }

    // A settings folder that cannot be written: each background change reports "Unable to
    // write to …", the index does not move and the settings file keeps its old content.
    void readOnlySettingsFolder() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("pic/BackGround/a.bmp"), SolidPicture(20, 20, kRed));
        dir.writePicture(QStringLiteral("pic/BackGround/b.bmp"), SolidPicture(20, 20, kBlue));
        dir.writePicture(QStringLiteral("pic/BackGround/c.bmp"), SolidPicture(20, 20, kGreen));
        const QByteArray settings = "[sys]\r\nbackgrd=b.bmp\r\nother=kept\r\n";
        dir.writeFile(QStringLiteral("sys/config.ini"), settings);
        const QString sys = dir.path() + QStringLiteral("/sys");
        ReadOnlyFolder readOnly(sys);
        if (!readOnly.reason().isEmpty())
            QSKIP(qPrintable(readOnly.reason()));

        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        // The start-up tiles the remembered background without writing it back.
        const int atStart = program.platform.errors.size();
        const int index = w.State.BackgroundIndex;
        QVERIFY(AllPixelsNear(w.ImgBackGrd->Picture(), kBlue));
        ClickControl(w.ImgBtChgBg);
        ClickControl(w.ImgBtChgBg);
        QCOMPARE(program.platform.errors.size(), atStart + 2);
        for (const QString& e : program.platform.errors)
            QVERIFY2(e.startsWith(QStringLiteral("Unable to write to ")) &&
                         e.contains(QStringLiteral("config.ini")),
                     qPrintable(e));
        QCOMPARE(w.State.BackgroundIndex, index);
        QCOMPARE(ReadAll(sys + QStringLiteral("/config.ini")), settings);
        QCOMPARE(Entries(sys), QStringList{"config.ini"});

        readOnly.makeWritable();
        ClickControl(w.ImgBtChgBg);
        QCOMPARE(program.platform.errors.size(), atStart + 2);
        QVERIFY(w.State.BackgroundIndex != index);
        const QByteArray now = ReadAll(sys + QStringLiteral("/config.ini"));
        QVERIFY2(now.contains("backgrd=" + w.State.BackgroundFile.toUtf8()) &&
                     now.contains("other=kept"),
                 now.constData());
        QCOMPARE(Entries(sys), QStringList{"config.ini"});
    }

    // An album photo that disappears or is cut short after start-up: Enter on its name shows
    // "没有<name>的相片！" and keeps the photo; its slot on the album page is "No Image" and
    // does nothing when clicked; the damaged file itself is left alone.
    void albumPhotoChangedAfterStartUp_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("keepBytes"); // -1: deleted
        QTest::newRow("JPEG deleted") << "b.jpg" << -1;
        QTest::newRow("JPEG cut in half") << "b.jpg" << -2;
        QTest::newRow("JPEG cut after its header") << "b.jpg" << 200;
        QTest::newRow("BMP cut in half") << "c.bmp" << -2;
        QTest::newRow("BMP emptied") << "c.bmp" << 0;
    }
    void albumPhotoChangedAfterStartUp() {
        QFETCH(QString, file);
        QFETCH(int, keepBytes);
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/a.bmp"), SolidPicture(100, 120, kRed));
        dir.writePicture(QStringLiteral("photo/b.jpg"), NoisePhoto(160, 120));
        dir.writePicture(QStringLiteral("photo/c.bmp"), SolidPicture(90, 90, kGreen));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), kRed));
        const QRect place = w.ImgPhoto->geometry();

        const QString path = dir.path() + QStringLiteral("/photo/") + file;
        if (keepBytes == -1) {
            QVERIFY(QFile::remove(path));
        } else {
            QFile f(path);
            QVERIFY(f.resize(keepBytes == -2 ? f.size() / 2 : keepBytes));
        }
        const QByteArray damaged = ReadAll(path);

        const QString name = QFileInfo(file).completeBaseName();
        w.EdMembName->setFocus();
        w.EdMembName->selectAll();
        QTest::keyClicks(w.EdMembName, name);
        QTest::keyClick(w.EdMembName, Qt::Key_Return);
        QCOMPARE(program.platform.messages,
                 QStringList{QStringLiteral("没有") + name + QStringLiteral("的相片！")});
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), kRed));
        QCOMPARE(w.ImgPhoto->geometry(), place);

        ClickControl(w.ImgBtAlmb);
        const QStringList hints = SlotHints(w);
        // BMP names come first: a.bmp, c.bmp, b.jpg.
        const int slot = file == QLatin1String("b.jpg") ? 3 : 2;
        QCOMPARE(hints.at(slot - 1), kNoImage);
        QCOMPARE(hints.at(0), QStringLiteral("a.bmp"));
        QVERIFY(AllPixelsNear(w.ImgScobox.at(slot - 1)->Picture(), Qt::white));
        ClickControl(w.ImgScobox.at(slot - 1));
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), kRed));
        QCOMPARE(program.platform.errors, QStringList());

        // The program goes on: the other photos still load by name.
        w.EdMembName->selectAll();
        const QString other =
            file == QLatin1String("b.jpg") ? QStringLiteral("c") : QStringLiteral("b");
        QTest::keyClicks(w.EdMembName, other);
        QTest::keyClick(w.EdMembName, Qt::Key_Return);
        QCOMPARE(program.platform.messages.size(), 1);
        QVERIFY(!AllPixelsNear(w.ImgPhoto->Picture(), kRed));
        QCOMPARE(ReadAll(path), damaged);
        QCOMPARE(Entries(dir.path() + QStringLiteral("/photo")).size(), keepBytes == -1 ? 2 : 3);
    }

    // A package cut short anywhere in its resource section: the category button and the slots
    // never crash; whatever survives is shown, the rest is "No Image" or a reported error; an
    // intact package still works afterwards in the same run.
    void packageTruncatedAnywhereInItsResources() {
        QTemporaryDir source;
        QTemporaryDir root;
        const QString full = root.filePath(QStringLiteral("pic.dat"));
        {
            const QImage thumb = SolidPicture(6, 7, kBlue);
            const QImage layer = SolidPicture(5, 3, kBlue);
            thumb.save(source.filePath(QStringLiteral("GL1.bmp")), "BMP");
            layer.save(source.filePath(QStringLiteral("GL1_1.bmp")), "BMP");
            SolidPicture(4, 4, kRed).save(source.filePath(QStringLiteral("GL2.bmp")), "BMP");
            SolidPicture(4, 4, kRed).save(source.filePath(QStringLiteral("GL2_1.bmp")), "BMP");
            WriteAll(source.filePath(QStringLiteral("CR0.cur")), TinyCursorFile());
            WriteAll(source.filePath(QStringLiteral("goodsinfo.txt")),
                     QStringLiteral("GL1=一\r\nGL2=二\r\n").toUtf8());
            QVERIFY(Pack(source.path(), full));
        }
        const QByteArray module = ReadAll(full);
        const auto [start, size] = ResourceSection(module);
        QVERIFY2(start > 0 && size > 0 && start + size <= module.size(), "no .rsrc section");

        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/a.bmp"), SolidPicture(100, 120, kRed));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        // Every cut gets its own application folder: the package cache keeps each path open
        // for the whole run.
        for (qint64 cut = start; cut <= start + size; ++cut) {
            const QString appDir = root.filePath(QString::number(cut));
            QDir().mkpath(appDir + QStringLiteral("/dat"));
            WriteAll(appDir + QStringLiteral("/dat/pic.dat"), module.left(cut));
            w.State.AppDir = appDir;
            ClickControl(w.buttonOf(CategoryByPrefix("GL")));
            ClickControl(w.ImgScobox[0]);
            ClickControl(w.ImgScobox[1]);
            // Nothing the slots hold may be a picture of another size than the package's.
            for (int slot = 1; slot <= 5; ++slot) {
                const QImage thumb = w.ImgScobox.at(slot - 1)->Picture();
                QVERIFY2(thumb.isNull() || thumb.width() <= 100,
                         qPrintable(QStringLiteral("cut %1, slot %2").arg(cut).arg(slot)));
            }
            QCOMPARE(ReadAll(appDir + QStringLiteral("/dat/pic.dat")).size(), cut);
            if (QTest::currentTestFailed())
                return;
        }
        // The whole package, in a fresh folder, still shows both items.
        const QString appDir = root.filePath(QStringLiteral("whole"));
        QDir().mkpath(appDir + QStringLiteral("/dat"));
        WriteAll(appDir + QStringLiteral("/dat/pic.dat"), module);
        w.State.AppDir = appDir;
        ClickControl(w.buttonOf(CategoryByPrefix("GL")));
        QCOMPARE(SlotHints(w).mid(0, 3), (QStringList{"一", "二", kNoImage}));
        ClickControl(w.ImgScobox[0]);
        QVERIFY(AllPixelsNear(w.layerOf(CategoryByPrefix("GL"))->Picture(), kBlue));
    }

    // Bitmaps whose headers claim 100000 x 100000 pixels, in the package (thumbnail or layer
    // picture) and in a category folder: their slots are "No Image", nothing near their claimed
    // size is allocated, and the good items around them still show.
    void bitmapFarOverThePixelLimit() {
        const QByteArray huge = OversizedBmp(100000, 100000);
        const QByteArray hugeTopDown = OversizedBmp(100000, -100000);
        // The packer refuses such a bitmap, as it should; a supplier's package may still hold
        // one, so this package is written directly.
        const auto bmpOf = [](const QImage& picture) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "BMP");
            return bytes;
        };
        ResourceWriter writer;
        const auto bitmap = [&](const QString& name, const QByteArray& file) {
            writer.add(ResourceId::fromNumber(2), ResourceId::fromText(name), 0,
                       PackedDibFromBmpFile(file));
        };
        bitmap(QStringLiteral("GL1"), bmpOf(SolidPicture(6, 7, kBlue)));
        bitmap(QStringLiteral("GL1_1"), bmpOf(SolidPicture(5, 3, kBlue)));
        bitmap(QStringLiteral("GL2"), huge);
        bitmap(QStringLiteral("GL2_1"), bmpOf(SolidPicture(5, 3, kRed)));
        bitmap(QStringLiteral("GL3"), bmpOf(SolidPicture(6, 7, kGreen)));
        bitmap(QStringLiteral("GL3_1"), hugeTopDown);
        writer.addCursorFile(QStringLiteral("CR0"), TinyCursorFile());
        writer.add(ResourceId::fromText(QStringLiteral("TXT")),
                   ResourceId::fromText(QStringLiteral("goodsinfo")), 0,
                   QByteArray("GL1=one\r\nGL2=two\r\nGL3=three\r\n"));

        AppDirFixture dir;
        dir.writeFile(QStringLiteral("dat/pic.dat"), writer.buildModule());
        dir.writePicture(QStringLiteral("photo/a.bmp"), SolidPicture(100, 120, kRed));
        dir.writePicture(QStringLiteral("pic/Brooch/good.bmp"), SolidPicture(30, 30, kGreen));
        dir.writeFile(QStringLiteral("pic/Brooch/huge.bmp"), huge);
        const qint64 peakBefore = PeakResidentKilobytes();

        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        ClickControl(w.buttonOf(CategoryByPrefix("GL")));
        QStringList hints = SlotHints(w);
        QCOMPARE(hints.at(0), QStringLiteral("one"));
        QCOMPARE(hints.at(1), kNoImage);
        QVERIFY(AllPixelsNear(w.ImgScobox[1]->Picture(), Qt::white));
        // A good thumbnail over a huge layer picture: whatever the slot says, applying it
        // never puts a picture of the claimed size on the layer.
        ClickControl(w.ImgScobox[2]);
        QVERIFY(w.layerOf(CategoryByPrefix("GL"))->Picture().width() < 1000);
        ClickControl(w.ImgScobox[0]);
        QVERIFY(AllPixelsNear(w.layerOf(CategoryByPrefix("GL"))->Picture(), kBlue));

        ClickControl(w.buttonOf(CategoryByPrefix("BC")));
        hints = SlotHints(w);
        QCOMPARE(hints.at(0), QStringLiteral("good.bmp"));
        QCOMPARE(hints.at(1), kNoImage);
        ClickControl(w.ImgScobox[1]);
        QVERIFY(w.layerOf(CategoryByPrefix("BC"))->PictureEmpty() ||
                w.layerOf(CategoryByPrefix("BC"))->Picture().width() < 1000);
        ClickControl(w.ImgScobox[0]);
        QVERIFY(AllPixelsNear(w.layerOf(CategoryByPrefix("BC"))->Picture(), kGreen));
        QCOMPARE(program.platform.errors, QStringList());
        // 100000 x 100000 pixels would be 40 GB; any attempt to fill them would show here.
        QVERIFY2(PeakResidentKilobytes() - peakBefore < 300 * 1024,
                 qPrintable(QString::number(PeakResidentKilobytes() - peakBefore)));
    }
};

QTEST_MAIN(FaultTest)
#include "fault_test.moc"
