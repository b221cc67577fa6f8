// The pixels of today's composition, recorded: a table of tool sequences on keyed items (white
// means empty), each rendered as the save renders it at scale 0 (the stage as shown), 1 and 4,
// before any JPEG encoding, and held against stored digests. A change in how the composition is
// kept or drawn must not change one of these pixels.
//
// Everything the pixels depend on is made here: the photo, the items, their anchors and the logo
// (none of the sample catalog's pictures or the window's artwork reaches the stage or the
// composite). Each row starts the program afresh and drives it through the controls and handlers
// a user drives. On a mismatch the bitmap is written as PNG to the folder the message names, and
// the message gives the new digest: a change meant to alter pixels records it after a look.

#include "doc/Categories.h"
#include "face/FaceLandmarks.h"
#include "forms/TImage.h"
#include "support/AppDirFixture.h"
#include "support/TestFace.h"
#include "support/UiTestSupport.h"
#include "ui/FaceService.h"
#include "ui/FrmTavix.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace tavix;
using namespace tavix::test;

namespace {

// --- the pictures, drawn pixel by pixel so that no painter or font can change them ---

// Whether (x, y) lies inside the ellipse of centre (cx, cy) and radii (rx, ry).
bool InEllipse(int x, int y, double cx, double cy, double rx, double ry) {
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

template <typename PixelOf> QImage Drawn(int width, int height, PixelOf pixelOf) {
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = pixelOf(x, y);
    }
    return img;
}

constexpr QRgb kWhite = 0xFFFFFFFFu;

// The customer's photo, 300 x 310: a face whose eyes are at (120,140) and (180,140), with a
// yellow square in the top left corner so that a mirror or a turn shows.
QImage Photo() {
    return Drawn(300, 310, [](int x, int y) -> QRgb {
        if (x >= 20 && x < 44 && y >= 20 && y < 44)
            return qRgb(240, 210, 40);
        for (const int eyeX : {120, 180})
            if (InEllipse(x, y, eyeX, 140, 7, 5))
                return qRgb(35, 30, 60);
        if (x >= 132 && x < 168 && y >= 206 && y < 214)
            return qRgb(170, 40, 50);
        if (InEllipse(x, y, 150, 165, 70, 80))
            return qRgb(225 - (x - 80) / 4, 185 - (y - 85) / 5, 150);
        if (y > 240 && InEllipse(x, y, 150, 330, 140, 80))
            return qRgb(30, 90 + x / 6, 100);
        return qRgb(80 + y / 5, 105 + y / 6, 140 + x / 4);
    });
}

// The face the stand-in analysis finds on Photo(): the known test face moved onto its eyes.
FaceLandmarks PhotoFace() {
    FaceLandmarks f = FrontalTestFace();
    for (QPointF& p : f.points)
        p += QPointF(20, 40);
    return f;
}

// A hair style, 330 x 270: a cap around a face-shaped opening, the fringe on one side only.
QImage Hair() {
    return Drawn(330, 270, [](int x, int y) -> QRgb {
        const bool cap =
            InEllipse(x, y, 165, 150, 162, 147) && !InEllipse(x, y, 165, 202, 120, 128);
        const bool fringe = x >= 60 && x < 165 && y >= 70 && y < 70 + (165 - x) / 2;
        if (cap || fringe)
            return qRgb(60 + y / 5, 40 + x / 12, 25);
        return kWhite;
    });
}

// Another hair style, 200 x 200, to go over the first: a fair bob with a parting off centre.
QImage Bob() {
    return Drawn(200, 200, [](int x, int y) -> QRgb {
        if (x == 70 && y < 60)
            return kWhite;
        if (InEllipse(x, y, 100, 90, 96, 88) && !(y > 70 && x > 28 && x < 172))
            return qRgb(205, 160 + x / 8, 70 + y / 6);
        return kWhite;
    });
}

// Glasses, 200 x 70: two rings around tinted lenses centred on (55,36) and (145,36), a bridge,
// and a red mark on the left ring so that a mirror shows.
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
        if (x >= 84 && x < 116 && y >= 29 && y < 35)
            return qRgb(40, 40, 45);
        if ((x < 24 || x >= 176) && y >= 30 && y < 34)
            return qRgb(90, 60, 40);
        return kWhite;
    });
}

