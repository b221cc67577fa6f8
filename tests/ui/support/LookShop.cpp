/*
 * Draws a customer photo and catalog items by arithmetic, packs them with their anchors and runs
 * the program on a temporary folder that holds them. Shop fills the folder, starts the program and
 * then swaps in a face analyser that gives fixed landmarks for the photo. run() turns a Step into
 * clicks, a menu trigger or direct window calls, and each step acts on the state the earlier ones
 * left.
 */
#include "support/LookShop.h"

#include "doc/Categories.h"
#include "face/FaceLandmarks.h"
#include "forms/TImage.h"
#include "support/TestFace.h"
#include "support/UiTestSupport.h"
#include "ui/FaceService.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <cmath>

namespace tavix::test {

namespace {

// Format_RGB32 keeps one QRgb per pixel, so rows are written directly; pixelOf must return alpha
// 255, as qRgb() does.
template <typename PixelOf> QImage Drawn(int width, int height, PixelOf pixelOf) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = pixelOf(x, y);
    }
    return img;
}

// Points on the edge count as inside, and the radii must not be zero: an eye at x 120 with rx 7
// spans x 113 to 127 on its middle row.
bool InEllipse(int x, int y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// The background of the keyed items; their drawn parts use other colours so that they are not
// keyed out.
constexpr QRgb kWhite = 0xFFFFFFFFu;

// Moves the test face so that its eyes land on the ones LookPhoto() draws.
FaceLandmarks PhotoFace() {
    FaceLandmarks f = FrontalTestFace();
    for (QPointF& p : f.points)
        p += QPointF(20, 40);
    return f;
}

} // namespace

// The customer's photo, 300 x 310, with eyes at (120,140) and (180,140) for the stand-in face.
QImage LookPhoto() {
    return Drawn(300, 310, [](int x, int y) -> QRgb {
        // The eyes are tested before the face, whose ellipse covers them.
        for (const int eyeX : {120, 180})
            if (InEllipse(x, y, eyeX, 140, 7, 5))
                return qRgb(35, 30, 60);
        // Red falls from 225 at x 80 to 190 at x 220, so the skin also tells a mirrored photo from
        // the plain one.
        if (InEllipse(x, y, 150, 165, 70, 80))
            return qRgb(225 - (x - 80) / 4, 185 - (y - 85) / 5, 150);
        return qRgb(80 + y / 5, 105 + y / 6, 140 + x / 4);
    });
}

QImage LookHair() {
    return Drawn(330, 270, [](int x, int y) -> QRgb {
        // The inner ellipse is cut out for the face and runs past the bottom edge, which leaves
        // the hair open below.
        const bool cap =
            InEllipse(x, y, 165, 150, 162, 147) && !InEllipse(x, y, 165, 202, 120, 128);
        // The fringe hangs on the left only: 52 pixels deep at x 60, shrinking to nothing at x
        // 164.
        const bool fringe = x >= 60 && x < 165 && y >= 70 && y < 70 + (165 - x) / 2;
        return cap || fringe ? qRgb(60 + y / 5, 40 + x / 12, 25) : kWhite;
    });
}

// Glasses with a red mark on the left ring, so that a mirror shows.
QImage LookGlasses() {
    return Drawn(200, 70, [](int x, int y) -> QRgb {
        // Tested first because the mark overlaps the top of the left ring.
        if (x >= 50 && x < 60 && y >= 4 && y < 9)
            return qRgb(220, 20, 20);
        for (const int cx : {55, 145}) {
            const double d = std::hypot(x - cx, y - 36);
            if (d >= 26 && d < 31)
                return qRgb(40, 40, 45);
            if (d < 26)
                return qRgb(190, 215, 245 - y);
        }
        // The bridge overlaps both rings, whose facing edges lie at about x 86 and 114, so no gap
        // is left.
        return x >= 84 && x < 116 && y >= 29 && y < 35 ? qRgb(40, 40, 45) : kWhite;
    });
}

QImage LookEarDrop() {
    return Drawn(30, 90, [](int x, int y) -> QRgb {
        if (x >= 14 && x < 17 && y >= 2 && y < 50)
            return qRgb(200, 160, 40);
        // The drop starts at y 48, inside the hook's last rows, and ends at y 76.
        return InEllipse(x, y, 15, 62, 11, 14) ? qRgb(30, 150 + y / 2, 90) : kWhite;
    });
}

QImage LookNecklace() {
    return Drawn(160, 80, [](int x, int y) -> QRgb {
        if (InEllipse(x, y, 80, 66, 9, 11))
            return qRgb(200, 30, 40);
        // The chain is the lower arc of a circle of radius 100 centred above the picture; at x 80
        // it covers y 53 to 56, where the pendant's top at y 55 meets it.
        const double d = std::hypot(x - 80.0, y + 45.0);
        return d >= 98 && d < 102 ? qRgb(210, 175, 60) : kWhite;
    });
}

QImage LookLogo() {
    return Drawn(60, 20, [](int x, int y) -> QRgb {
        // Whole-number division makes bars six pixels wide; the margin trims the first to x 4 and
        // 5, and the next runs from 12 to 17.
        return y >= 4 && y < 16 && x >= 4 && x < 56 && (x / 6) % 2 == 0 ? qRgb(20, 60, 140)
                                                                        : qRgb(250, 245, 230);
    });
}

