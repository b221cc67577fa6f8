#pragma once

// A shop's program folder for the look tests: a catalog of drawn items with their anchors, an
// album photo with a stand-in face, and the program started on it, driven as a user drives it.

#include "support/AppDirFixture.h"
#include "ui/FrmTavix.h"

#include <QByteArray>
#include <QImage>
#include <memory>
#include <vector>

namespace tavix::test {

// The customer's photo, 300 x 310, and the items: keyed pictures drawn pixel by pixel.
QImage LookPhoto();
QImage LookHair();
QImage LookGlasses();
QImage LookEarDrop();
QImage LookNecklace();
QImage LookLogo();
// HS1, GL1, ED1 and NL1 with descriptions and anchors, and the logo.
AppDirFixture::Package LookShopPackage();
// That package as our packer writes it (dat/pic.dat's bytes); empty when it cannot be made.
QByteArray PackedLookShop();

enum class Tool { Apply, Edit, Click, Angle, Turn, Camera };

struct Step {
    Tool tool;
    const char* what = ""; // category prefix ("PH": the photo) or tool button
    int a = 0;             // clockwise degrees
};

// The four items applied from the first slot of their strips, then `more`.
std::vector<Step> Dressed(std::vector<Step> more = {});

// The shop's program folder: a catalog (or none: the items have left it), an album with one
// photo (or none) and the save folder, and the program started on it.
struct Shop {
    explicit Shop(const QByteArray& package, const char* photo = "customer.jpg");
    TFrmTavix& w() const { return program->w(); }
    FakePlatform& platform() const { return program->platform; }
    QString saves() const;
    QStringList saved() const;
    QByteArray read(const QString& name) const;

    void run(const Step& s);
    int shownAngle() const;
    void save();
    void openByButton(const QString& path);

    AppDirFixture dir;
    std::unique_ptr<StartedProgram> program;
};

} // namespace tavix::test
