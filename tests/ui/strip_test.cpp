// The thumbnail strip: category and album buttons, the four paging buttons over both sources,
// the package extras, and the background walk with its settings file.

#include "catalog/IniFile.h"
#include "catalog/PageLoaders.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"

#include <QTest>

using namespace tavix;
using namespace tavix::test;

namespace {

QStringList Photos(int first, int last) {
    QStringList names;
    for (int n = first; n <= last; ++n)
        names << QStringLiteral("p%1.bmp").arg(n, 2, 10, QChar(u'0'));
    return names;
}

QStringList Items(int first, int last) {
    QStringList hints;
    for (int n = first; n <= last; ++n)
        hints << QStringLiteral("item %1").arg(n);
    return hints;
}

QStringList WithNoImage(QStringList hints) {
    while (hints.size() < 5)
        hints << kNoImage;
    return hints;
}

QString IniValue(const AppDirFixture& dir) {
    return IniReadString(dir.path() + QStringLiteral("/sys/config.ini"), QStringLiteral("sys"),
                         QStringLiteral("backgrd"), QStringLiteral("<none>"));
}

// One click of a paging button and what the strip shows afterwards.
struct PagingStep {
    TImage* button;
    QStringList hints;
    int pageStart;
};

// Clicks through the steps in turn; a failure names the step (counted from 1).
void WalkPaging(TFrmTavix& w, const QList<PagingStep>& steps) {
    int n = 0;
    for (const PagingStep& s : steps) {
        ++n;
        ClickControl(s.button);
        QVERIFY2(SlotHints(w) == s.hints, qPrintable(QString::number(n)));
        QVERIFY2(w.State.PageStart == s.pageStart, qPrintable(QString::number(n)));
    }
}

} // namespace

class StripTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An album of 12 photos, paged with the four buttons: downwards the start moves only onto
    // a complete page, upwards it always moves, never below 1.
    void albumPaging() {
        AppDirFixture dir;
        for (const QString& name : Photos(1, 12))
            dir.writePicture(QStringLiteral("photo/") + name, SolidPicture(12, 16, Qt::gray));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QCOMPARE(SlotHints(w), Photos(1, 5));

        const QList<PagingStep> steps{
            {w.ImgBtPagDn, Photos(5, 9), 5}, {w.ImgBtPagDn, WithNoImage(Photos(9, 12)), 5},
            {w.ImgBtMovUp, Photos(4, 8), 4}, {w.ImgBtMovUp, Photos(3, 7), 3},
            {w.ImgBtPagUp, Photos(1, 5), 1}, {w.ImgBtMovUp, Photos(1, 5), 1},
            {w.ImgBtMovDn, Photos(2, 6), 2}, {w.ImgBtMovUp, Photos(1, 5), 1},
            {w.ImgBtPagUp, Photos(1, 5), 1},
        };
        WalkPaging(w, steps);
        if (QTest::currentTestFailed())
            return;
        // The slot of a missing entry is white; the picture of a real entry is behind its slot.
        ClickControl(w.ImgBtPagDn);
        ClickControl(w.ImgBtPagDn);
        QVERIFY(AllPixelsNear(w.ImgScobox[4]->Picture(), Qt::white));
        QVERIFY(AllPixelsNear(w.SlotItemImage[0]->Picture(), Qt::gray));
        // Beyond the last photo nothing changes.
        ClickControl(w.ImgBtMovDn); // 6..10
        ClickControl(w.ImgBtPagDn); // 10..12 incomplete, start stays 6
        QCOMPARE(w.State.PageStart, 6);
        QCOMPARE(program.platform.errors, QStringList());
    }

    // Upwards the start moves even onto an incomplete page (here one with a damaged photo).
    void upwardMovesStoreIncompletePages() {
        AppDirFixture dir;
        for (const QString& name : Photos(1, 9))
            dir.writePicture(QStringLiteral("photo/") + name, SolidPicture(12, 16, Qt::gray));
        dir.writeFile(QStringLiteral("photo/p02.bmp"), "BM damaged");
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QStringList damaged = Photos(1, 5);
        damaged[1] = kNoImage;
        QCOMPARE(SlotHints(w), damaged);

        ClickControl(w.ImgBtMovDn); // 2..6 holds the damaged photo: the start stays
        QCOMPARE(w.State.PageStart, 1);
        ClickControl(w.ImgBtPagDn);
        QCOMPARE(w.State.PageStart, 5);
        ClickControl(w.ImgBtMovUp);
        ClickControl(w.ImgBtMovUp);
        QCOMPARE(w.State.PageStart, 3);
        ClickControl(w.ImgBtMovUp);
        QCOMPARE(w.State.PageStart, 2);
        QCOMPARE(w.ImgScobox[0]->Hint(), kNoImage);
        ClickControl(w.ImgBtPagDn); // 6..10 is incomplete
        QCOMPARE(w.State.PageStart, 2);
        ClickControl(w.ImgBtPagUp);
        QCOMPARE(w.State.PageStart, 1);
        QCOMPARE(SlotHints(w), damaged);
        QCOMPARE(program.platform.errors, QStringList());
    }

    // A category of seven package items and an empty folder.
    void packagePaging() {
        AppDirFixture dir;
        QVERIFY(dir.writePackage(AppDirFixture::CategoryPackage(QStringLiteral("HS"), 7)));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        ClickControl(w.buttonOf(CategoryByPrefix("HS")));
        QCOMPARE(w.State.BrowseLayer, w.layerOf(CategoryByPrefix("HS")));
        QCOMPARE(w.State.CatalogPrefix, QStringLiteral("HS"));
        QCOMPARE(SlotHints(w), Items(1, 5));
        QCOMPARE(w.SlotItemImage[2]->Hint(), QStringLiteral("HS3_1"));
        QCOMPARE(w.SlotItemImage[2]->Picture().size(), QSize(60, 40));
        // The 45 x 55 thumbnail is letterboxed to the slot's proportions.
        QCOMPARE(w.ImgScobox[0]->Picture().size(), QSize(45, 55));

        const QList<PagingStep> steps{
            {w.ImgBtMovDn, Items(2, 6), 2},
            {w.ImgBtMovDn, Items(3, 7), 3},
            {w.ImgBtMovDn, WithNoImage(Items(4, 7)), 3},
            {w.ImgBtPagDn, WithNoImage(Items(7, 7)), 3},
            {w.ImgBtMovUp, Items(2, 6), 2},
            {w.ImgBtPagUp, Items(1, 5), 1},
        };
        WalkPaging(w, steps);
        if (QTest::currentTestFailed())
            return;
        // From page start 4 the fifth item image is missing: hint "0".
        ClickControl(w.ImgBtMovDn);
        ClickControl(w.ImgBtMovDn);
        ClickControl(w.ImgBtMovDn);
        QCOMPARE(w.SlotItemImage[4]->Hint(), QStringLiteral("0"));
        QCOMPARE(program.platform.errors, QStringList());
    }

    // A category folder with pictures takes the first page over; paging then goes through the
    // package. The button spells the folder in lower case, the scan in mixed case.
    void folderTakesTheFirstPage_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("folder");
        QTest::newRow("glasses") << "GL"
                                 << "Glasses";
        QTest::newRow("hair style") << "HS"
                                    << "Hairstyle";
        QTest::newRow("ear drop") << "ED"
                                  << "Eardrop";
        QTest::newRow("necktie") << "NT"
                                 << "Necktie";
    }
    void folderTakesTheFirstPage() {
        QFETCH(QString, prefix);
        QFETCH(QString, folder);
        AppDirFixture dir;
        QVERIFY(dir.writePackage(AppDirFixture::CategoryPackage(prefix, 8)));
        dir.writePicture(QStringLiteral("pic/%1/b.jpg").arg(folder),
                         SolidPicture(30, 30, Qt::blue));
        dir.writePicture(QStringLiteral("pic/%1/A.BMP").arg(folder), SolidPicture(20, 30, Qt::red));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        const QHash<QString, TImage*> buttons{{"GL", w.buttonOf(CategoryByPrefix("GL"))},
                                              {"HS", w.buttonOf(CategoryByPrefix("HS"))},
                                              {"ED", w.buttonOf(CategoryByPrefix("ED"))},
                                              {"NT", w.buttonOf(CategoryByPrefix("NT"))}};
        const QHash<QString, const StageLayer*> layers{{"GL", w.layerOf(CategoryByPrefix("GL"))},
                                                       {"HS", w.layerOf(CategoryByPrefix("HS"))},
                                                       {"ED", w.layerOf(CategoryByPrefix("ED"))},
                                                       {"NT", w.layerOf(CategoryByPrefix("NT"))}};
        ClickControl(buttons[prefix]);
        QCOMPARE(SlotHints(w), (QStringList{"a.bmp", "b.jpg", kNoImage, kNoImage, kNoImage}));
        QVERIFY(AllPixelsNear(w.SlotItemImage[0]->Picture(), Qt::red));
        QCOMPARE(w.SlotItemImage[1]->Picture().size(), QSize(30, 30));
        // The folder loader leaves the item keys of the package page.
        QCOMPARE(w.SlotItemImage[0]->Hint(), prefix + QStringLiteral("1_1"));
        QCOMPARE(w.State.BrowseLayer, layers[prefix]);

        ClickControl(w.ImgBtMovDn);
        QCOMPARE(SlotHints(w), Items(2, 6));
        QCOMPARE(w.State.PageStart, 2);
        QCOMPARE(program.platform.errors, QStringList());
    }

    // Every category button reaches its own package prefix and layer.
    void everyCategoryButton() {
        AppDirFixture dir;
        AppDirFixture::Package package;
        const QStringList prefixes{"HS", "HD", "GL", "ED", "NL", "BC", "NT", "SP"};
        for (const QString& prefix : prefixes) {
            package.bitmaps.append({prefix + QStringLiteral("1"), SolidPicture(9, 11, Qt::red)});
            package.goodsinfo += prefix + QStringLiteral("1=") + prefix + QStringLiteral("\n");
        }
        QVERIFY(dir.writePackage(package));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        const QList<QPair<TImage*, const StageLayer*>> rows{
            {w.buttonOf(CategoryByPrefix("HS")), w.layerOf(CategoryByPrefix("HS"))},
            {w.buttonOf(CategoryByPrefix("HD")), w.layerOf(CategoryByPrefix("HD"))},
            {w.buttonOf(CategoryByPrefix("GL")), w.layerOf(CategoryByPrefix("GL"))},
            {w.buttonOf(CategoryByPrefix("ED")), w.layerOf(CategoryByPrefix("ED"))},
            {w.buttonOf(CategoryByPrefix("NL")), w.layerOf(CategoryByPrefix("NL"))},
            {w.buttonOf(CategoryByPrefix("BC")), w.layerOf(CategoryByPrefix("BC"))},
            {w.buttonOf(CategoryByPrefix("NT")), w.layerOf(CategoryByPrefix("NT"))},
            {w.buttonOf(CategoryByPrefix("SP")), w.layerOf(CategoryByPrefix("SP"))}};
        for (int i = 0; i < rows.size(); ++i) {
            ClickControl(rows[i].first);
            QCOMPARE(SlotHints(w), WithNoImage({prefixes[i]}));
            QCOMPARE(w.State.BrowseLayer, rows[i].second);
            QCOMPARE(w.State.EditLayer, w.ImgPhoto);
        }
        // Downwards past the only item the first item of the new page is missing: nothing
        // changes, not even the slots' pictures.
        const QImage first = w.ImgScobox[0]->Picture();
        ClickControl(w.ImgBtMovDn);
        ClickControl(w.ImgBtPagDn);
        QCOMPARE(SlotHints(w), WithNoImage({prefixes.last()}));
        QCOMPARE(w.ImgScobox[0]->Picture(), first);
        QCOMPARE(w.State.PageStart, 1);
        QCOMPARE(program.platform.errors, QStringList());
    }

    // Without a usable package the strip keeps what it showed, but thumbnail clicks now go to
    // the category's layer; the album button pages the album again afterwards.
    void unusablePackageKeepsTheStrip_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("no package") << 0;
        QTest::newRow("no marker cursor") << 1;
        QTest::newRow("not a module") << 2;
    }
    void unusablePackageKeepsTheStrip() {
        QFETCH(int, kind);
        AppDirFixture dir;
        AppDirFixture::Package package = AppDirFixture::CategoryPackage(QStringLiteral("HS"), 6);
        if (kind == 1) {
            package.cursor = false;
            QVERIFY(dir.writePackage(package));
        } else if (kind == 2) {
            dir.writeFile(QStringLiteral("dat/pic.dat"), QByteArray(600, 'x'));
        }
        for (const QString& name : Photos(1, 7))
            dir.writePicture(QStringLiteral("photo/") + name, SolidPicture(10, 10, Qt::gray));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        ClickControl(w.buttonOf(CategoryByPrefix("HS")));
        QCOMPARE(SlotHints(w), Photos(1, 5));
        QCOMPARE(w.State.BrowseLayer, w.layerOf(CategoryByPrefix("HS")));
        ClickControl(w.ImgBtAlmb);
        ClickControl(w.ImgBtMovDn);
        QCOMPARE(SlotHints(w), Photos(2, 6));
        QCOMPARE(w.State.PageStart, 2);
        QCOMPARE(program.platform.errors, QStringList());
    }

    // A package without descriptions ends the click in the error report before any slot
    // changes: the folder page and the browse layer are not reached.
    void missingGoodsInfoIsReported() {
        AppDirFixture dir;
        AppDirFixture::Package package = AppDirFixture::CategoryPackage(QStringLiteral("HS"), 6);
        package.goodsinfo.clear();
        QVERIFY(dir.writePackage(package));
        dir.writePicture(QStringLiteral("pic/Hairstyle/a.bmp"), SolidPicture(10, 10, Qt::red));
        dir.writePicture(QStringLiteral("photo/bob.bmp"), SolidPicture(10, 10, Qt::gray));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        ClickControl(w.buttonOf(CategoryByPrefix("HS")));
        QCOMPARE(program.platform.errors.size(), 1);
        QVERIFY(program.platform.errors[0].contains(QStringLiteral("goodsinfo")));
        QCOMPARE(w.ImgScobox[0]->Hint(), QStringLiteral("bob.bmp"));
        QCOMPARE(w.State.BrowseLayer, w.ImgPhoto);
        QCOMPARE(w.State.CatalogPrefix, QStringLiteral("HS"));
        QCOMPARE(w.State.PageStart, 1);
    }

    // The package's logo replaces the hidden logo picture (which takes its size); its "AD"
    // shows the banner for good.
    void packageLogoAndBanner() {
        AppDirFixture dir;
        AppDirFixture::Package package = AppDirFixture::CategoryPackage(QStringLiteral("NL"), 2);
        package.bitmaps.append({QStringLiteral("logo"), SolidPicture(40, 20, Qt::magenta)});
        package.bitmaps.append({QStringLiteral("AD"), SolidPicture(4, 4, Qt::black)});
        QVERIFY(dir.writePackage(package));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QVERIFY(!w.ImgAD->Visible());
        const QImage banner = w.ImgAD->Picture();

        ClickControl(w.buttonOf(CategoryByPrefix("NL")));
        QVERIFY(w.ImgAD->Visible());
        QVERIFY(w.ImgAD->isVisible());
        QCOMPARE(w.ImgAD->Picture(), banner); // keeps its own picture
        QCOMPARE(w.ImgLogo->Picture().size(), QSize(40, 20));
        QCOMPARE(w.ImgLogo->size(), QSize(40, 20));
        QVERIFY(AllPixelsNear(w.ImgLogo->Picture(), Qt::magenta));
        QVERIFY(!w.ImgLogo->Visible());
        ClickControl(w.ImgBtAlmb);
        QVERIFY(w.ImgAD->Visible());
    }

    // The background walk: start-up shows and remembers the first file, clicks walk the list
    // and wrap, each click writing the name it applied.
    void backgroundWalk() {
        AppDirFixture dir;
        dir.makeFolder(QStringLiteral("sys"));
        dir.writePicture(QStringLiteral("pic/BackGround/a.bmp"), SolidPicture(50, 40, Qt::red));
        dir.writePicture(QStringLiteral("pic/BackGround/b.jpg"), SolidPicture(50, 40, Qt::green));
        dir.writePicture(QStringLiteral("pic/BackGround/c.jpg"), SolidPicture(50, 40, Qt::blue));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();

        QCOMPARE(*w.State.BackgroundFiles, (QStringList{"a.bmp", "b.jpg", "c.jpg"}));
        QCOMPARE(w.ImgBackGrd->Picture().size(), QSize(145, 561));
        QVERIFY(AllPixelsNear(w.ImgBackGrd->Picture(), Qt::red));
        QCOMPARE(IniValue(dir), QStringLiteral("a.bmp"));
        QCOMPARE(w.State.BackgroundIndex, 1);

        const QList<QPair<QString, QColor>> walk{
            {"b.jpg", Qt::green}, {"c.jpg", Qt::blue}, {"a.bmp", Qt::red}, {"b.jpg", Qt::green}};
        for (const auto& [name, colour] : walk) {
            ClickControl(w.ImgBtChgBg);
            QVERIFY2(AllPixelsNear(w.ImgBackGrd->Picture(), colour, 8), qPrintable(name));
            QCOMPARE(IniValue(dir), name);
            QCOMPARE(w.State.BackgroundFile, name);
        }
        QCOMPARE(program.platform.errors, QStringList());
    }

    // A remembered name is shown at start-up without moving the index: the first click applies
    // the first listed file.
    void rememberedBackground() {
        AppDirFixture dir;
        dir.writeFile(QStringLiteral("sys/config.ini"), "[SYS]\r\nBackGrd = b.jpg\r\n");
        dir.writePicture(QStringLiteral("pic/BackGround/a.bmp"), SolidPicture(50, 40, Qt::red));
        dir.writePicture(QStringLiteral("pic/BackGround/b.jpg"), SolidPicture(50, 40, Qt::green));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QVERIFY(AllPixelsNear(w.ImgBackGrd->Picture(), Qt::green, 8));
        QCOMPARE(w.State.BackgroundIndex, 0);
        QCOMPARE(w.State.BackgroundFile, QStringLiteral("b.jpg"));

        ClickControl(w.ImgBtChgBg);
        QVERIFY(AllPixelsNear(w.ImgBackGrd->Picture(), Qt::red));
        QCOMPARE(IniValue(dir), QStringLiteral("a.bmp"));
        QCOMPARE(w.State.BackgroundIndex, 1);
    }

    // Without the settings folder every click reports the write failure and applies the same
    // background again: the index never moves.
    void missingSettingsFolderKeepsTheIndex() {
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("pic/BackGround/a.bmp"), SolidPicture(50, 40, Qt::red));
        dir.writePicture(QStringLiteral("pic/BackGround/b.bmp"), SolidPicture(50, 40, Qt::green));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QCOMPARE(program.platform.errors.size(), 1);

        ClickControl(w.ImgBtChgBg);
        ClickControl(w.ImgBtChgBg);
        QCOMPARE(program.platform.errors.size(), 3);
        for (const QString& e : program.platform.errors)
            QVERIFY2(e.startsWith(QStringLiteral("Unable to write to ")), qPrintable(e));
        QCOMPARE(w.State.BackgroundIndex, 0);
        QCOMPARE(w.State.BackgroundFile, QStringLiteral("a.bmp"));
        QVERIFY(AllPixelsNear(w.ImgBackGrd->Picture(), Qt::red));
    }

    // A background that cannot be read draws nothing but is still remembered, and the walk
    // goes on; an empty list makes the button do nothing.
    void unreadableAndMissingBackgrounds() {
        AppDirFixture dir;
        dir.makeFolder(QStringLiteral("sys"));
        dir.writeFile(QStringLiteral("pic/BackGround/a.bmp"), "damaged");
        dir.writePicture(QStringLiteral("pic/BackGround/b.bmp"), SolidPicture(7, 9, Qt::green));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        QVERIFY(w.ImgBackGrd->Picture().isNull());
        QCOMPARE(IniValue(dir), QStringLiteral("a.bmp"));
        ClickControl(w.ImgBtChgBg);
        QVERIFY(AllPixelsNear(w.ImgBackGrd->Picture(), Qt::green));
        QCOMPARE(program.platform.errors, QStringList());

        AppDirFixture empty;
        empty.makeFolder(QStringLiteral("sys"));
        StartedProgram second(empty.path());
        ClickControl(second.w().ImgBtChgBg);
        QVERIFY(second.w().ImgBackGrd->Picture().isNull());
        QVERIFY(!QFile::exists(empty.path() + QStringLiteral("/sys/config.ini")));
        QCOMPARE(second.platform.errors, QStringList());
    }
};

QTEST_MAIN(StripTest)
#include "strip_test.moc"
