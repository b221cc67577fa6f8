// How the program starts outside its own ready tree: installed below a prefix, where it reads the
// shipped data and keeps everything it writes in the user's data folder, and with a photo named
// on its command line.

#include "catalog/IniFile.h"
#include "catalog/PageLoaders.h"
#include "catalog/Paths.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/SaveAlbumSupport.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QTest>
#include <QUrl>

using namespace tavix;
using namespace tavix::test;

namespace {

// Every file below `root` with its bytes, to show that a folder was not written.
QStringList Snapshot(const QString& root) {
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        entries << info.filePath() + u' ' +
                       (info.isFile() && file.open(QIODevice::ReadOnly)
                            ? QString::fromLatin1(file.readAll().toBase64())
                            : QStringLiteral("folder"));
    }
    entries.sort();
    return entries;
}

} // namespace

class ProgramStartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void installedReadsTheShippedDataAndWritesInTheUsersFolder() {
        PrivateDataHome home;
        QCOMPARE(UserDataDirectory(), home.userRoot());
        // <prefix> = the fixture's usr/: the package, the sample album, shipped folder items and
        // a background tile.
        AppDirFixture dir;
        QVERIFY(dir.writePackage(AppDirFixture::CategoryPackage(QStringLiteral("HS"), 3)));
        const QString data = dir.path() + QStringLiteral("/usr/share/tavix");
        dir.makeFolder(QStringLiteral("usr/bin"));
        dir.makeFolder(QStringLiteral("usr/share/tavix/dat"));
        QVERIFY(QFile::rename(dir.path() + QStringLiteral("/dat/pic.dat"),
                              data + QStringLiteral("/dat/pic.dat")));
        dir.writePicture(QStringLiteral("usr/share/tavix/photo/bob.bmp"),
                         SolidPicture(320, 240, Qt::red));
        dir.writePicture(QStringLiteral("usr/share/tavix/pic/Spare/shipped.bmp"),
                         SolidPicture(40, 40, Qt::blue));
        dir.writePicture(QStringLiteral("usr/share/tavix/pic/BackGround/tile.bmp"),
                         SolidPicture(8, 8, Qt::yellow));
        // The user's own folder item, found beside the shipped ones and first.
        QDir().mkpath(home.userRoot() + QStringLiteral("/pic/Spare"));
        WritePictureFile(home.userRoot() + QStringLiteral("/pic/Spare/mine.bmp"),
                         SolidPicture(40, 40, Qt::green));
        const QStringList shipped = Snapshot(data);

        StartedProgram program(dir.path() + QStringLiteral("/usr/bin"));
        TFrmTavix& w = program.w();
        QCOMPARE(program.platform.errors, QStringList());
        QCOMPARE(w.State.AppDir, home.userRoot());
        QCOMPARE(w.State.DataDir, data);

        // The sample album was copied and its first photo is on the stage.
        QVERIFY(QFileInfo(home.userRoot() + QStringLiteral("/photo/bob.bmp")).isFile());
        QCOMPARE(*w.State.PhotoFiles, QStringList{QStringLiteral("bob.bmp")});
        QVERIFY(AllPixelsNear(w.ImgPhoto->Picture(), Qt::red));
        QCOMPARE(w.EdMembName->text(), QStringLiteral("bob"));
        // The shipped background is applied and remembered in the user's settings.
        QVERIFY(AllPixelsNear(w.ImgBackGrd->Picture(), Qt::yellow));
        QCOMPARE(IniReadString(home.userRoot() + QStringLiteral("/sys/config.ini"),
                               QStringLiteral("sys"), QStringLiteral("backgrd"), QString()),
                 QStringLiteral("tile.bmp"));

        // The shipped package fills the strip; the folder items are the user's and the shipped.
        w.CategoryClick(CategoryByPrefix("HS"));
        QCOMPARE(SlotHints(w).first(), QStringLiteral("item 1"));
        QCOMPARE(*w.State.CategoryFiles[QStringLiteral("Spare")],
                 (QStringList{"mine.bmp", "shipped.bmp"}));
        w.CategoryClick(CategoryByPrefix("SP"));
        QCOMPARE(SlotHints(w),
                 (QStringList{"mine.bmp", "shipped.bmp", kNoImage, kNoImage, kNoImage}));
        ClickControl(w.ImgScobox[1]);
        QVERIFY(AllPixelsNear(w.layerOf(CategoryByPrefix("SP"))->Picture(), Qt::blue));

