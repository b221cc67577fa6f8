/*
 * Tests the photo album of the main window: loading a photo by the name typed in the member box,
 * renaming its file, and opening a picture through the file dialog. Three things must agree
 * throughout, namely the files in the photo folder, the list in State.PhotoFiles, and the box's
 * tool tip, which holds the current file name with its extension. Fixtures start with a grey photo
 * layer, and the files written are red or blue, so the layer's colour tells whether a load took
 * place and its height tells whether the photo was fitted. Most tests fill the folder and the list
 * separately, which lets them disagree on purpose. Failures are read from the messages and errors
 * that the fake platform records.
 */
#include "forms/TImage.h"
#include "imaging/Bmp.h"
#include "support/SaveAlbumSupport.h"
#include "support/UiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>

using namespace tavix;
using namespace tavix::test;

namespace {

// Red and blue mark loaded files and grey the untouched layer. They lie far apart because JPEG
// files do not give back exact colours, so the tests compare loosely with Near.
const QRgb kRed = qRgb(210, 30, 30);
const QRgb kBlue = qRgb(30, 40, 200);
const QRgb kGrey = qRgb(128, 128, 128);

// A window with an album folder. The photo layer shows a grey picture at its designed place.
struct AlbumFixture : AppFolderWindow {
    // The folder must exist before files are written to it. PhotoFiles gets an empty list rather
    // than staying as the window set it, so a test lists exactly the names it wants found.
    AlbumFixture() {
        QDir(appDir()).mkdir(QStringLiteral("photo"));
        SetLayer(w, w.ImgPhoto, SolidPicture(489, 506, kGrey));
        w.State.PhotoFiles = QStringList();
    }
    QString album() const { return appDir() + QStringLiteral("/photo/"); }
    QStringList files() const { return entries(QStringLiteral("photo")); }
    // The member-name box as the strip leaves it after applying `hint`.
    void setMember(const QString& hint, const QString& text) {
        // The hint goes in first because the rename button is decided by comparing the text with
        // it when the text changes.
        w.EdMembName->setToolTip(hint);
        w.EdMembName->setText(text);
    }
    void enter() { QTest::keyClick(w.EdMembName, Qt::Key_Return); }
    QRgb photoColour() const { return w.ImgPhoto->Picture().pixel(0, 0); }
};

// "name:WxH:colour" files; colour r, b or x (damaged bytes).
void MakeFiles(const AlbumFixture& f, const QStringList& descriptions) {
    for (const QString& description : descriptions) {
        // A damaged file may leave its size empty: "bob.bmp::x" splits into "bob.bmp", "" and "x",
        // and the size is not parsed for it.
        const QStringList parts = description.split(u':');
        const QString path = f.album() + parts.at(0);
        if (parts.at(2) == QLatin1String("x")) {
            WriteBytes(path, "not a picture at all");
            continue;
        }
        const QStringList size = parts.at(1).split(u'x');
        WritePictureFile(path, SolidPicture(size.at(0).toInt(), size.at(1).toInt(),
                                            parts.at(2) == QLatin1String("r") ? kRed : kBlue));
    }
}

} // namespace

class AlbumTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renameButtonFollowsTheText_data() {
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        // The button shows when the text differs from the hint without its picture extension. The
        // comparison is exact, so a trailing blank or another case counts as a change, and so does
        // typing the extension as well.
        QTest::newRow("same name") << "anna.bmp"
                                   << "anna" << false;
        QTest::newRow("shorter") << "anna.bmp"
                                 << "ann" << true;
        QTest::newRow("trailing blank") << "anna.bmp"
                                        << "anna " << true;
        QTest::newRow("other case") << "anna.bmp"
                                    << "Anna" << true;
        QTest::newRow("jpg file") << "anna.jpg"
                                  << "anna" << false;
        QTest::newRow("jpeg file") << "anna.jpeg"
                                   << "anna" << false;
        QTest::newRow("with extension") << "anna.jpg"
                                        << "anna.jpg" << true;
        // A hint without an extension shows the button even when the text is equal to it.
        QTest::newRow("designed value") << "Mirel"
                                        << "Mirel" << true;
    }
    void renameButtonFollowsTheText() {
        QFETCH(QString, hint);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        AlbumFixture f;
        f.w.EdMembName->setToolTip(hint);
        // Emptying the box first makes the typed keys the whole text. For "anna" the button has to
        // come up on the way, at "a" to "ann", and go away again with the last letter.
        f.w.EdMembName->clear();
        QTest::keyClicks(f.w.EdMembName, text);
        QCOMPARE(f.w.ImgRename->Visible(), shown);
    }

    void enterLoadsTheAlbumPhotoOfTheName_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("result"); // "r"/"b" loaded colour, "-" unchanged
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("message");
        // The layer keeps its width of 489 and takes its height from the picture: 489 * 200 / 100
        // = 978, and for 200 by 100 it is 244.5, rounded up to 245. A height of 506 means the
        // layer was not fitted at all.
        QTest::newRow("bmp") << QStringList{"bob.bmp:100x200:r"} << QStringList{"bob.bmp"} << "bob"
                             << "r" << 978 << "";
        QTest::newRow("jpg") << QStringList{"bob.jpg:200x100:b"} << QStringList{"bob.jpg"} << "bob"
                             << "b" << 245 << "";
        QTest::newRow("jpeg") << QStringList{"bob.jpeg:200x100:b"} << QStringList{"bob.jpeg"}
                              << "bob"
                              << "b" << 245 << "";
        // The typed name is compared with the list by exact case, and a name that is not listed is
        // ignored without a message.
        QTest::newRow("capitals match no listed name")
            << QStringList{"bob.bmp:100x200:r"} << QStringList{"bob.bmp"} << "Bob"
            << "-" << 506 << "";
        // A successful load does not end the search: both entries match and the blue square, 489
        // high, is what remains.
        QTest::newRow("bmp and jpg: the jpg stays")
            << QStringList{"bob.bmp:100x200:r", "bob.jpg:100x100:b"}
            << QStringList{"bob.bmp", "bob.jpg"} << "bob"
            << "b" << 489 << "";
        // The message, saying that there is no photo of bob, appears when a listed file cannot be
        // loaded, whether it is gone or damaged.
        QTest::newRow("deleted since start-up") << QStringList{} << QStringList{"bob.jpg"} << "bob"
                                                << "-" << 506 << "没有bob的相片！";
        QTest::newRow("damaged") << QStringList{"bob.bmp::x"} << QStringList{"bob.bmp"} << "bob"
                                 << "-" << 506 << "没有bob的相片！";
        // bob.bmp is listed but not on disk, and its failure ends the search before the existing
        // bob.jpg is tried.
        QTest::newRow("first failure stops the search")
            << QStringList{"bob.jpg:100x100:b"} << QStringList{"bob.bmp", "bob.jpg"} << "bob"
            << "-" << 506 << "没有bob的相片！";
        QTest::newRow("renamed entry in capitals")
            << QStringList{"Anna.bmp:10x10:r"} << QStringList{"Anna.bmp"} << "Anna"
            << "r" << 489 << "";
        // Case matters against the list but not on disk: "photo" matches the listed photo.jpg,
        // which is then found as Photo.JPG.
        QTest::newRow("listed name found without case on disk")
            << QStringList{"Photo.JPG:10x20:b"} << QStringList{"photo.jpg"} << "photo"
            << "b" << 978 << "";
        QTest::newRow("no match, no message")
            << QStringList{"bob.bmp:100x200:r"} << QStringList{"bob.bmp"} << "bo"
            << "-" << 506 << "";
    }
    void enterLoadsTheAlbumPhotoOfTheName() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, list);
        QFETCH(QString, text);
        QFETCH(QString, result);
        QFETCH(int, height);
        QFETCH(QString, message);
        AlbumFixture f;
        MakeFiles(f, files);
        f.w.State.PhotoFiles = list;
        f.setMember(QStringLiteral("anna.bmp"), text);
        // Setting the text from code also brings up the button, so the check after Enter proves
        // that Enter hides it, even when nothing was loaded.
        QVERIFY(f.w.ImgRename->Visible());
        f.enter();
        QVERIFY(!f.w.ImgRename->Visible());
        const QRgb expected = result == QLatin1String("r")   ? kRed
                              : result == QLatin1String("b") ? kBlue
                                                             : kGrey;
        QVERIFY(Near(f.photoColour(), expected));
        QCOMPARE(f.w.ImgPhoto->Width(), 489);
        QCOMPARE(f.w.ImgPhoto->Height(), height);
        // A failed album load is reported as a message, not as an error; opening a file through
        // the dialog does the opposite.
        QCOMPARE(f.fake.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(f.fake.errors, QStringList());
        // Enter keeps the text and the hint.
        QCOMPARE(f.w.EdMembName->text(), text);
        QCOMPARE(f.w.EdMembName->toolTip(), QStringLiteral("anna.bmp"));
    }

    // Tab and Escape must neither load the listed photo nor hide the rename button, although Enter
    // would do both with this text.
    void otherKeysDoNothing() {
        AlbumFixture f;
        MakeFiles(f, {"bob.bmp:100x200:r"});
        f.w.State.PhotoFiles = QStringList{"bob.bmp"};
        f.setMember(QStringLiteral("anna.bmp"), QStringLiteral("bob"));
        QTest::keyClick(f.w.EdMembName, Qt::Key_Tab);
        QTest::keyClick(f.w.EdMembName, Qt::Key_Escape);
        QVERIFY(Near(f.photoColour(), kGrey));
        QVERIFY(f.w.ImgRename->Visible());
    }

    // QLineEdit by itself selects its whole text when it gets the focus by Tab, Shift+Tab or a
    // shortcut, and the next key would then replace the name. The box has to suppress that for
    // each reason.
    void nameIsNotSelectedWhenTheBoxGetsTheFocus_data() {
        QTest::addColumn<Qt::FocusReason>("reason");
        QTest::newRow("Tab") << Qt::TabFocusReason;
        QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason;
        QTest::newRow("shortcut") << Qt::ShortcutFocusReason;
        QTest::newRow("program") << Qt::OtherFocusReason;
    }

    void nameIsNotSelectedWhenTheBoxGetsTheFocus() {
        QFETCH(Qt::FocusReason, reason);
        AlbumFixture f;
        f.setMember(QStringLiteral("bob.bmp"), QStringLiteral("bob"));
        f.w.show();
        f.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.w));
        // The focus starts on another control because a widget that already has it gets no new
        // focus event. The Tab row presses the real key, so it also checks that the box follows
        // TrackSizeN in the tab order.
        f.w.TrackSizeN->setFocus();
        if (reason == Qt::TabFocusReason)
            QTest::keyClick(f.w.TrackSizeN, Qt::Key_Tab);
        else
            f.w.EdMembName->setFocus(reason);
        QVERIFY(f.w.EdMembName->hasFocus());
        QVERIFY(!f.w.EdMembName->hasSelectedText());
        // Typing adds to the name instead of replacing it.
        QTest::keyClick(f.w.EdMembName, Qt::Key_X);
        // Either end is accepted, since the test is about keeping the name and not about where the
        // cursor stands.
        const QString text = f.w.EdMembName->text();
        QVERIFY2(text == QStringLiteral("bobx") || text == QStringLiteral("xbob"),
                 qPrintable(text));
    }

    void photoFitRoundsHalvesUp_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("exact") << QSize(100, 200) << 489 << 978;
        // 5 * 3 / 2 = 7.5 gives 8. The last row is the other side of the rule: 100 / 3 = 33.3
        // gives 33.
        QTest::newRow("half rounds up") << QSize(2, 3) << 5 << 8;
        QTest::newRow("below half") << QSize(4, 3) << 489 << 367; // 366.75
        QTest::newRow("third") << QSize(3, 1) << 100 << 33;
    }
    void photoFitRoundsHalvesUp() {
        QFETCH(QSize, picture);
        QFETCH(int, width);
        QFETCH(int, height);
        AlbumFixture f;
        WritePictureFile(f.album() + "bob.bmp",
                         SolidPicture(picture.width(), picture.height(), kRed));
        f.w.State.PhotoFiles = QStringList{"bob.bmp"};
        // Only the width matters for the result; the old height is passed on unchanged and
        // replaced by the fit.
        SetPlace(f.w, f.w.ImgPhoto,
                 QRect(f.w.ImgPhoto->pos(), QSize(width, f.w.ImgPhoto->Height())));
        f.setMember(QStringLiteral("x.bmp"), QStringLiteral("bob"));
        f.enter();
        QCOMPARE(f.w.ImgPhoto->size(), QSize(width, height));
    }

    void photoFitPutsTheUnblendedGlassesBack() {
        AlbumFixture f;
        WritePictureFile(f.album() + "bob.bmp", SolidPicture(10, 10, kRed));
        f.w.State.PhotoFiles = QStringList{"bob.bmp"};
        // The backup is taken before the blended pictures are set, so it holds the glasses as they
        // were. Loading a photo must put that picture back on the glasses layer and clear the
        // blended state, as the blend belonged to the former photo.
        f.w.MakeGlassesBackup();
        SetGlassesBlended(f.w, SolidPicture(73, 22, kBlue), SolidPicture(73, 22, kRed));
        f.w.State.EditLayer = f.w.ImgPhoto;
        f.setMember(QStringLiteral("x.bmp"), QStringLiteral("bob"));
        f.enter();
        QCOMPARE(f.w.layerOf(CategoryByPrefix("GL"))->Picture(), f.w.GlassesBackup()->picture);
        QVERIFY(!f.w.GlassesBlended());
    }

    void renameTheCurrentAlbumPhoto_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("filesAfter");
        QTest::addColumn<QString>("hintAfter");
        QTest::addColumn<QStringList>("listAfter");
        // bob.jpg is listed without a file, which shows that a rename rewrites only the entries
        // equal to the old name. On a file system that ignores case, the new name would seem to be
        // taken already by the file itself.
        QTest::newRow("change of case")
            << QStringList{"anna.bmp:4x4:r"} << QStringList{"anna.bmp", "bob.jpg"} << "anna.bmp"
            << "Anna" << QStringList{"Anna.bmp"} << "Anna.bmp"
            << QStringList{"Anna.bmp", "bob.jpg"};
        // Blanks and tabs around the name are dropped for the file, the hint and the list, while
        // the box keeps the text as typed.
        QTest::newRow("new name, trimmed, every equal entry")
            << QStringList{"anna.jpg:4x4:b"} << QStringList{"anna.jpg", "x.bmp", "anna.jpg"}
            << "anna.jpg"
            << "\t kate  " << QStringList{"kate.jpg"} << "kate.jpg"
            << QStringList{"kate.jpg", "x.bmp", "kate.jpg"};
        QTest::newRow("trimmed name is the old one")
            << QStringList{"anna.bmp:4x4:r"} << QStringList{"anna.bmp"} << "anna.bmp"
            << "anna " << QStringList{"anna.bmp"} << "anna.bmp" << QStringList{"anna.bmp"};
        QTest::newRow("onto another album file")
            << QStringList{"anna.bmp:4x4:r", "bob.bmp:4x4:b"} << QStringList{"anna.bmp", "bob.bmp"}
            << "anna.bmp"
            << "bob" << QStringList{"anna.bmp", "bob.bmp"} << "anna.bmp"
            << QStringList{"anna.bmp", "bob.bmp"};
        // A name is refused when it is taken in any case, so BOB is rejected for bob.bmp even
        // where the disk would allow both. Refusals leave file, hint and list alone and say
        // nothing.
        QTest::newRow("onto another album file in capitals")
            << QStringList{"anna.bmp:4x4:r", "bob.bmp:4x4:b"} << QStringList{"anna.bmp", "bob.bmp"}
            << "anna.bmp"
            << "BOB" << QStringList{"anna.bmp", "bob.bmp"} << "anna.bmp"
            << QStringList{"anna.bmp", "bob.bmp"};
        // Without a known extension in the hint there is no file to rename, so nothing changes.
        QTest::newRow("hint without an extension")
            << QStringList{"anna.bmp:4x4:r"} << QStringList{"anna.bmp"} << "Mirel"
            << "kate" << QStringList{"anna.bmp"} << "Mirel" << QStringList{"anna.bmp"};
        QTest::newRow("jpeg keeps its extension")
            << QStringList{"anna.jpeg:4x4:b"} << QStringList{"anna.jpeg"} << "anna.jpeg"
            << "kate" << QStringList{"kate.jpeg"} << "kate.jpeg" << QStringList{"kate.jpeg"};
        // The extension is taken from the old name, and .jpeg wins over a .bmp earlier in it.
        QTest::newRow("jpeg after a bmp in the name")
            << QStringList{"a.bmp.jpeg:4x4:b"} << QStringList{"a.bmp.jpeg"} << "a.bmp.jpeg"
            << "b" << QStringList{"b.jpeg"} << "b.jpeg" << QStringList{"b.jpeg"};
        // A .jpg inside the name wins over the .bmp at its end, so a.jpg.bmp becomes b.jpg with
        // its bytes unchanged.
        QTest::newRow("jpg found anywhere in the old name")
            << QStringList{"a.jpg.bmp:4x4:r"} << QStringList{"a.jpg.bmp"} << "a.jpg.bmp"
            << "b" << QStringList{"b.jpg"} << "b.jpg" << QStringList{"b.jpg"};
        // A name with a path in it is refused, both upwards and into a sub-folder, so a rename
        // cannot move a file out of the album.
        QTest::newRow("out of the album folder")
            << QStringList{"anna.bmp:4x4:r"} << QStringList{"anna.bmp"} << "anna.bmp"
            << "../anna" << QStringList{"anna.bmp"} << "anna.bmp" << QStringList{"anna.bmp"};
        QTest::newRow("sub-folder")
            << QStringList{"anna.bmp:4x4:r"} << QStringList{"anna.bmp"} << "anna.bmp"
            << "sub/anna" << QStringList{"anna.bmp"} << "anna.bmp" << QStringList{"anna.bmp"};
        // When the old file is missing the rename fails as a whole: hint and list keep the old
        // name instead of pointing to a file that does not exist.
        QTest::newRow("old file gone")
            << QStringList{"bob.bmp:4x4:b"} << QStringList{"anna.bmp", "bob.bmp"} << "anna.bmp"
            << "kate" << QStringList{"bob.bmp"} << "anna.bmp" << QStringList{"anna.bmp", "bob.bmp"};
    }
    void renameTheCurrentAlbumPhoto() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, list);
        QFETCH(QString, hint);
        QFETCH(QString, text);
        QFETCH(QStringList, filesAfter);
        QFETCH(QString, hintAfter);
        QFETCH(QStringList, listAfter);
        AlbumFixture f;
        MakeFiles(f, files);
        // The bytes are kept from before the click, so that the end of the test can tell a rename
        // from an overwrite.
        QMap<QString, QByteArray> contents;
        for (const QString& name : f.files()) {
            QFile file(f.album() + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            contents.insert(name, file.readAll());
        }
        f.w.State.PhotoFiles = list;
        f.setMember(hint, text);
        ClickControl(f.w.ImgRename);
        QVERIFY(!f.w.ImgRename->Visible());
        QCOMPARE(f.files(), filesAfter);
        QCOMPARE(f.w.EdMembName->toolTip(), hintAfter);
        QCOMPARE(*f.w.State.PhotoFiles, listAfter);
        QCOMPARE(f.w.EdMembName->text(), text);
        QVERIFY(f.fake.messages.isEmpty());
        QVERIFY(f.fake.errors.isEmpty());
        // The folder above must still hold nothing but "photo", which would catch a file moved out
        // by "../anna".
        QCOMPARE(f.entries(QString()), QStringList{"photo"});
        // No file lost its content.
        QByteArrayList before = contents.values();
        QByteArrayList after;
        for (const QString& name : f.files()) {
            QFile file(f.album() + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            after << file.readAll();
        }
        // Both lists are in file name order, which a rename can change; sorting by content
        // compares the files whatever they are called now.
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        QCOMPARE(after, before);
    }

    void enterFindsAPhotoAfterItsCaseChanged() {
        AlbumFixture f;
        MakeFiles(f, {"anna.bmp:10x20:r"});
        f.w.State.PhotoFiles = QStringList{"anna.bmp"};
        f.setMember(QStringLiteral("anna.bmp"), QStringLiteral("Anna"));
        ClickControl(f.w.ImgRename);
        QCOMPARE(f.files(), QStringList{"Anna.bmp"});
        // The search goes by exact case, so "Anna" is found only because the rename also changed
        // the list entry from anna.bmp. The height is 489 * 20 / 10 = 978.
        f.enter();
        QVERIFY(Near(f.photoColour(), kRed));
        QCOMPARE(f.w.ImgPhoto->Height(), 978);
        QVERIFY(f.fake.messages.isEmpty());
    }

    void openAPictureFile_data() {
        QTest::addColumn<QString>("file");   // "" = cancelled
        QTest::addColumn<QString>("result"); // colour loaded, "-" unchanged
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("error");
        // The layer is 500 wide, so 100 by 200 gives 1000 and 200 by 100 gives 250. A height still
        // at 100 means that neither a load nor a fit happened.
        QTest::newRow("bmp") << "x.bmp:100x200:r"
                             << "r" << 1000 << false;
        QTest::newRow("jpg") << "x.jpg:200x100:b"
                             << "b" << 250 << false;
        QTest::newRow("JPG in capitals") << "x.JPG:200x100:b"
                                         << "b" << 250 << false;
        QTest::newRow("jpeg") << "x.jpeg:100x100:b"
                              << "b" << 500 << false;
        QTest::newRow("other extension: nothing at all") << "x.png:100x100:b"
                                                         << "-" << 100 << false;
        // Cancelling loads nothing but still fits the picture already shown: the grey 100 by 200
        // at width 500 becomes 1000 high. An unsupported extension leaves even the height alone.
        QTest::newRow("cancelled: fitted again") << ""
                                                 << "-" << 1000 << false;
        QTest::newRow("damaged jpg") << "x.jpg::x"
                                     << "-" << 100 << true;
        // The file holds valid bitmap bytes under a .jpg name and must fail, so the extension
        // decides how it is read.
        QTest::newRow("jpg that is a bitmap") << "x.jpg:4x4:bmp"
                                              << "-" << 100 << true;
        QTest::newRow("missing file") << "gone.bmp"
                                      << "-" << 100 << true;
    }
    void openAPictureFile() {
        QFETCH(QString, file);
        QFETCH(QString, result);
        QFETCH(int, height);
        QFETCH(bool, error);
        AlbumFixture f;
        // A picture twice as high as wide, shown out of proportion.
        SetLayer(f.w, f.w.ImgPhoto, SolidPicture(100, 200, kGrey), QRect(88, 7, 500, 100));
        QString path;
        // This path is passed on without creating a file, and its description has no further parts
        // to split.
        if (file == QLatin1String("gone.bmp")) {
            path = f.appDir() + "/gone.bmp";
        } else if (!file.isEmpty()) {
            const QStringList parts = file.split(u':');
            path = f.appDir() + u'/' + parts.at(0);
            if (parts.at(2) == QLatin1String("bmp"))
                WriteBytes(path, EncodeBmp24(SolidPicture(4, 4, kRed)));
            else if (parts.at(2) == QLatin1String("x"))
                WriteBytes(path, "damaged");
            else
                WritePictureFile(path,
                                 SolidPicture(parts.at(1).split(u'x').at(0).toInt(),
                                              parts.at(1).split(u'x').at(1).toInt(),
                                              parts.at(2) == QLatin1String("r") ? kRed : kBlue));
        }
        // The fake answers the dialog with this path; an empty one stands for cancelling.
        f.fake.nextOpenFileName = path;
        ClickControl(f.w.ImgBtOpenPhoto);
        QCOMPARE(f.fake.openDialogCount, 1);
        const QRgb expected = result == QLatin1String("r")   ? kRed
                              : result == QLatin1String("b") ? kBlue
                                                             : kGrey;
        QVERIFY(Near(f.photoColour(), expected));
        QCOMPARE(f.w.ImgPhoto->Width(), 500);
        QCOMPARE(f.w.ImgPhoto->Height(), height);
        QCOMPARE(f.fake.errors.size(), error ? 1 : 0);
        if (error)
            QVERIFY(!f.fake.errors.first().isEmpty());
    }

    // The desktop dialog: a preview pane beside the file list follows the current file.
    void openDialogShowsAPreview() {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/big.jpg");
        WritePictureFile(path, SolidPicture(800, 400, kRed));
        const QString pipe = dir.path() + QStringLiteral("/pipe.jpg");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // A default QSize is -1 by -1 and cleared starts false, so the checks at the end fail if
        // the dialog or its preview never appeared.
        QSize shown;
        bool cleared = false;
        // Opening the dialog blocks until it is closed, so the work is queued beforehand and runs
        // inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            auto* preview = dialog->findChild<QLabel*>(QStringLiteral("PicturePreview"));
            if (preview != nullptr && preview->isVisible()) {
                Q_EMIT dialog->currentChanged(path);
                shown = preview->pixmap().size();
                // A folder has no picture to show, so the preview must become empty rather than
                // keep the last one.
                Q_EMIT dialog->currentChanged(dir.path());
                cleared = preview->pixmap().isNull();
                // A pipe is not opened, so the dialog does not wait on it.
                Q_EMIT dialog->currentChanged(path);
                // The picture was shown again just before, so an empty preview now is due to the
                // pipe and not left over from the folder. Opening a pipe for reading would
                // normally block until something writes to it, and nothing does here.
                Q_EMIT dialog->currentChanged(pipe);
                cleared = cleared && preview->pixmap().isNull();
            }
            // Stands outside the preview check so that the blocked call returns even when there is
            // no preview; a rejected dialog gives the empty name compared below.
            dialog->reject();
        });
        QCOMPARE(platform().openPictureFileName(nullptr), QString());
        QVERIFY(shown.width() <= 200 && shown.width() >= 190);
        // The picture is 800 by 400, so a preview scaled in proportion is half as high as wide.
        QCOMPARE(shown.height(), shown.width() / 2);
        QVERIFY(cleared);
    }

    // Cancelling normally fits the current picture again, but an empty one has no proportions to
    // fit to, so the layer must keep its place and size without an error.
    void emptyPhotoLayerIsLeftAsItIs() {
        AlbumFixture f;
        SetLayer(f.w, f.w.ImgPhoto, QImage(), QRect(88, 7, 489, 506));
        f.fake.nextOpenFileName.clear();
        ClickControl(f.w.ImgBtOpenPhoto);
        QCOMPARE(f.w.ImgPhoto->geometry(), QRect(88, 7, 489, 506));
        QVERIFY(f.fake.errors.isEmpty());
    }
};

QTEST_MAIN(AlbumTest)
#include "album_test.moc"
