// A category is one row of the category table and its pictures: the program builds its button,
// layer-menu item and stage layer from the row alone, pages its package items, applies one and
// saves it. The table is read from its text, so a test adds a row without touching any source.

#include "catalog/PageLoaders.h"
#include "doc/Categories.h"
#include "forms/TImage.h"
#include "imaging/Error.h"
#include "support/AppDirFixture.h"
#include "support/UiTestSupport.h"
#include "ui/FrmTavix.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTest>

using namespace tavix;
using namespace tavix::test;

namespace {

// A made-up category whose pictures are in no compiled resource: its controls fall back to plain
// pictures. Its layer lies above every other, its button in a free place of the right column.
const char kZigzagRow[] = "Zigzag\tZZ\tZigzag\tzigzag\tImgZigzag\tImgBtZigzag\tMItemZigzag\t之字\t"
                          "之字形\tNone\tZigzag\t200,200,50,30\t10\t9\tno\t-\t-\tno\tno\t838,624\t"
                          "ImgBtFitOnApply";

// The built-in table's text with one more row.
QString TableWith(const QString& row) {
    QString text = BuiltInCategoryTableText();
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text + row + QLatin1Char('\n');
}

QStringList Items(int first, int last) {
    QStringList hints;
    for (int n = first; n <= last; ++n)
        hints << QStringLiteral("item %1").arg(n);
    while (hints.size() < kSlotCount)
        hints << kNoImage;
    return hints;
}

} // namespace

class NewCategoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { SetCategoryTableForTests(QString()); }

    void oneRowOfTheTableMakesAWorkingCategory() {
        SetCategoryTableForTests(TableWith(QString::fromUtf8(kZigzagRow)));
        AppDirFixture dir;
        dir.writePicture(QStringLiteral("photo/a.bmp"), SolidPicture(489, 506, Qt::gray));
        dir.makeFolder(QStringLiteral("Vorsel"));
        QVERIFY(dir.writePackage(AppDirFixture::CategoryPackage(QStringLiteral("ZZ"), 7)));
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        const Category& zigzag = CategoryByPrefix(QStringLiteral("ZZ"));

        // Its button, where the row puts it, right above the control the row names.
        auto* button = w.findChild<TImage*>(QStringLiteral("ImgBtZigzag"));
        QVERIFY(button != nullptr);
        QCOMPARE(button, w.buttonOf(zigzag));
        QCOMPARE(button->geometry(), QRect(838, 624, 32, 32));
        QCOMPARE(button->Hint(), QStringLiteral("之字"));
        QVERIFY(!button->PictureEmpty());
        const QObjectList window = w.children();
        QCOMPARE(window.indexOf(button), window.indexOf(w.ImgBtFitOnApply) + 1);

        // Its menu item, after the other categories' and before the photo's.
        auto* item = w.findChild<QAction*>(QStringLiteral("MItemZigzag"));
        QVERIFY(item != nullptr);
        QCOMPARE(item, w.menuItemOf(zigzag));
        QCOMPARE(item->text(), QStringLiteral("之字形"));
        const QList<QAction*> menu = w.PopMeuSelLayer->actions();
        QCOMPARE(menu.indexOf(item), menu.indexOf(w.MItemPhoto) - 1);

        // Its layer, on top of the stage.
        const StageLayer* layer = w.layerNamed(QStringLiteral("ImgZigzag"));
        QVERIFY(layer != nullptr);
        QCOMPARE(layer, w.layerOf(zigzag));
        QCOMPARE(w.stageLayers().last(), layer);
        QCOMPARE(w.liveComposition().layer(layer->index()).category, &zigzag);
        QCOMPARE(layer->geometry(), QRect(200, 200, 50, 30));

        // Its package items page like any category's.
        ClickControl(button);
        QCOMPARE(SlotHints(w), Items(1, 5));
        ClickControl(w.ImgBtPagDn);
        QCOMPARE(SlotHints(w), Items(5, 7));
        QCOMPARE(w.State.BrowseLayer, layer);

        // One applied goes onto its layer; chosen in the menu, the layer takes the edit tools.
        ClickControl(w.ImgScobox[1]);
        QCOMPARE(layer->Picture().size(), QSize(60, 40));
        QVERIFY(AllPixelsNear(layer->Picture(), QColor::fromHsv((6 * 37) % 360, 200, 150), 2));
        item->trigger();
        QCOMPARE(w.State.EditLayer, layer);
        const int left = layer->Left();
        ClickControl(w.ImgBtNarrowR);
        QCOMPARE(layer->Left(), left + 2);

        // The save draws it: hiding the layer changes the saved picture.
        const QImage shown = w.SaveComposite(1);
        ClickControl(w.ImgBtSavePhoto);
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/Vorsel/Vorsel_1.jpg")));
        ClickControl(w.ImgBtEye);
        QVERIFY(!layer->Visible());
        QVERIFY(w.SaveComposite(1) != shown);
        QCOMPARE(program.platform.errors, QStringList());
    }

    // A table the program cannot use is refused with the line and column at fault.
    void aBadTableIsRefusedWithWhereItIsWrong_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("expected");
        const QString good = QString::fromUtf8(kZigzagRow);
        const auto field = [&good](int column, const QString& value) {
            QStringList fields = good.split(QLatin1Char('\t'));
            fields[column] = value;
            return fields.join(QLatin1Char('\t'));
        };
        QTest::newRow("a field short")
            << good.section(QLatin1Char('\t'), 0, -2) << QStringLiteral("20 fields instead of 21");
        QTest::newRow("prefix of three")
            << field(1, QStringLiteral("ZZZ")) << QStringLiteral("column prefix");
        QTest::newRow("prefix taken")
            << field(1, QStringLiteral("HS")) << QStringLiteral("'prefix HS' names both");
        QTest::newRow("layer name taken")
            << field(4, QStringLiteral("ImgHair")) << QStringLiteral("'ImgHair' names both");
        QTest::newRow("folder with a path")
            << field(2, QStringLiteral("..\\photo")) << QStringLiteral("column scan");
        QTest::newRow("unknown fitting rule")
            << field(9, QStringLiteral("Wings")) << QStringLiteral("unknown fitting rule 'Wings'");
        QTest::newRow("place without area")
            << field(11, QStringLiteral("10,20,0,30")) << QStringLiteral("column layerplace");
        QTest::newRow("place of three numbers")
            << field(11, QStringLiteral("10,20,30")) << QStringLiteral("column layerplace");
        QTest::newRow("the logo's stacking place")
            << field(12, QStringLiteral("8")) << QStringLiteral("column stack");
        QTest::newRow("stacking place taken")
            << field(12, QStringLiteral("9")) << QStringLiteral("share the stacking place 9");
        QTest::newRow("flag neither yes nor no")
            << field(14, QStringLiteral("maybe")) << QStringLiteral("column shadow");
        QTest::newRow("twin without a place")
            << field(15, QStringLiteral("ImgZigzag2")) << QStringLiteral("column twinplace");
        QTest::newRow("button place not a point")
            << field(19, QStringLiteral("838")) << QStringLiteral("column place");
        QTest::newRow("empty hint") << field(7, QString()) << QStringLiteral("column hint");
    }
    void aBadTableIsRefusedWithWhereItIsWrong() {
        QFETCH(QString, row);
        QFETCH(QString, expected);
        const QString text = TableWith(row);
        const int line = static_cast<int>(text.count(QLatin1Char('\n')));
        try {
            SetCategoryTableForTests(text);
            QFAIL("the table was taken");
        } catch (const Error& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(expected), qPrintable(message));
            if (!message.contains(QLatin1String("names both")) &&
                !message.contains(QLatin1String("share")))
                QVERIFY2(message.contains(QStringLiteral("line %1").arg(line)),
                         qPrintable(message));
        }
        // The program keeps the table it had.
        QCOMPARE(Categories().size(), std::size_t{8});
    }

    void aTableWithoutAHeaderColumnOrARowIsRefused() {
        QString noColumn = BuiltInCategoryTableText();
        noColumn.replace(QStringLiteral("\tangle\t"), QStringLiteral("\tangel\t"));
        QVERIFY_THROWS_EXCEPTION(Error, ParseCategoryTable(noColumn));
        QVERIFY_THROWS_EXCEPTION(Error, ParseCategoryTable(QStringLiteral("# only a comment\n")));
        // Columns are found by name: their order is free.
        QStringList lines = BuiltInCategoryTableText().split(QLatin1Char('\n'));
        for (QString& line : lines) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            QStringList fields = line.split(QLatin1Char('\t'));
            fields.move(0, fields.size() - 1);
            line = fields.join(QLatin1Char('\t'));
        }
        const std::vector<Category> moved = ParseCategoryTable(lines.join(QLatin1Char('\n')));
        const std::span<const Category> builtIn = Categories();
        QCOMPARE(moved.size(), builtIn.size());
        for (std::size_t i = 0; i < moved.size(); ++i) {
            QCOMPARE(moved[i].key, builtIn[i].key);
            QCOMPARE(moved[i].prefix, builtIn[i].prefix);
            QCOMPARE(moved[i].buttonAbove, builtIn[i].buttonAbove);
        }
    }
};

QTEST_MAIN(NewCategoryTest)
#include "newcategory_test.moc"
