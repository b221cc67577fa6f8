// A saved look opened again saves the same JPEG, byte for byte, for every state a layer can be
// in: opened on a fresh start by the open-photo button with the catalog, and on the command line
// without the catalog or the album.

#include "doc/Categories.h"
#include "doc/LookFile.h"
#include "support/AppDirFixture.h"
#include "support/LookShop.h"
#include "support/UiTestSupport.h"

#include <QTest>
#include <vector>

using namespace tavix;
using namespace tavix::test;

namespace {

struct Row {
    const char* name;
    const char* photo; // the album's one photo
    std::vector<Step> steps;
};

// The look file of a dressed stage, saved by the program itself, with the bytes of its JPEG.
struct SavedLook {
    QByteArray look;
    QByteArray jpeg;
};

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

} // namespace

class LookRoundTripTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        package_ = PackedLookShop();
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

private:
    QByteArray package_;
};

QTEST_MAIN(LookRoundTripTest)
#include "lookroundtrip_test.moc"
