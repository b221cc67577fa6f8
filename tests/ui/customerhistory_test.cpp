// The customer's history in the strip: their saved looks newest first with their dates, paged by
// the paging buttons, opened with a click as one undo step, deleted after a question, and a note
// where there is nothing to list.

#include "catalog/PageLoaders.h"
#include "doc/Categories.h"
#include "doc/LookFile.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/FakePlatform.h"
#include "support/LookShop.h"
#include "support/UiTestSupport.h"
#include "ui/EditHistory.h"
#include "ui/FrmTavix.h"
#include "ui/HistoryPage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

using namespace tavix;
using namespace tavix::test;

namespace {

// One look file to lay into the save folder: its name, whose it is, the day of March 2026 it was
// saved (0: no date) and its thumbnail's colour.
struct LookEntry {
    QString file;
    QString member;
    int day = 0;
    QRgb colour = 0;
};

QDateTime March(int day) {
    return day > 0 ? QDateTime(QDate(2026, 3, day), QTime(10, 30)) : QDateTime();
}

QImage Solid(QRgb colour) {
    QImage picture(40, 50, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QStringList FileNames(const std::array<QString, kSlotCount>& paths) {
    QStringList names;
    for (const QString& p : paths)
        names << (p.isEmpty() ? QString() : QFileInfo(p).fileName());
    return names;
}

QStringList Padded(QStringList names) {
    while (names.size() < kSlotCount)
        names << QString();
    return names;
}

} // namespace

Q_DECLARE_METATYPE(LookEntry)

class CustomerHistoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        package_ = PackedLookShop();
        QVERIFY(!package_.isEmpty());
        Shop maker(package_);
        for (const Step& s : Dressed())
            maker.run(s);
        maker.save();
        base_ = DecodeLook(maker.read(QStringLiteral("Vorsel_1.look")));
        QCOMPARE(base_.memberName, QStringLiteral("customer"));
    }

    // What the history lists for the customer on the stage ("customer", from customer.jpg).
    void listsTheCustomersLooks_data() {
        QTest::addColumn<QList<LookEntry>>("entries");
        QTest::addColumn<QStringList>("damaged"); // files that are not readable looks
        QTest::addColumn<QStringList>("shown");   // slot order, newest first

        QTest::newRow("newest first")
            << QList<LookEntry>{{"Vorsel_1.look", "customer", 3, 0xff0000},
                                {"Vorsel_2.look", "customer", 9, 0x00ff00},
                                {"Vorsel_3.look", "customer", 5, 0x0000ff}}
            << QStringList() << QStringList{"Vorsel_2.look", "Vorsel_3.look", "Vorsel_1.look"};
        QTest::newRow("names without case")
            << QList<LookEntry>{{"Vorsel_1.look", "CUSTOMER", 4, 0xff0000},
                                {"Vorsel_2.look", "bob", 8, 0x00ff00},
                                {"Vorsel_3.look", "Customer", 6, 0x0000ff},
                                {"Vorsel_4.look", "customers", 7, 0x00ffff}}
            << QStringList() << QStringList{"Vorsel_3.look", "Vorsel_1.look"};
        QTest::newRow("equal dates: later number first, undated last")
            << QList<LookEntry>{{"Vorsel_1.look", "customer", 0, 0xff0000},
                                {"Vorsel_2.look", "customer", 5, 0x00ff00},
                                {"Vorsel_10.look", "customer", 5, 0x0000ff}}
            << QStringList() << QStringList{"Vorsel_10.look", "Vorsel_2.look", "Vorsel_1.look"};
        QTest::newRow("damaged looks left out")
            << QList<LookEntry>{{"Vorsel_1.look", "customer", 3, 0xff0000},
                                {"Vorsel_4.look", "customer", 4, 0x00ff00}}
            << QStringList{"Vorsel_2.look", "Vorsel_3.look", "Vorsel_5.look"}
            << QStringList{"Vorsel_4.look", "Vorsel_1.look"};
        QTest::newRow("none: a note") << QList<LookEntry>{{"Vorsel_1.look", "bob", 3, 0xff0000}}
                                      << QStringList{"Vorsel_2.look"} << QStringList();
    }
    void listsTheCustomersLooks() {
        QFETCH(QList<LookEntry>, entries);
        QFETCH(QStringList, damaged);
        QFETCH(QStringList, shown);
        Shop shop(package_);
        writeLooks(shop, entries);
        // A file cut short, one of another kind, and one with a damaged header.
        const QByteArray good = EncodeLook(base_);
        const QByteArray kinds[] = {good.left(good.size() / 2), QByteArray("not a look at all"),
                                    [&] {
                                        QByteArray b = good;
                                        b[20] = static_cast<char>(b[20] ^ 0x55);
                                        return b;
                                    }()};
        for (qsizetype i = 0; i < damaged.size(); ++i)
            shop.dir.writeFile("Vorsel/" + damaged[i], kinds[i % 3]);

        ClickControl(shop.w().ImgBtHistory);
        TFrmTavix& w = shop.w();
        QCOMPARE(shop.platform().errors, QStringList());
        QVERIFY(w.HistoryShown());
        QCOMPARE(FileNames(w.HistorySlotLook), Padded(shown));
        for (int i = 0; i < kSlotCount; ++i) {
            const TImage* slot = w.ImgScobox.at(static_cast<std::size_t>(i));
            if (i >= shown.size()) {
                QCOMPARE(slot->Hint(), kNoImage);
                continue;
            }
            const LookEntry& e =
                *std::find_if(entries.begin(), entries.end(),
                              [&](const LookEntry& l) { return l.file == shown[i]; });
            // The date under the thumbnail and in the hint; the thumbnail from the header.
            QVERIFY2(slot->Hint().startsWith(LookDateText(March(e.day))), qPrintable(slot->Hint()));
            const QImage picture = slot->Picture();
            QCOMPARE(PixelAt(picture, picture.width() / 2, picture.height() * 2 / 5),
                     QColor(e.colour));
        }
        QCOMPARE(w.LabHistoryNote->isVisible(), shown.isEmpty());
        if (shown.isEmpty())
            QVERIFY2(w.LabHistoryNote->text().contains("customer"),
                     qPrintable(w.LabHistoryNote->text()));
    }

