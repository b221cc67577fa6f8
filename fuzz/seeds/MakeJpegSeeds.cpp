// Writes small JPEG seeds for fuzz_jpeg into the folder given: baseline pictures through the
// program's own encoder, and the colour spaces it does not write (grey, CMYK with and without
// the Adobe marker, YCCK) through libjpeg directly.

#include "imaging/Jpeg.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cstdlib>
#include <vector>

namespace {

// Dividing by the full width and height keeps red and green below 255: at width 8 the last column
// gets 7 * 255 / 8 = 223. Blue wraps through the mask, so x + y = 7 gives 259 & 0xff = 3.
QImage Gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 255) / width, (y * 255) / height, ((x + y) * 37) & 0xff);
    }
    return image;
}

// Replaces an existing file of that name. A failure ends the whole run with status 1, so the seeds
// after it are not written.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Raw libjpeg encode of `components` bytes a pixel in colour space `in`, stored as `stored`.
QByteArray Encode(int width, int height, int components, J_COLOR_SPACE in, J_COLOR_SPACE stored,
                  bool adobeMarker) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The standard handler exits the process on a fatal library error, so the code below has no
    // error path.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself; it stays ours to
    // free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = in;
    // The defaults depend on the input colour space, so that is set first. They also choose a
    // stored space, which the next call replaces.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, stored);
    // Must follow jpeg_set_colorspace, which turns the marker on for CMYK and YCCK.
    cinfo.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width * components));
    while (cinfo.next_scanline < cinfo.image_height) {
        // The cast keeps the low eight bits: x = 39 in row 5 gives 507 + 35 = 542, stored as 30.
        for (int x = 0; x < width * components; ++x)
            row[static_cast<std::size_t>(x)] =
                static_cast<unsigned char>((x * 13 + static_cast<int>(cinfo.next_scanline) * 7));
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&cinfo, &pointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffer and size are final only after jpeg_finish_compress. QByteArray copies the bytes, so
    // the buffer can be freed.
    QByteArray bytes(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_jpeg_seeds FOLDER\n");
        return 2;
    }
    // The folder must already exist, as QFile creates no directories.
    const QString folder = QString::fromLocal8Bit(argv[1]) + '/';
    Write(folder + "baseline-8x8.jpg", tavix::BitmapToJpeg(Gradient(8, 8), 75));
    // 17 and 9 are not multiples of the 8-pixel block, so the edge blocks are partly filled.
    Write(folder + "baseline-17x9.jpg", tavix::BitmapToJpeg(Gradient(17, 9), 90));
    Write(folder + "baseline-40x30-q30.jpg", tavix::BitmapToJpeg(Gradient(40, 30), 30));
    Write(folder + "baseline-1x1.jpg", tavix::BitmapToJpeg(Gradient(1, 1), 75));
    Write(folder + "grey-9x7.jpg", Encode(9, 7, 1, JCS_GRAYSCALE, JCS_GRAYSCALE, false));
    Write(folder + "cmyk-adobe-10x6.jpg", Encode(10, 6, 4, JCS_CMYK, JCS_CMYK, true));
    Write(folder + "cmyk-plain-10x6.jpg", Encode(10, 6, 4, JCS_CMYK, JCS_CMYK, false));
    Write(folder + "ycck-8x5.jpg", Encode(8, 5, 4, JCS_CMYK, JCS_YCCK, true));
    return 0;
}
