#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

namespace tavix {

// JPEG in and out over libjpeg-turbo. All functions throw ImageError with a specific message on
// failure (never exit()); a stream that ends early counts as damaged. Results are Format_RGB32.

// Full-size decode of a JPEG held in memory ("JpegToBitmap" of the original program).
QImage JpegToBitmap(const QByteArray& jpegData);

// JpegToBitmap at the smallest scale that covers minWidth x minHeight, as LoadJpegFileScaled.
QImage JpegToBitmapScaled(const QByteArray& jpegData, int minWidth, int minHeight);

// Reads and decodes a JPEG file; the file name is in the error message.
QImage LoadJpegFile(const QString& path);

// Decodes at the smallest libjpeg scale (1/8 .. 1) whose result still covers minWidth x
// minHeight, for thumbnails; never smaller than needed, never larger than the full picture.
// The whole stream is still read, so a damaged file fails here as it would in a full decode.
// `fullSize`, when given, receives the picture's own size.
QImage LoadJpegFileScaled(const QString& path, int minWidth, int minHeight,
                          QSize* fullSize = nullptr);

// Baseline colour JPEG with the library defaults and jpeg_set_quality(quality, TRUE).
QByteArray BitmapToJpeg(const QImage& bitmap, int quality);

// Writes rows [firstRow, firstRow + rowCount) of a picture as RGB32 pixels into `rows`, one row
// every `stride` bytes.
using JpegBandSource =
    std::function<void(int firstRow, int rowCount, uchar* rows, qsizetype stride)>;

// The stream BitmapToJpeg writes for the width x height picture whose rows `source` produces,
// without the whole picture in memory. `source` is called for consecutive bands, top to bottom,
// on a second thread while this one encodes the band before (on this thread when no second one
// can be started); whatever it throws is rethrown here once that thread has stopped.
QByteArray BandsToJpeg(int width, int height, int quality, const JpegBandSource& source);

} // namespace tavix