    // More than five looks are paged as the album is; a category leaves the history, and its
    // slots apply items again.
    void pagesLikeTheAlbum() {
        Shop shop(package_);
        QList<LookEntry> entries;
        for (int k = 1; k <= 7; ++k)
            entries.append({QStringLiteral("Vorsel_%1.look").arg(k), "customer", k, qRgb(k, 0, 0)});
        writeLooks(shop, entries);
        TFrmTavix& w = shop.w();
        // The key reaches the same command as the button.
        QTest::keyClick(&w, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(w.HistoryShown());
        const auto page = [](std::initializer_list<int> numbers) {
            QStringList names;
            for (int k : numbers)
                names << (k > 0 ? QStringLiteral("Vorsel_%1.look").arg(k) : QString());
            return names;
        };
        QCOMPARE(FileNames(w.HistorySlotLook), page({7, 6, 5, 4, 3}));
        ClickControl(w.ImgBtPagDn); // an incomplete page is shown, the start stays
        QCOMPARE(FileNames(w.HistorySlotLook), page({3, 2, 1, 0, 0}));
        QCOMPARE(w.State.PageStart, 1);
        ClickControl(w.ImgBtMovDn);
        QCOMPARE(FileNames(w.HistorySlotLook), page({6, 5, 4, 3, 2}));
        QCOMPARE(w.State.PageStart, 2);
        ClickControl(w.ImgBtMovDn);
        QCOMPARE(FileNames(w.HistorySlotLook), page({5, 4, 3, 2, 1}));
        QCOMPARE(w.State.PageStart, 3);
        ClickControl(w.ImgBtPagUp);
        QCOMPARE(FileNames(w.HistorySlotLook), page({7, 6, 5, 4, 3}));
        QCOMPARE(w.State.PageStart, 1);

        ClickControl(w.buttonOf(CategoryByPrefix("HS")));
        QVERIFY(!w.HistoryShown());
        QCOMPARE(w.State.PageStart, 1);
        ClickControl(w.ImgScobox.at(0));
        const Composition c = w.CaptureComposition();
        QCOMPARE(c.layer(c.indexOf(CategoryByPrefix("HS"))).itemKey, QStringLiteral("HS1_1"));
        // Paging now pages the category, not the looks.
        ClickControl(w.ImgBtMovDn);
        QCOMPARE(w.State.PageStart, 1);
        QCOMPARE(FileNames(w.HistorySlotLook), page({0, 0, 0, 0, 0}));
    }

    // A click on a look puts it on the stage as saved, as one undo step; a save then lists the
    // new look first.
    void opensALookAsOneStep() {
        Shop shop(package_);
        TFrmTavix& w = shop.w();
        for (const Step& s : Dressed({{Tool::Edit, "GL"}, {Tool::Click, "Over"}}))
            shop.run(s);
        shop.save();
        const QByteArray firstJpeg = shop.read(QStringLiteral("Vorsel_1.jpg"));
        const QImage saved = w.SaveComposite(1);
        // Something else on the stage: the hair mirrored and larger.
        shop.run({Tool::Edit, "HS"});
        shop.run({Tool::Click, "Over"});
        shop.run({Tool::Click, "ZoomIn"});
        const Composition before = w.CaptureComposition();
        QVERIFY(w.SaveComposite(1) != saved);

        ClickControl(w.ImgBtHistory);
        QCOMPARE(FileNames(w.HistorySlotLook), Padded({"Vorsel_1.look"}));
        const int steps = w.History->count();
        ClickControl(w.ImgScobox.at(0));
        QCOMPARE(shop.platform().errors, QStringList());
        QCOMPARE(w.History->count(), steps + 1);
        QVERIFY(w.SaveComposite(1) == saved);
        // White slots do nothing.
        ClickControl(w.ImgScobox.at(3));
        QCOMPARE(w.History->count(), steps + 1);

        // Saved again unchanged: the same picture, listed first.
        shop.platform().answerYes = false;
        shop.save();
        QCOMPARE(shop.read(QStringLiteral("Vorsel_2.jpg")), firstJpeg);
        QCOMPARE(FileNames(w.HistorySlotLook).first(), QStringLiteral("Vorsel_2.look"));

        ClickControl(w.ImgBtUndo);
        QVERIFY(w.CaptureComposition().sameAs(before));
    }

    // A right click asks; yes removes the look file and lists again, its picture stays.
    void deletesAfterTheQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("confirmed") << 0;
        QTest::newRow("cancelled") << -1;
    }
    void deletesAfterTheQuestion() {
        QFETCH(int, answer);
        Shop shop(package_);
        writeLooks(shop, {{"Vorsel_1.look", "customer", 1, 0xff0000},
                          {"Vorsel_2.look", "customer", 2, 0x00ff00},
                          {"Vorsel_3.look", "customer", 3, 0x0000ff}});
        shop.dir.writeFile(QStringLiteral("Vorsel/Vorsel_2.jpg"), "the saved picture");
        TFrmTavix& w = shop.w();
        ClickControl(w.ImgBtHistory);
        shop.platform().chosen = answer;
        const int steps = w.History->count();
        QTest::mouseClick(w.ImgScobox.at(1), Qt::RightButton);
        QCOMPARE(shop.platform().questions.size(), 1);
        const QString question = shop.platform().questions.first();
        QVERIFY2(question.contains("Vorsel_2.look") && question.contains("Vorsel_2.jpg") &&
                     question.contains(LookDateText(March(2))),
                 qPrintable(question));
        const bool gone = answer == 0;
        QCOMPARE(QFile::exists(shop.saves() + "Vorsel_2.look"), !gone);
        QCOMPARE(shop.read(QStringLiteral("Vorsel_2.jpg")), QByteArray("the saved picture"));
        QCOMPARE(FileNames(w.HistorySlotLook),
                 gone ? Padded({"Vorsel_3.look", "Vorsel_1.look"})
                      : Padded({"Vorsel_3.look", "Vorsel_2.look", "Vorsel_1.look"}));
        // Nothing on the stage changed, and a right click is no click.
        QCOMPARE(w.History->count(), steps);
        QCOMPARE(shop.platform().errors, QStringList());
    }