// An ear drop, 30 x 90: a gold hook from (15,2), a green drop around (15,62), a bead to one side.
QImage EarDrop() {
    return Drawn(30, 90, [](int x, int y) -> QRgb {
        if (x >= 14 && x < 17 && y >= 2 && y < 50)
            return qRgb(200, 160, 40);
        if (InEllipse(x, y, 15, 62, 11, 14))
            return qRgb(30, 150 + y / 2, 90);
        if (InEllipse(x, y, 22, 38, 3, 3))
            return qRgb(180, 40, 160);
        return kWhite;
    });
}

// A necklace, 160 x 80 (drawn with a drop shadow): a chain on an arc and a red pendant, an extra
// bead on the left.
QImage Necklace() {
    return Drawn(160, 80, [](int x, int y) -> QRgb {
        if (InEllipse(x, y, 80, 66, 9, 11))
            return qRgb(200, 30, 40);
        if (InEllipse(x, y, 40, 44, 5, 5))
            return qRgb(40, 110, 200);
        const double d = std::hypot(x - 80.0, y + 45.0);
        if (d >= 98 && d < 102)
            return qRgb(210, 175, 60);
        return kWhite;
    });
}

// The shop's logo, stamped into every saved composite.
QImage Logo() {
    return Drawn(60, 20, [](int x, int y) -> QRgb {
        if (y >= 4 && y < 16 && x >= 4 && x < 56 && (x / 6) % 2 == 0)
            return qRgb(20, 60, 140);
        return qRgb(250, 245, 230);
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
    item("HS2", Bob(), Qt::darkYellow);
    item("GL1", Glasses(), Qt::darkGray);
    item("ED1", EarDrop(), Qt::darkGreen);
    item("NL1", Necklace(), Qt::darkBlue);
    p.bitmaps.append({QStringLiteral("logo"), Logo()});
    p.goodsinfo = QStringLiteral("HS1=hair\r\nHS2=bob\r\nGL1=glasses\r\nED1=drop\r\nNL1=chain\r\n");
    p.fitinfo = QStringLiteral("HS1 51 161 279 161\nHS2 12 100 188 100\nGL1 55 36 145 36\n"
                               "ED1 15 2 15 76\nNL1 3 19 157 19\n");
    return p;
}

// --- the sequences: data only ---

enum class Kind {
    Browse, // a category button: its strip (and the package's logo)
    Apply,  // a category button, then a slot of its strip
    Edit,   // the layer menu's item: the edit target
    Click,  // a tool button
    Key,    // a key pressed in the window
    Drag,   // a press on the stage, the pointer moved by (dx, dy), the release
    Angle,  // the angle control's arrows stepped until it shows a signed angle
    Turn,   // the rotate button
};

struct Step {
    Kind kind;
    const char* what = ""; // category prefix ("PH": the photo) or tool button
    int a = 0;             // slot (1 to 5), key, dx, or clockwise degrees
    int b = 0;             // dy
};

Step Browse(const char* prefix) {
    return {Kind::Browse, prefix};
}
Step Apply(const char* prefix, int slot = 1) {
    return {Kind::Apply, prefix, slot};
}
Step Edit(const char* prefix) {
    return {Kind::Edit, prefix};
}
Step Click(const char* button) {
    return {Kind::Click, button};
}
Step Key(Qt::Key key) {
    return {Kind::Key, "", key};
}
Step Drag(int dx, int dy) {
    return {Kind::Drag, "", dx, dy};
}
// Clockwise positive.
Step Angle(int degrees) {
    return {Kind::Angle, "", degrees};
}
Step Turn() {
    return {Kind::Turn};
}

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// The photo from the album and one item on each of four layers, each zoomed and dragged from
// where it lands onto the face (the composite holds only what lies on the photo).
std::vector<Step> Dressed(std::vector<Step> more = {}) {
    std::vector<Step> steps;
    const auto add = [&steps](std::initializer_list<Step> some) {
        steps.insert(steps.end(), some.begin(), some.end());
    };
    const auto repeat = [&steps](int times, Step step) { steps.insert(steps.end(), times, step); };
    add({Apply("HS"), Edit("HS"), Drag(91, 90)});
    add({Apply("GL"), Edit("GL")});
    repeat(8, Click("ZoomInQ"));
    add({Drag(300, 151)});
    // The left arrow spreads the ear drops by 20 each time.
    add({Apply("ED"), Edit("ED"), Drag(296, 224)});
    repeat(7, Key(Qt::Key_Left));
    add({Apply("NL"), Edit("NL")});
    repeat(5, Click("ZoomInQ"));
    add({Drag(301, 232)});
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

const std::vector<Sequence>& Sequences() {
    static const std::vector<Sequence> table{
        {"photo alone", {Browse("HS")}},
        {"apply", Dressed()},
        {"nudge by keys",
         Dressed({Edit("HS"), Key(Qt::Key_Right), Key(Qt::Key_Right), Key(Qt::Key_Down), Edit("ED"),
                  Key(Qt::Key_Left), Key(Qt::Key_Right), Key(Qt::Key_Right), Edit("PH"),
                  Key(Qt::Key_Up)})},
        {"nudge by buttons",
         Dressed({Edit("GL"), Click("NarrowL"), Click("NarrowL"), Click("NarrowU"), Edit("NL"),
                  Click("NarrowD"), Click("NarrowR")})},
        {"drag", Dressed({Edit("HS"), Drag(37, -12), Edit("ED"), Drag(-9, 21)})},
        {"zoom in quick", Dressed({Edit("HS"), Click("ZoomInQ"), Click("ZoomInQ")})},
        {"zoom in", Dressed({Edit("GL"), Click("ZoomIn"), Click("ZoomIn"), Click("ZoomIn")})},
        {"zoom out", Dressed({Edit("ED"), Click("ZoomOut"), Click("ZoomOut")})},
        {"zoom out quick", Dressed({Edit("PH"), Click("ZoomOutQ"), Edit("NL"), Click("ZoomOutQ")})},
        {"flip", Dressed({Edit("HS"), Click("Over"), Edit("GL"), Click("Over"), Edit("ED"),
                          Click("Over")})},
        {"flip photo", Dressed({Edit("PH"), Click("Over")})},
        {"turn hair 7 clockwise", Dressed({Edit("HS"), Angle(7), Turn()})},
        {"turn hair 30 counter-clockwise", Dressed({Edit("HS"), Angle(-30), Turn()})},
        {"turn hair 90 clockwise", Dressed({Edit("HS"), Angle(90), Turn()})},
        {"turn glasses 12 counter-clockwise", Dressed({Edit("GL"), Angle(-12), Turn()})},
        {"turn ear drop 45 clockwise", Dressed({Edit("ED"), Angle(45), Turn()})},
        {"turn necklace 20 clockwise", Dressed({Edit("NL"), Angle(20), Turn()})},
        {"turn photo 5 counter-clockwise", Dressed({Edit("PH"), Angle(-5), Turn()})},
        {"turn twice", Dressed({Edit("HS"), Angle(20), Turn(), Turn()})},
        {"turn then flip", Dressed({Edit("HS"), Angle(25), Turn(), Click("Over")})},
        {"blend glasses", Dressed({Edit("GL"), Click("Eye")})},
        {"blend glasses then turn photo",
         Dressed({Edit("GL"), Click("Eye"), Edit("PH"), Angle(10), Turn()})},
        {"hide", Dressed({Edit("HS"), Click("Eye"), Edit("ED"), Click("Eye")})},
        {"hide and show",
         Dressed({Edit("HS"), Click("Eye"), Click("Eye"), Edit("ED"), Click("Eye"), Click("Eye")})},
        {"apply over a turned item", Dressed({Edit("HS"), Angle(15), Turn(), Apply("HS", 2),
                                              Edit("GL"), Angle(-8), Turn(), Apply("GL")})},
        {"fit", Dressed({Click("FaceFit")})},
        {"fit then turn", Dressed({Click("FaceFit"), Edit("GL"), Angle(-8), Turn()})},
    };
    return table;
}

// The digests of each row at scales 0, 1 and 4, as the code gave them when they were recorded.
const std::map<QString, std::array<const char*, 3>>& ExpectedDigests() {
    static const std::map<QString, std::array<const char*, 3>> table{
        {"photo alone",
         {"1617697ad2fd39a09b082195d9fc1cb05f5689b0c69c811686ebfcb46740ca65",
          "727411cb99f4d19190131390526401c33c55b78395266f4b71d065c0f6ddd0ec",
          "2131e14338c9ca8a3291aeeeba7ece5f0b1b0eedb58c3c71eae68564067b3234"}},
        {"apply",
         {"924034814186b0cc37553bdc9c7e0fd564a8ca9cb7c08af7e2d4927fdf3c4806",
          "5086f1989602e5187360f2fe7112dd4f5ed1ccc004e509d6d92ede2c6dd1c5b3",
          "860ab0b7bc9853c5642b350da84a2108243724d7c732b2853f499fce5e4325b4"}},
        {"nudge by keys",
         {"84c5911f1d1c7d92678c0243f0ef8e1b3faacbdfb859657e32ea53228218dd7b",
          "bfa891eab4613d7fcd049298d492df6bcecdebd910615f64d62efcac319b5d3e",
          "fa80809737d51dc02f228cf4b328d03850d09cf3a07e7efb6934016dec4cb39a"}},
        {"nudge by buttons",
         {"abe0e13a67973ec25b669ce279b5c5d28269e019da15846bd847d2cb261e78c3",
          "5eed00cbc3440f325161e2087a577b0578477adcd979361cff5caf3d135b31e2",
          "81dc7da1489197caa6f1f73a84fea622ab8e06153640b468cc03694b52f33e86"}},
        {"drag",
         {"2e851aecfd4835ed767517855cafd1ef8653873aa84d556d52850ff62fd5cb40",
          "0bd199701811a8e6ac268dc6a061ba4f3d14e9a4743327d5ad3736c12f1135f4",
          "2384f3c99ece0583f9179f307f3ed948fdb3b3dd63020d9e5bc0d2d36634fb14"}},
        {"zoom in quick",
         {"7e6f1e55268c674e502b042bb3138a64641e31898dfe496141caeb75911ce707",
          "8c7fffc040b84318dc121ce06127556472500a4d6aa6144f66018d33ab6eb9cc",
          "77f9fcb406d3545430b552768e3d45f758b5308426e27da06c6eaa07ac3c33d0"}},
        {"zoom in",
         {"edd18711da3cf6b055b031737c09f336b5ff88aae574dfd89fc414fe56c45601",
          "ab81983a3af5d6ac084d1952cf5fb8fa09baf6633ff017ba549dd9fb007eed85",
          "493d9559eb342b1c19b63e555edc0faaa219c29f688a5cf629e34976060be2c4"}},
        {"zoom out",
         {"d3c34bb525aeb16f0d6f2ec6859672230ed4faf6ce9d422694980652674a88b0",
          "e4949310798a5a1860172f206fcd8b16a24e3633e8c44cd23bcf40d4bc272ce7",
          "410999762a1e879c78bbc4dd10f117deb49048241c16df488194735f6242a607"}},
        {"zoom out quick",
         {"24abd5b717a388ed6796d689e7b032adcc03056cb8b5daee1199de0976eb965b",
          "0388453e9123e6e22b613e44fd49354914b49cb2a85877a80ba407cfd6175bfa",
          "3fe91c86bfa69bf9dad6b6d2c67a3f9f2b2593f12c7c84bc835144d32c496c5e"}},
        {"flip",
         {"12def4b791417768259b5ae359e70c3ca23753ebba3d454d91a9e007a12d549a",
          "f4c1a5d8c4bc6db223c13a37c69c3861a0261892b71c9b14af8409fc8cc5ebfa",
          "919dae91f2ace10b7641800f110a807a9c1c92de2379b8a21834b09bdc681040"}},
        {"flip photo",
         {"78d768ebc585b2293b4a616842980d8f7a50d3754b20e3c2a5e27af3bc8cb60d",
          "49b3f0eef21ad170e4738f1b1ab9d1ccf15bac7f73af5013e8b00f5555872684",
          "f9be18ebe36c29530e9abb1ee427b80e620dd8a86cdab0d071d753066c344ccd"}},
        {"turn hair 7 clockwise",
         {"6499537e69049e3b65beec66b6bac9a669dd98b28be975ce17fa2be8bb0e9ec0",
          "69544bedfb49e1318e524e215c2b8ec700ffdca35bbf08ee3cd958f09e98f295",
          "ec5ec515313a8599c612150967579bee880d315b255625f76a5cb288d4df559d"}},
        {"turn hair 30 counter-clockwise",
         {"619cbd30e2c0f2ec8466267deac71b7f101c0365d0174aa29d336642cc0820c3",
          "34f775d99174ea61a994049cb416f5d59bc322219c95ce035cf6db72a93e9348",
          "e3ee9b9060b0c4addb74f2fc359373a5fd809ca0c09cdc26cef8a5c104a3a669"}},
        {"turn hair 90 clockwise",
         {"04b0df3b1d5c5b733652a4b3fb95e3dc18b9d183114d48c446050e8be6458e8d",
          "a77ce01daeb8f1c48f32d301b8893da3bb6e70ee90fd70073341c2267cb88d6e",
          "06b7dec0ed6b6a56c0dd6fcd8de2366920fae9d6ad98523f280a4254a9228211"}},
        {"turn glasses 12 counter-clockwise",
         {"066d3765534c150fdd141afce2c9ce18445bb24df880cea92561080342d728e0",
          "e5c7eca677c8135a13a1cfad4cbc4a0aa55b4eb024980e167e41c713b6371b1a",
          "88cc8d1e33b788b6b68a348ec8fb4a2ea5b7acfda2591ae31dd53f655f4eb9e3"}},
        {"turn ear drop 45 clockwise",
         {"796f34b8fa3a3ce933d0d9335c300e9f62e16e344aaca4a7335049a3e11f1100",
          "71e7ffc3a9b9cd8c728b158fc3eacb1003a51abd751d812448bfbe105ea72cfb",
          "d2b6635c498a681afa9bff3aa66b133af1b7429b02a2a08f314a98ff49760f78"}},
        {"turn necklace 20 clockwise",
         {"9a40fabbab90a34abbeabd8431de7c72ecaaaa05241603db190b79a91d480367",
          "f326a339f6f1382bb5410987bccfb030bd9d18ab7a855d68819ea849c04ba067",
          "bd6776d6e27c350f6fe480cd36da7ab57fc96e4aa45f5e59afb041af20d138a5"}},
        {"turn photo 5 counter-clockwise",
         {"3c31fc564a876687ac8c185ce1d196fee322dbed079d6a4c9379e5337da8b33e",
          "b65df5065db468305ebe3b43849a9315d7a9056a61ccd43cab067435d8eeb9d8",
          "67482dca67d77a7e6365a703d33261f0781b9b67b687c4362074d5439fc7b431"}},
        {"turn twice",
         {"100f36b4d3d02970c9e22c340b5b55773cf3777369c3388abaf8cd5a8e64a0e7",
          "4fda29a9043d18b6af21bfc44b3236cee332f0634ade418a04ccc5900d3d50e6",
          "cc7cc1f22ca0299dcef87ca4f5e4aec65e0cae1d7977cffa90347e466d831df8"}},
        {"turn then flip",
         {"cb8f2bafc0e8f9afd10b0b458b68c6672909fb3993afbacfb45bebf8d739afb1",
          "34d72535a3cad1c27aecfe3365c3f98cff9eb4ed4afe51f5b6ea6b540a05e994",
          "07f907b26db4aca0c331b5b3d517929b59708eb99a68f331a6088ae010c78cab"}},
        {"blend glasses",
         {"4072d66529e30da5ffdef3f6fd954d74fc2cea75099a33f70386c9229377e595",
          "59f0fc2d5f9fa7f0fa94ce86ad76398bd794098c672bfecd5b709524ac1d637a",
          "611b57af4271e02cf538a47533d9fd7e32181f6f5c1bb278a156e87e5aca3ebd"}},
        {"blend glasses then turn photo",
         {"b08c826b9110956b3bb87cdc18c33dd4549a358ee62509fbd4ea582a2daee957",
          "a2441ae1cf032e30ce88733b6ca738211fcda8cd4d365680a700b22809170fd8",
          "bf2a3f11defef793536e50d7d1acc93d4eb05871773217392cb0dfdc2b50bc3c"}},
        {"hide",
         {"bb0f75053e7b08954ad053438d42478e793c7166cb9650eb1f9670de351a73c9",
          "4e7512bb95ed0de5ee9e781681c833e01cefa16277a2d33b4cec2bcf327d0511",
          "aa21f70399081fd71ff091b51f3783a7e30129712ba9fec8fc22e7eca48e506f"}},
        {"hide and show",
         {"924034814186b0cc37553bdc9c7e0fd564a8ca9cb7c08af7e2d4927fdf3c4806",
          "5086f1989602e5187360f2fe7112dd4f5ed1ccc004e509d6d92ede2c6dd1c5b3",
          "860ab0b7bc9853c5642b350da84a2108243724d7c732b2853f499fce5e4325b4"}},
        {"apply over a turned item",
         {"aa4cf217f038afe557c350d3e7310400f7a69fdc0f3ba97001cc4eccdab7d8ac",
          "268c75875091d82a983b289ae10c36d8b04a2290f9fad5800d014022fb7f549c",
          "985b12beaf1fbaac88f72f53ca41124ac02b91e7c7f276f841cf7cc83c53c8c6"}},
        {"fit",
         {"2818b62ed065d8ce1bad10a5261580547e32467c2fda1c03120eaea5b01f21fc",
          "8367e535e833a7020e535599ad45576b5975024e7c7060d151e3c70f5421969b",
          "f997e87a65f2f139005ebbc994893928d5fb959a64e050f1172aea56e7b2c09a"}},
        {"fit then turn",
         {"5a83ba5508ff196f9f8f3f7f3c2ba8ae02ffa572b151c43df69b5ff712463d5b",
          "5fffdecf4f68376e69a991b7e313f5496ee0bb65fd2232bb8fede26d0677115a",
          "ba03664c829ac720490b9076e0eb4b6a8fec75dbbf45db592906cf17a109acef"}},
    };
    return table;
}

constexpr std::array<int, 3> kScales{0, 1, 4};

// --- the driver: one small function per step kind ---

class Driver {
public:
    explicit Driver(StartedProgram& program) : p_(program), w_(program.w()) {}

    void run(const Step& s) {
        switch (s.kind) {
        case Kind::Browse:
            ClickControl(w_.buttonOf(CategoryByPrefix(s.what)));
            break;
        case Kind::Apply:
            apply(s.what, s.a);
            break;
        case Kind::Edit:
            edit(s.what);
            break;
        case Kind::Click:
            click(s.what);
            break;
        case Kind::Key:
            QTest::keyClick(&w_, static_cast<Qt::Key>(s.a));
            break;
        case Kind::Drag:
            drag(QPoint(s.a, s.b));
            break;
        case Kind::Angle:
            angle(s.a);
            break;
        case Kind::Turn:
            turn();
            break;
        }
    }

private:
    void apply(const char* prefix, int slot) {
        run(Browse(prefix));
        ClickControl(w_.ImgScobox.at(static_cast<std::size_t>(slot - 1)));
    }

    void edit(const char* prefix) {
        QAction* item =
            QByteArray(prefix) == "PH" ? w_.MItemPhoto : w_.menuItemOf(CategoryByPrefix(prefix));
        item->trigger();
    }

    void click(const char* name) {
        if (QByteArray(name) == "FaceFit") {
            // The fit needs the face of the photo now shown; the analysis runs in the background.
            QTRY_VERIFY(w_.Faces->photoState() == FaceService::Photo::Found &&
                        w_.Faces->photoKey() == w_.ImgPhoto->Picture().cacheKey());
        }
        auto* button = w_.findChild<TImage*>(QStringLiteral("ImgBt") + QLatin1String(name));
        QVERIFY2(button != nullptr, name);
        ClickControl(button);
    }

    // The fake platform stands for the screen pointer, as a layer's drag measures it.
    void drag(QPoint by) {
        const QPoint at = StagePointOf(w_.ImgPhoto, QPoint(20, 20));
        p_.platform.cursor = QPoint(700, 400);
        QTest::mousePress(w_.ScoBxShow, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(w_.ScoBxShow, at + by);
        p_.platform.cursor += by;
        QTest::mouseRelease(w_.ScoBxShow, Qt::LeftButton, Qt::NoModifier, at + by);
    }

    // What the arrows' timer does while one is held, one step a tick.
    void angle(int clockwise) {
        for (int i = 0; i < 200 && shownAngle() != clockwise; ++i)
            w_.StepAngle(shownAngle() > clockwise);
        QCOMPARE(shownAngle(), clockwise);
    }
    int shownAngle() const {
        const int n = w_.LabAngle->text().toInt();
        return w_.State.AngleCounterClockwise ? -n : n;
    }

    void turn() {
        // Away from the angle control, which takes the button's clicks over its right part.
        p_.platform.cursor = QPoint(-5000, -5000);
        ClickControl(w_.ImgBtTurn, QPoint(8, 8));
    }

    StartedProgram& p_;
    TFrmTavix& w_;
};

// --- the rendering and its digest ---

QImage Rendered(TFrmTavix& w, int scale) {
    return scale == 0 ? w.StageScreenCopy() : w.SaveComposite(scale);
}

// SHA-256 over the width and height (32-bit big-endian each), then the pixels row by row from the
// top, each as its red, green and blue bytes.
QByteArray Digest(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char size[8];
    qToBigEndian<quint32>(static_cast<quint32>(rgb.width()), size);
    qToBigEndian<quint32>(static_cast<quint32>(rgb.height()), size + 4);
    hash.addData(QByteArrayView(size, 8));
    QByteArray row(rgb.width() * 3, '\0');
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            row[3 * x] = static_cast<char>(qRed(in[x]));
            row[3 * x + 1] = static_cast<char>(qGreen(in[x]));
            row[3 * x + 2] = static_cast<char>(qBlue(in[x]));
        }
        hash.addData(row);
    }
    return hash.result().toHex();
}

// A file name from a row's name and scale.
QString PngName(const QString& row, int scale) {
    QString name = row;
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return name + QStringLiteral("-x%1.png").arg(scale);
}

} // namespace

class CompositionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Packed once; every row gets its own copy of the program's folder.
        AppDirFixture packed;
        QVERIFY(packed.writePackage(ShopPackage()));
        package_ = packed.readFile(QStringLiteral("dat/pic.dat"));
        QVERIFY(!package_.isEmpty());
    }

    void cleanupTestCase() {
        if (failures_ != nullptr)
            qInfo("The mismatching bitmaps are in %s", qPrintable(failures_->path()));
    }

    void sequenceGivesTheRecordedPixels_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < Sequences().size(); ++i)
            QTest::newRow(Sequences()[i].name) << static_cast<int>(i);
    }
    void sequenceGivesTheRecordedPixels() {
        QFETCH(int, index);
        const Sequence& sequence = Sequences()[static_cast<std::size_t>(index)];
        const QString name = QString::fromLatin1(sequence.name);

        AppDirFixture dir;
        dir.writeFile(QStringLiteral("dat/pic.dat"), package_);
        dir.writePicture(QStringLiteral("photo/customer.bmp"), Photo());
        StartedProgram program(dir.path());
        TFrmTavix& w = program.w();
        w.Faces->useAnalyser([](const QImage& photo) -> std::optional<FaceLandmarks> {
            if (photo.size() == QSize(300, 310))
                return PhotoFace();
            return std::nullopt;
        });
        QCOMPARE(w.ImgPhoto->Picture().size(), QSize(300, 310));

        Driver driver(program);
        for (const Step& step : sequence.steps) {
            driver.run(step);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(program.platform.errors, QStringList());
        // The package's logo, not the banner's artwork, which the logo is until a page is shown.
        QCOMPARE(w.ImgLogo->Picture().convertToFormat(QImage::Format_RGB32), Logo());

        const auto expected = ExpectedDigests().find(name);
        QStringList mismatches;
        for (std::size_t i = 0; i < kScales.size(); ++i) {
            const QImage picture = Rendered(w, kScales[i]);
            QVERIFY(!picture.isNull());
            const QByteArray digest = Digest(picture);
            const QByteArray want = expected == ExpectedDigests().end()
                                        ? QByteArray()
                                        : QByteArray(expected->second[i]);
            if (digest == want)
                continue;
            const QString png = failureFolder().filePath(PngName(name, kScales[i]));
            picture.save(png, "PNG");
            mismatches << QStringLiteral("scale %1: got %2, recorded %3; bitmap: %4")
                              .arg(kScales[i])
                              .arg(QString::fromLatin1(digest),
                                   want.isEmpty() ? QStringLiteral("none")
                                                  : QString::fromLatin1(want),
                                   png);
        }
        if (!mismatches.isEmpty())
            QFAIL(qPrintable(QStringLiteral("\"%1\" renders other pixels:\n  %2")
                                 .arg(name, mismatches.join(QStringLiteral("\n  ")))));
    }

private:
    QDir failureFolder() {
        if (failures_ == nullptr) {
            failures_ = std::make_unique<QTemporaryDir>(
                QDir::tempPath() + QStringLiteral("/tavix-composition-XXXXXX"));
            failures_->setAutoRemove(false);
        }
        return QDir(failures_->path());
    }

    QByteArray package_;
    std::unique_ptr<QTemporaryDir> failures_;
};

QTEST_MAIN(CompositionTest)
#include "composition_test.moc"
