// tavix-render: draws SVG sources onto white at a fixed pixel size and writes them as the files the
// program and the packer read.
//
//   tavix-render SVG OUT WIDTH HEIGHT [HOTX HOTY]
//   tavix-render --manifest LIST          one "SVG OUT WIDTH HEIGHT [HOTX HOTY]" per line
//   tavix-render --sheet OUT.png COLUMNS CELL FILE...  a labelled contact sheet (SVG, BMP, JPEG)
//
// The output kind follows OUT's extension: .bmp (24-bit, bottom-up), .jpg (quality 92), .png (with
// transparency, as icons need), .cur (32-bit cursor with its hot spot; transparent as well). The
// bitmaps and JPEG pictures are drawn on white.
// Relative paths in a manifest are taken from the manifest's folder.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>
#include <QSvgRenderer>
#include <QTextStream>
#include <cstdint>
#include <cstdio>

namespace {

// Draws SVG files through Qt and encodes the result, with BMP and CUR bytes laid out by hand here
// and JPEG and PNG left to Qt. Single renders and manifest lines share one path: RenderArgs parses
// the words, RenderOne checks the size and picks the format by extension, Render draws, and an
// encoder's bytes or Qt's own go out through QSaveFile. The contact sheet is separate and paints
// its files into one image. Multi-byte numbers are appended low byte first, whatever the machine's
// own order.
void Put16(QByteArray& out, std::uint16_t v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
// 2835 is 0x0B13, so it is written as 13 0B 00 00.
void Put32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// 40-byte BITMAPINFOHEADER.
void PutInfoHeader(QByteArray& out, int width, int height, int bits, std::uint32_t imageBytes) {
    Put32(out, 40);
    Put32(out, std::uint32_t(width));
    // A positive height declares the rows bottom-up, which is the order both encoders write them
    // in.
    Put32(out, std::uint32_t(height));
    Put16(out, 1);
    Put16(out, std::uint16_t(bits));
    Put32(out, 0); // BI_RGB
    Put32(out, imageBytes);
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    // No palette: the colour counts stay zero at 24 and 32 bits.
    Put32(out, 0);
    Put32(out, 0);
}

QByteArray EncodeBmp24(const QImage& source) {
    // RGB32 gives four bytes per pixel, which the cast to QRgb below relies on.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets (15 +
    // 3) & ~3 = 16.
    const int stride = (w * 3 + 3) & ~3;
    const auto imageBytes = std::uint32_t(stride) * std::uint32_t(h);
    QByteArray out;
    out.reserve(int(54 + imageBytes));
    out.append("BM");
    // 54 is the 14-byte file header plus the 40-byte info header; it is also the offset of the
    // first pixel, written below.
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    PutInfoHeader(out, w, h, 24, imageBytes);
    // One buffer serves all rows. The loop writes only w * 3 bytes of it, so the padding stays
    // zero.
    QByteArray row(stride, '\0');
    for (int y = h - 1; y >= 0; --y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        char* dst = row.data();
        for (int x = 0; x < w; ++x) {
            *dst++ = char(qBlue(src[x]));
            *dst++ = char(qGreen(src[x]));
            *dst++ = char(qRed(src[x]));
        }
        out.append(row);
    }
    return out;
}

// One-image .cur file: 32-bit BGRA colour rows and a 1-bit AND mask, both bottom-up.
QByteArray EncodeCursor(const QImage& source, int hotX, int hotY) {
    // Render hands over premultiplied colours; this conversion divides the alpha back out.
    // Half-transparent red stored as 128,0,0 becomes 255,0,0 again, and without that step soft
    // edges would turn dark.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // Mask rows are padded to 32 bits: a width of 32 takes 4 bytes, 33 takes 8.
    const int maskStride = ((w + 31) / 32) * 4;
    // Header, colours and mask together: 32x32 gives 40 + 4096 + 128 = 4264.
    const auto dibBytes = std::uint32_t(40 + w * h * 4 + maskStride * h);
    QByteArray out;
    Put16(out, 0);
    Put16(out, 2); // cursor
    Put16(out, 1);
    // The directory has one byte for each side, and 0 stands for 256.
    out.append(char(w >= 256 ? 0 : w));
    out.append(char(h >= 256 ? 0 : h));
    out.append(char(0));
    out.append(char(0));
    // In a cursor entry the hot spot takes the place where an icon entry has its planes and bit
    // count.
    Put16(out, std::uint16_t(hotX));
    Put16(out, std::uint16_t(hotY));
    Put32(out, dibBytes);
    // The image follows the 6-byte file header and the single 16-byte directory entry.
    Put32(out, 6 + 16);
    // The height is doubled because it counts the colour rows and the mask rows together: a 32x32
    // cursor says 64.
    PutInfoHeader(out, w, h * 2, 32, std::uint32_t(w * h * 4 + maskStride * h));
    // Four bytes per pixel always end on a 4-byte boundary, so these rows need no padding.
    for (int y = h - 1; y >= 0; --y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.append(char(qBlue(src[x])));
            out.append(char(qGreen(src[x])));
            out.append(char(qRed(src[x])));
            out.append(char(qAlpha(src[x])));
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QByteArray row(maskStride, '\0');
        // A set bit leaves the screen showing through, leftmost pixel in the highest bit: pixel 10
        // sets 0x20 in byte 1. Partly transparent pixels keep a 0 bit and rely on their alpha.
        for (int x = 0; x < w; ++x)
            if (qAlpha(src[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
    return out;
}

QImage Render(QSvgRenderer& renderer, int width, int height, bool transparent) {
    QImage image(width, height,
                 transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A new QImage holds uninitialised memory, so the fill is needed in both cases.
    image.fill(transparent ? Qt::transparent : Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The drawing is fitted to the full rectangle, so a size with other proportions than the SVG's
    // stretches it.
    renderer.render(&painter, QRectF(0, 0, width, height));
    return image;
}

// The result of write is not needed: QSaveFile remembers a failed write, and commit then returns
// false and leaves the old file in place.
bool WriteFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

// Renders one SVG to one file; prints the reason and returns false on failure.
bool RenderOne(const QString& svgPath, const QString& outPath, int width, int height, int hotX,
               int hotY) {
    // The upper bound also keeps the encoders' int arithmetic in range: 8192 * 8192 * 4 is
    // 268435456.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "tavix-render: %s: bad size %dx%d\n", qPrintable(outPath), width,
                     height);
        return false;
    }
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "tavix-render: %s: not a readable SVG\n", qPrintable(svgPath));
        return false;
    }
    // Creates the missing folders on the way to the output; if that fails, opening the file fails
    // too and is reported below.
    QDir().mkpath(QFileInfo(outPath).absolutePath());
    const QString ext = QFileInfo(outPath).suffix().toLower();
    bool ok = false;
    if (ext == "bmp") {
        ok = WriteFile(outPath, EncodeBmp24(Render(renderer, width, height, false)));
    } else if (ext == "cur") {
        ok = WriteFile(outPath, EncodeCursor(Render(renderer, width, height, true), hotX, hotY));
    } else if (ext == "jpg" || ext == "jpeg") {
        QSaveFile file(outPath);
        // The chain stops at the first failure, so a picture that could not be encoded is never
        // committed over an existing file.
        ok = file.open(QIODevice::WriteOnly) &&
             Render(renderer, width, height, false).save(&file, "JPG", 92) && file.commit();
    } else if (ext == "png") {
        QSaveFile file(outPath);
        ok = file.open(QIODevice::WriteOnly) &&
             Render(renderer, width, height, true).save(&file, "PNG") && file.commit();
    } else {
        std::fprintf(stderr, "tavix-render: %s: unknown output kind\n", qPrintable(outPath));
        return false;
    }
    if (!ok)
        std::fprintf(stderr, "tavix-render: %s: cannot write\n", qPrintable(outPath));
    return ok;
}

bool RenderArgs(const QStringList& args, const QDir& base) {
    // The hot spot is given whole or not at all, so five words are refused.
    if (args.size() != 4 && args.size() != 6) {
        std::fprintf(stderr,
                     "tavix-render: expected SVG OUT WIDTH HEIGHT [HOTX HOTY], got \"%s\"\n",
                     qPrintable(args.join(' ')));
        return false;
    }
    bool okW = false;
    bool okH = false;
    // These start true so that an omitted hot spot, which becomes 0,0, does not count as a bad
    // number.
    bool okX = true;
    bool okY = true;
    const int w = args[2].toInt(&okW);
    const int h = args[3].toInt(&okH);
    const int hx = args.size() == 6 ? args[4].toInt(&okX) : 0;
    const int hy = args.size() == 6 ? args[5].toInt(&okY) : 0;
    if (!okW || !okH || !okX || !okY) {
        std::fprintf(stderr, "tavix-render: not a number in \"%s\"\n", qPrintable(args.join(' ')));
        return false;
    }
    // absoluteFilePath leaves absolute paths alone; only relative ones are joined to `base`.
    return RenderOne(base.absoluteFilePath(args[0]), base.absoluteFilePath(args[1]), w, h, hx, hy);
}

// A failed line is counted and the rest are still rendered, so one run reports all the bad lines.
// The exit code is 1 if there was at least one.
int RunManifest(const QString& listPath) {
    QFile file(listPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "tavix-render: cannot read %s\n", qPrintable(listPath));
        return 1;
    }
    const QDir base = QFileInfo(listPath).absoluteDir();
    QTextStream in(&file);
    int failures = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Words are separated by spaces alone and there is no quoting, so a path in a manifest
        // cannot contain a space.
        if (!RenderArgs(line.split(' ', Qt::SkipEmptyParts), base))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

int RunSheet(const QString& outPath, int columns, int cell, const QStringList& svgs) {
    // A word that is no number reaches this point as 0 from toInt and is refused here as well.
    if (columns <= 0 || cell <= 0 || svgs.isEmpty())
        return 1;
    const int label = 16;
    // Rounds up so that a partly filled last row gets its space: 7 files in 3 columns make (7 + 2)
    // / 3 = 3 rows.
    const int rows = int((svgs.size() + columns - 1) / columns);
    QImage sheet(columns * cell, rows * (cell + label), QImage::Format_RGB32);
    sheet.fill(QColor(200, 200, 200));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font("DejaVu Sans");
    font.setPixelSize(10);
    painter.setFont(font);
    for (int i = 0; i < svgs.size(); ++i) {
        // With 3 columns and cells of 128, file 4 (counted from 0) lands in column 1, row 1, at
        // 128,144; the label strip adds 16 to each row.
        const int cx = (i % columns) * cell;
        const int cy = (i / columns) * (cell + label);
        QRectF box(cx + 4, cy + 4, cell - 8, cell - 8);
        painter.fillRect(box, QColor(255, 251, 240));
        const bool isSvg = svgs[i].endsWith(".svg", Qt::CaseInsensitive);
        QSvgRenderer renderer;
        QImage picture;
        // Stays invalid, and so empty, when the file cannot be loaded. Such a file still gets its
        // tile and label, but no picture, and the exit code does not change.
        QSizeF natural;
        if (isSvg && renderer.load(svgs[i]))
            natural = renderer.defaultSize();
        else if (!isSvg && picture.load(svgs[i]))
            natural = picture.size();
        if (!natural.isEmpty()) {
            QSizeF size = natural;
            size.scale(box.size(), Qt::KeepAspectRatio);
            // A 32x32 picture in a 120-pixel box would scale to 120, more than 96, so it is drawn
            // at 96 and centred. Testing the width is enough because the proportions are kept.
            if (size.width() > 3 * natural.width())
                size = natural * 3; // small pictures at most three times enlarged
            const QRectF target(box.center().x() - size.width() / 2,
                                box.center().y() - size.height() / 2, size.width(), size.height());
            if (isSvg)
                renderer.render(&painter, target);
            else
                painter.drawImage(target, picture);
        }
        painter.setPen(Qt::black);
        painter.drawText(QRectF(cx, cy + cell, cell, label), Qt::AlignCenter,
                         QFileInfo(svgs[i]).completeBaseName());
    }
    // Painting has to be finished before the image is saved.
    painter.end();
    return sheet.save(outPath, "PNG") ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before QGuiApplication is constructed, since that is when the platform plugin is
    // chosen. It lets the tool run without a display, and a value already set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Needed for the sheet's labels, because Qt's font handling requires a QGuiApplication.
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == "--manifest")
        return RunManifest(args[1]);
    // Four words are the least a sheet can have, with one file. This test must precede the next
    // one, which would read the same four words as an SVG job.
    if (args.size() >= 4 && args[0] == "--sheet")
        return RunSheet(args[1], args[2].toInt(), args[3].toInt(), args.mid(4));
    if (args.size() == 4 || args.size() == 6)
        return RenderArgs(args, QDir::current()) ? 0 : 1;
    std::fputs("usage: tavix-render SVG OUT WIDTH HEIGHT [HOTX HOTY]\n"
               "       tavix-render --manifest LIST\n"
               "       tavix-render --sheet OUT.png COLUMNS CELL FILE...\n",
               stderr);
    // 2 means the command line fits no form; 1 is left for work that failed.
    return 2;
}
