#pragma once

#include <QDate>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace tavix {

// One item of the sheet's list: what a customer tried on.
struct SheetItem {
    QString number;      // the catalog's item number, or the file name of a folder item
    QString kind;        // the category's caption
    QString description; // the catalog's description, lines separated by '\n'
};

// A look of a sheet of looks: its composite and its items.
struct SheetLook {
    QImage composition;
    QList<SheetItem> items;
};

// Everything a sheet shows; made by the main window, drawn here.
struct SheetContent {
    QImage logo;
    QString contact; // lines separated by '\n'
    QDate date;
    QString member;
    QImage composition; // the composite as saved at scale 2
    QImage photo;       // the bare photo
    QList<SheetItem> items;
    // Two or more looks to compare: drawn side by side with their items in place of the one
    // composition, its photo and its items.
    QList<SheetLook> looks;
};

// The sheet's layout on an A4 page, in millimetres from the page's top-left corner.
namespace sheet {
inline constexpr double kPageWidth = 210.0;
inline constexpr double kPageHeight = 297.0;
// The boxes the two pictures are fitted into (centred, proportions kept).
inline const QRectF kCompositionBox(15.0, 62.0, 88.0, 118.0);
inline const QRectF kPhotoBox(107.0, 62.0, 88.0, 118.0);
// A sheet of looks: where look `index` of `count` (2 to 4) is drawn, two in a row, each with its
// items below its picture.
QRectF LookPictureBox(int index, int count);
QRectF LookItemsBox(int index, int count);
} // namespace sheet

// Where a picture of `size` lands inside `box`: as large as fits, proportions kept, centred.
QRectF FitInBox(QSizeF size, const QRectF& box);

// Draws the sheet onto the first page of `device` (a PDF writer or a printer), whatever its page
// size and resolution: the layout is in millimetres.
void PaintSheet(QPagedPaintDevice& device, const SheetContent& content);

// The sheet as a one-page A4 PDF file.
QByteArray SheetToPdf(const SheetContent& content);

} // namespace tavix
