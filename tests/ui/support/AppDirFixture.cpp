/*
 * Builds a throwaway application folder for the UI tests, runs the program's windows against it
 * and offers helpers to inspect the result. A test first fills an AppDirFixture with pictures, raw
 * files and perhaps a package, then hands its path to StartedProgram, which needs the folder to
 * outlive it. Packages come from the external packer, or from ResourceWriter when the marker
 * cursor is to be absent. The application directory, the application name and XDG_DATA_HOME are
 * process-wide, so the destructors put them back or clear them for the next test.
 */
#include "support/AppDirFixture.h"

#include "catalog/GoodsInfo.h"
#include "catalog/PeFormat.h"
#include "catalog/ResourceWriter.h"
#include "forms/Artwork.h"
#include "forms/TImage.h"
#include "ui/FrmTavix.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace tavix::test {

namespace {

// Writes the low byte first whatever the host's byte order, as the cursor format requires.
void AppendU16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void AppendU32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

// Builds the image before the file header, because the directory entry has to state the image's
// size. The result is 22 bytes of headers and 304 of image: 40 for the header, 8 for the palette
// and 256 for the masks.
QByteArray TinyCursorFile() {
    // The image: a BITMAPINFOHEADER with the height doubled (XOR and AND masks), a two-colour
    // palette, then both masks of 32 rows of 4 bytes.
    QByteArray image;
    AppendU32(image, 40);
    AppendU32(image, 32);
    AppendU32(image, 64);
    AppendU16(image, 1);
    AppendU16(image, 1);
    AppendU32(image, 0);
    // One row of 32 one-bit pixels fills exactly 4 bytes, the alignment bitmap rows need, so no
    // padding is added.
    AppendU32(image, 2 * 32 * 4);
    AppendU32(image, 0);
    AppendU32(image, 0);
    AppendU32(image, 2);
    AppendU32(image, 0);
    AppendU32(image, 0x00000000);
    AppendU32(image, 0x00ffffff);
    image.append(QByteArray(32 * 4, '\0'));       // XOR: black
    image.append(QByteArray(32 * 4, char(0xff))); // AND: all transparent
    QByteArray file;
    AppendU16(file, 0);
    AppendU16(file, 2); // cursor
    AppendU16(file, 1);
    file.append(char(32));
    file.append(char(32));
    file.append(char(2));
    file.append(char(0));
    // In a cursor's directory entry the hot spot takes the place of an icon's plane and bit
    // counts.
    AppendU16(file, 0); // hot spot
    AppendU16(file, 0);
    AppendU32(file, static_cast<quint32>(image.size()));
    // The image starts right after the 6-byte header and the single 16-byte entry.
    AppendU32(file, 6 + 16);
    file.append(image);
    return file;
}

AppDirFixture::AppDirFixture() = default;

void AppDirFixture::makeFolder(const QString& relative) {
    QDir(dir_.path()).mkpath(relative);
}

// Any name not ending in .bmp, in either case, is saved as JPEG. That format is lossy, so tests
// should compare such pictures with a tolerance. A failed save only warns, and the test goes on.
void AppDirFixture::writePicture(const QString& relative, const QImage& picture) {
    const QString full = dir_.filePath(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    const bool bmp = relative.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
    const bool ok = bmp ? picture.save(full, "BMP") : picture.save(full, "JPG", 95);
    if (!ok)
        qWarning("could not write %s", qPrintable(full));
}

// Stores the bytes unchanged and replaces an existing file, which lets tests plant damaged
// pictures and packages.
void AppDirFixture::writeFile(const QString& relative, const QByteArray& bytes) {
    const QString full = dir_.filePath(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qWarning("could not write %s", qPrintable(full));
}

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray AppDirFixture::readFile(const QString& relative) const {
    QFile f(dir_.filePath(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Returns false when the package could not be made, so callers wrap it in QVERIFY. TAVIX_PACK must
// be set even for a package without a cursor.
bool AppDirFixture::writePackage(const Package& package) {
    const QString packer = qEnvironmentVariable("TAVIX_PACK");
    if (packer.isEmpty()) {
        qWarning("TAVIX_PACK is not set");
        return false;
    }
    if (!package.cursor)
        return writePackageWithoutCursor(package);
    // Deleted on return, so the packer has to finish before this function ends.
    QTemporaryDir source;
    for (const auto& [name, picture] : package.bitmaps)
        picture.save(source.filePath(name + QStringLiteral(".bmp")), "BMP");
    if (package.cursor) {
        QFile cur(source.filePath(QStringLiteral("CR0.cur")));
        if (!cur.open(QIODevice::WriteOnly))
            return false;
        cur.write(TinyCursorFile());
    }
    // Empty text leaves the file out altogether, which is how a test gets a package without
    // descriptions. The block's end closes the file, so its contents are on disk before the packer
    // starts.
    if (!package.goodsinfo.isEmpty()) {
        QFile text(source.filePath(QStringLiteral("goodsinfo.txt")));
        if (!text.open(QIODevice::WriteOnly))
            return false;
        text.write(package.goodsinfo.toUtf8());
    }
    if (!package.fitinfo.isEmpty()) {
        QFile text(source.filePath(QStringLiteral("fit.txt")));
        if (!text.open(QIODevice::WriteOnly))
            return false;
        text.write(package.fitinfo.toUtf8());
    }
    makeFolder(QStringLiteral("dat"));
    QProcess process;
    process.start(packer, {QStringLiteral("build"), dir_.filePath(QStringLiteral("dat/pic.dat")),
                           source.path()});
    // The order matters: the exit status means something only once the process has ended, and the
    // exit code only after a normal exit. A packer that cannot be started fails the first check.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("tavix-pack failed: %s", process.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool AppDirFixture::writePackageWithoutCursor(const Package& package) {
    // tavix-pack puts the standard marker cursor into a catalog without one, so a package that
    // lacks it is written here, resource by resource, as the packer would write the rest.
    ResourceWriter writer;
    // Each picture is encoded as a BMP in memory and then repacked, since a bitmap resource holds
    // the DIB without the BMP file header.
    for (const auto& [name, picture] : package.bitmaps) {
        QBuffer bmp;
        bmp.open(QIODevice::WriteOnly);
        if (!picture.save(&bmp, "BMP"))
            return false;
        writer.add(ResourceId::fromNumber(pe::kRtBitmap), ResourceId::fromText(name), 0,
                   PackedDibFromBmpFile(bmp.data()));
    }
    if (!package.goodsinfo.isEmpty())
        writer.add(ResourceId::fromText(QStringLiteral("TXT")),
                   ResourceId::fromText(QStringLiteral("goodsinfo")), 0,
                   EncodeGbk(package.goodsinfo));
    if (!package.fitinfo.isEmpty())
        writer.add(ResourceId::fromText(QStringLiteral("TXT")),
                   ResourceId::fromText(QStringLiteral("fitinfo")), 0, package.fitinfo.toUtf8());
    writeFile(QStringLiteral("dat/pic.dat"), writer.buildModule());
    return true;
}

// For "HS" and 7 this gives thumbnails HS1 to HS7, larger pictures HS1_1 to HS7_1 and lines such
// as "HS1=item 1".
AppDirFixture::Package AppDirFixture::CategoryPackage(const QString& prefix, int count,
                                                      QSize layerSize) {
    Package package;
    QStringList lines;
    for (int n = 1; n <= count; ++n) {
        const QString id = prefix + QString::number(n);
        // 37 and 360 share no factor, so hues repeat only after 360 items; item 10 gets 370 % 360
        // = 10.
        const QColor colour = QColor::fromHsv((n * 37) % 360, 200, 150);
        package.bitmaps.append({id, SolidPicture(45, 55, colour)});
        package.bitmaps.append({id + QStringLiteral("_1"),
                                SolidPicture(layerSize.width(), layerSize.height(), colour)});
        lines << id + QStringLiteral("=item ") + QString::number(n);
    }
    package.goodsinfo = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return package;
}

// The test platform and the directory are set before the windows are created, so their
// construction already runs against both.
StartedProgram::StartedProgram(const QString& appDir, bool show) {
    scoped_ = std::make_unique<ScopedPlatform>(platform);
    TFrmTavix::setApplicationDirectoryForTests(appDir);
    windows_ = std::make_unique<TavixWindows>();
    if (show)
        windows_->FrmTavix->show();
}

StartedProgram::~StartedProgram() {
    // The windows go first, while the platform and directory they were built with are still in
    // place.
    windows_.reset();
    TFrmTavix::setApplicationDirectoryForTests(QString());
    scoped_.reset();
}

// The old name is saved in the initialiser, before the body replaces it.
PrivateDataHome::PrivateDataHome() : oldName_(QCoreApplication::applicationName()) {
    oldXdg_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath(QStringLiteral(".local/share"))));
    QCoreApplication::setApplicationName(QStringLiteral("tavix"));
}

PrivateDataHome::~PrivateDataHome() {
    QCoreApplication::setApplicationName(oldName_);
    // A null value means the variable was not set, as opposed to set but empty, so it is removed
    // again.
    if (oldXdg_.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldXdg_);
}

QString PrivateDataHome::userRoot() const {
    return home_.filePath(QStringLiteral(".local/share/tavix"));
}

// Moves the folders rather than copying them: photo ends up in usr/share/tavix/photo under the
// root. A failed QVERIFY leaves only this helper, so the caller must check for failure itself.
void MakeInstalledLayout(const QString& root) {
    const QString data = root + QStringLiteral("/usr/share/tavix");
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/bin")));
    for (const QString& folder :
         {QStringLiteral("dat"), QStringLiteral("photo"), QStringLiteral("pic")}) {
        if (QFileInfo::exists(root + u'/' + folder))
            QVERIFY(QDir().rename(root + u'/' + folder, data + u'/' + folder));
    }
}

// A null picture fails, as the loops would otherwise accept it without comparing anything. Alpha
// is ignored.
bool AllPixelsNear(const QImage& picture, QColor colour, int tolerance) {
    if (picture.isNull())
        return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            // The limit is inclusive and applies per channel: with tolerance 8, a green of 247
            // passes for 255 and 246 does not.
            if (std::abs(qRed(row[x]) - colour.red()) > tolerance ||
                std::abs(qGreen(row[x]) - colour.green()) > tolerance ||
                std::abs(qBlue(row[x]) - colour.blue()) > tolerance)
                return false;
        }
    }
    return true;
}

QColor PixelAt(const QImage& picture, int x, int y) {
    return QColor(picture.pixel(x, y));
}

QImage LayerItemIcon(const QString& itemName) {
    // If there is no artwork, a plain square in the same colour passed here stands in, so the
    // result is never null.
    QImage icon = ArtworkImage(itemName, QSize(32, 32), qRgb(255, 251, 240));
    if (icon.isNull())
        icon = SolidPicture(32, 32, QColor(255, 251, 240));
    return icon;
}

QStringList SlotHints(const TFrmTavix& w) {
    QStringList hints;
    for (const TImage* slot : w.ImgScobox)
        hints << slot->Hint();
    return hints;
}

} // namespace tavix::test