AppDirFixture::Package LookShopPackage() {
    AppDirFixture::Package p;
    const auto item = [&p](const char* id, const QImage& layer, QColor thumbnail) {
        const QString name = QString::fromLatin1(id);
        p.bitmaps.append({name, SolidPicture(45, 55, thumbnail)});
        p.bitmaps.append({name + QStringLiteral("_1"), layer});
    };
    item("HS1", LookHair(), Qt::darkRed);
    item("GL1", LookGlasses(), Qt::darkGray);
    item("ED1", LookEarDrop(), Qt::darkGreen);
    item("NL1", LookNecklace(), Qt::darkBlue);
    p.bitmaps.append({QStringLiteral("logo"), LookLogo()});
    p.goodsinfo = QStringLiteral("HS1=hair\r\nGL1=glasses\r\nED1=drop\r\nNL1=chain\r\n");
    // Each line holds two anchor points in layer pixels, so they must follow the drawings: the
    // hair opening's edges at y 161, the lens centres, the drop's top and bottom, and the chain at
    // y 19.
    p.fitinfo = QStringLiteral("HS1 51 161 279 161\nGL1 55 36 145 36\nED1 15 2 15 76\n"
                               "NL1 3 19 157 19\n");
    return p;
}

// The bytes are read before the temporary folder goes away with `packed`, so one packing can serve
// several shops.
QByteArray PackedLookShop() {
    AppDirFixture packed;
    if (!packed.writePackage(LookShopPackage()))
        return {};
    return packed.readFile(QStringLiteral("dat/pic.dat"));
}

std::vector<Step> Dressed(std::vector<Step> more) {
    std::vector<Step> steps{
        {Tool::Apply, "HS"}, {Tool::Apply, "GL"}, {Tool::Apply, "ED"}, {Tool::Apply, "NL"}};
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

Shop::Shop(const QByteArray& package, const char* photo) {
    // An empty package writes no catalog, and PackedLookShop() also returns empty on failure, so
    // callers should check its result first.
    if (!package.isEmpty())
        dir.writeFile(QStringLiteral("dat/pic.dat"), package);
    if (photo != nullptr)
        dir.writePicture(QStringLiteral("photo/") + QLatin1String(photo), LookPhoto());
    dir.makeFolder(QStringLiteral("Vorsel"));
    program = std::make_unique<StartedProgram>(dir.path());
    // Recognition goes by size alone, so the mirrored camera photo gets the same landmarks; its
    // eyes move only to x 179 and 119, which still fits.
    w().Faces->useAnalyser([](const QImage& picture) -> std::optional<FaceLandmarks> {
        if (picture.size() == QSize(300, 310))
            return PhotoFace();
        return std::nullopt;
    });
}

QString Shop::saves() const {
    return dir.path() + QStringLiteral("/Vorsel/");
}

QStringList Shop::saved() const {
    return QDir(saves()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

QByteArray Shop::read(const QString& name) const {
    return dir.readFile(QStringLiteral("Vorsel/") + name);
}

void Shop::run(const Step& s) {
    switch (s.tool) {
    case Tool::Apply:
        // The category button comes first, because it decides what the first slot of the strip
        // offers.
        ClickControl(w().buttonOf(CategoryByPrefix(QLatin1String(s.what))));
        ClickControl(w().ImgScobox.at(0));
        break;
    case Tool::Edit:
        (QByteArray(s.what) == "PH" ? w().MItemPhoto
                                    : w().menuItemOf(CategoryByPrefix(QLatin1String(s.what))))
            ->trigger();
        break;
    case Tool::Click:
        // Waits until a face is found for the photo now shown; the key rules out a result for an
        // earlier photo. On a timeout the macro returns from run() without clicking.
        if (QByteArray(s.what) == "FaceFit")
            QTRY_VERIFY(w().Faces->photoState() == FaceService::Photo::Found &&
                        w().Faces->photoKey() == w().ImgPhoto->Picture().cacheKey());
        ClickControl(w().findChild<TImage*>(QStringLiteral("ImgBt") + QLatin1String(s.what)));
        break;
    case Tool::Angle:
        // Steps towards the target, passing true while the shown angle is above it. A target the
        // steps never land on ends after 200 tries and fails the comparison.
        for (int i = 0; i < 200 && shownAngle() != s.a; ++i)
            w().StepAngle(shownAngle() > s.a);
        QCOMPARE(shownAngle(), s.a);
        break;
    case Tool::Turn:
        // Away from the angle control, which takes the button's clicks over its right part.
        platform().cursor = QPoint(-5000, -5000);
        ClickControl(w().ImgBtTurn, QPoint(8, 8));
        break;
    case Tool::Camera:
        // Another face: the photo mirrored.
        w().KeepCameraPicture(LookPhoto().mirrored(true, false));
        break;
    }
}

// Joins the label's unsigned number and the direction flag: "30" with the counter-clockwise flag
// set gives -30.
int Shop::shownAngle() const {
    const int n = w().LabAngle->text().toInt();
    return w().State.AngleCounterClockwise ? -n : n;
}

void Shop::save() {
    ClickControl(w().ImgBtSavePhoto);
}

void Shop::openByButton(const QString& path) {
    // Set before the click, which is handled before ClickControl() returns.
    platform().nextOpenFileName = path;
    ClickControl(w().ImgBtOpenPhoto);
}

} // namespace tavix::test