    // With no photo on the stage there is no customer: an empty strip says so and does nothing.
    void noCustomerOnTheStage() {
        Shop shop(package_, nullptr);
        TFrmTavix& w = shop.w();
        QVERIFY(w.MemberOnStage().isEmpty());
        shop.dir.writeFile(QStringLiteral("Vorsel/Vorsel_1.look"), EncodeLook(base_));
        ClickControl(w.ImgBtHistory);
        QVERIFY(w.HistoryShown());
        QVERIFY(w.LabHistoryNote->isVisible());
        QVERIFY(!w.LabHistoryNote->text().isEmpty());
        QCOMPARE(FileNames(w.HistorySlotLook), Padded({}));
        const int steps = w.History->count();
        for (TImage* slot : w.ImgScobox) {
            QCOMPARE(slot->Hint(), kNoImage);
            ClickControl(slot);
            QTest::mouseClick(slot, Qt::RightButton);
        }
        ClickControl(w.ImgBtPagDn);
        QCOMPARE(w.History->count(), steps);
        QCOMPARE(shop.platform().questions, QStringList());
        QCOMPARE(shop.platform().errors, QStringList());
        // The album button leaves the history.
        ClickControl(w.ImgBtAlmb);
        QVERIFY(!w.HistoryShown());
        QVERIFY(!w.LabHistoryNote->isVisible());
    }

private:
    void writeLooks(Shop& shop, const QList<LookEntry>& entries) const {
        for (const LookEntry& e : entries) {
            LookFile look = base_;
            look.memberName = e.member;
            look.date = March(e.day);
            look.thumbnail = Solid(e.colour);
            WriteLookFile(shop.saves() + e.file, look);
        }
    }

    QByteArray package_;
    LookFile base_;
};

QTEST_MAIN(CustomerHistoryTest)
#include "customerhistory_test.moc"