        // A save lands in the user's folder; the shipped data stays as it was.
        ClickControl(w.ImgBtSavePhoto);
        QCOMPARE(program.platform.errors, QStringList());
        QCOMPARE(QDir(home.userRoot() + QStringLiteral("/Vorsel")).entryList(QDir::Files),
                 (QStringList{"Vorsel_1.jpg", "Vorsel_1.look"}));
        QCOMPARE(Snapshot(data), shipped);
    }

    void aPhotoOnTheCommandLineTakesTheStage() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/bob.bmp"), SolidPicture(320, 240, Qt::red));
        dir.writePicture(QStringLiteral("elsewhere/wide.JPG"), SolidPicture(200, 100, Qt::blue));
        dir.writePicture(QStringLiteral("elsewhere/tall.bmp"), SolidPicture(100, 200, Qt::green));
        dir.writeFile(QStringLiteral("elsewhere/picture.png"), "not read");
        dir.writeFile(QStringLiteral("elsewhere/broken.jpg"), "not a JPEG");
        // Files an address must not reach: a JPEG without an extension, and a name with a
        // line break in it.
        dir.writePicture(QStringLiteral("elsewhere/secret"), SolidPicture(100, 100, Qt::yellow));
        dir.writePicture(QStringLiteral("elsewhere/line\nbreak.jpg"),
                         SolidPicture(100, 100, Qt::yellow));
        const QString wide = dir.path() + QStringLiteral("/elsewhere/wide.JPG");
        const QString tall = dir.path() + QStringLiteral("/elsewhere/tall.bmp");
        const QString address = QUrl::fromLocalFile(dir.path()).toString(QUrl::FullyEncoded);
        QVERIFY(address.startsWith(QStringLiteral("file:///")));
        // The fixture's folder with its first component taken for a host name:
        // file://tmp/… for /tmp/….
        const QString hostAddress = QStringLiteral("file://") + address.mid(8);

        struct Case {
            QStringList arguments;
            Qt::GlobalColor stage; // the colour the photo layer shows afterwards
            QSize size;            // its display size: the width kept, the photo's proportions
            bool error;
        };
        const QList<Case> cases{
            {{"tavix"}, Qt::red, {489, 367}, false},
            {{"tavix", wide}, Qt::blue, {489, 245}, false},
            {{"tavix", QUrl::fromLocalFile(tall).toString()}, Qt::green, {489, 978}, false},
            {{"tavix", "file://localhost" + QUrl::fromLocalFile(tall).path()},
             Qt::green,
             {489, 978},
             false},
            {{"tavix", "file://LocalHost" + QUrl::fromLocalFile(tall).path()},
             Qt::green,
             {489, 978},
             false},
            {{"tavix", "file:" + QUrl::fromLocalFile(tall).path()}, Qt::green, {489, 978}, false},
            {{"tavix", address + "/elsewhere/secret%00.jpg"}, Qt::red, {489, 367}, true},
            {{"tavix", address + "/elsewhere/line%0Abreak.jpg"}, Qt::red, {489, 367}, true},
            {{"tavix", address + "/elsewhere/wide.JPG%09"}, Qt::red, {489, 367}, true},
            {{"tavix", hostAddress + "/elsewhere/wide.JPG"}, Qt::red, {489, 367}, true},
            {{"tavix", "file://elsewhere" + QUrl::fromLocalFile(wide).path()},
             Qt::red,
             {489, 367},
             true},
            {{"tavix", "--some-option", wide, tall}, Qt::blue, {489, 245}, false},
            {{"tavix", "--lang", "en"}, Qt::red, {489, 367}, false},
            {{"tavix", "--lang", "zh", tall}, Qt::green, {489, 978}, false},
            // The camera's video is never taken for the photo.
            {{"tavix", "--camera-file", tall}, Qt::red, {489, 367}, false},
            {{"tavix", "--camera-file", wide, tall}, Qt::green, {489, 978}, false},
            {{"tavix", dir.path() + QStringLiteral("/elsewhere/picture.png")},
             Qt::red,
             {489, 367},
             true},
            {{"tavix", dir.path() + QStringLiteral("/elsewhere/broken.jpg")},
             Qt::red,
             {489, 367},
             true},
            {{"tavix", dir.path() + QStringLiteral("/elsewhere/missing.jpg")},
             Qt::red,
             {489, 367},
             true},
        };
        for (const Case& c : cases) {
            StartedProgram program(dir.path());
            TFrmTavix& w = program.w();
            bool failed = false;
            try {
                w.OpenPhotoArgument(c.arguments);
            } catch (const std::exception& e) {
                failed = true;
                // The message names what was asked for.
                QVERIFY2(QString::fromUtf8(e.what()).contains(c.arguments.last()),
                         qPrintable(c.arguments.join(' ')));
            }
            QCOMPARE(failed, c.error);
            QVERIFY2(AllPixelsNear(w.ImgPhoto->Picture(), c.stage, 8),
                     qPrintable(c.arguments.join(' ')));
            QCOMPARE(w.ImgPhoto->size(), c.size);
            // The album's state is untouched: the member name still names its first photo.
            QCOMPARE(w.EdMembName->text(), QStringLiteral("bob"));
        }
    }
};

QTEST_MAIN(ProgramStartTest)
#include "programstart_test.moc"
