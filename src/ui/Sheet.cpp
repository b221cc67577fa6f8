/*
 * Lays out a printable A4 sheet and can return it as PDF bytes. PaintSheet sets up a coordinate
 * system common to all devices, draws the header, then either a grid of looks or a single
 * composition with its photo and item table, and last the footer. Positions are given in
 * millimetres from the page's corner and pass through Units to reach the painter. SheetToPdf runs
 * the same painting on a PDF writer, so page and file share one layout.
 */
#include "ui/Sheet.h"

#include "ui/Fonts.h"
#include "ui/Settings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace tavix {

namespace {

// The painter works in tenths of a millimetre, so fonts get whole pixel sizes.
constexpr double kUnit = 10.0;

const QColor kTeal(0x1F, 0x5F, 0x66);
const QColor kGold(0xD6, 0xA9, 0x43);
const QColor kInk(0x22, 0x22, 0x22);
const QColor kGrey(0x80, 0x80, 0x80);

// Millimetres to painter units: a box at 15 mm becomes 150. A rectangle passed to the painter
// without this would come out at a tenth of its size.
QRectF Units(const QRectF& mm) {
    return {mm.x() * kUnit, mm.y() * kUnit, mm.width() * kUnit, mm.height() * kUnit};
}

// The program's Chinese face (falling back to the CJK font the set-up installs), `mm` high.
QFont SheetFont(double mm, bool bold = false) {
    // One font pixel is one painter unit, a tenth of a millimetre, so 3.5 mm gives 35 pixels. The
    // cast drops anything finer than that.
    QFont f = NamedFont(QStringLiteral("幼圆"), static_cast<int>(mm * kUnit));
    f.setBold(bold);
    return f;
}

// The frame and caption are drawn even when the picture is null, so the layout keeps its shape.
// The caption takes the space from 1 to 7 mm below the box, which whatever follows must leave
// free.
void DrawPicture(QPainter& p, const QImage& picture, const QRectF& boxMm, const QString& caption) {
    p.setPen(QPen(QColor(0xCD, 0xB5, 0x86), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(Units(boxMm));
    if (!picture.isNull())
        p.drawImage(Units(FitInBox(picture.size(), boxMm)), picture);
    p.setFont(SheetFont(3.5));
    p.setPen(kTeal);
    p.drawText(Units(QRectF(boxMm.x(), boxMm.bottom() + 1.0, boxMm.width(), 6.0)),
               Qt::AlignHCenter | Qt::AlignTop, caption);
}

// The list of items as a table; stops with an ellipsis where the page ends.
void DrawItems(QPainter& p, const QList<SheetItem>& items, double topMm, double bottomMm) {
    // The columns run from 15 to 53, 54 to 78 and 79 to 195 mm, with 1 mm between them. Together
    // they span the same 180 mm as the rules between rows.
    const double numberX = 15.0, numberW = 38.0;
    const double kindX = 54.0, kindW = 24.0;
    const double textX = 79.0, textW = 116.0;
    const QFont font = SheetFont(3.4);
    p.setFont(font);
    if (items.isEmpty()) {
        p.setPen(kGrey);
        p.drawText(Units(QRectF(numberX, topMm, 180.0, 6.0)), Qt::AlignLeft | Qt::AlignTop,
                   QCoreApplication::translate("Sheet", "（未选饰品）"));
        return;
    }
    p.setPen(kTeal);
    p.setFont(SheetFont(3.4, true));
    p.drawText(Units(QRectF(numberX, topMm, numberW, 6.0)), Qt::AlignLeft,
               QCoreApplication::translate("Sheet", "编号"));
    p.drawText(Units(QRectF(kindX, topMm, kindW, 6.0)), Qt::AlignLeft,
               QCoreApplication::translate("Sheet", "类别"));
    p.drawText(Units(QRectF(textX, topMm, textW, 6.0)), Qt::AlignLeft,
               QCoreApplication::translate("Sheet", "说明"));
    double y = topMm + 7.0;
    p.setFont(font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const SheetItem& item = items[i];
        // Measures wrapped text in a box so tall that only the width limits it, and converts the
        // result back to millimetres. It uses the painter's current font, so the regular font must
        // be set before the loop, and the same flags as the drawing, or the lines would wrap
        // differently.
        const auto height = [&](double width, const QString& text) {
            return p.boundingRect(QRectF(0, 0, width * kUnit, 1e6), flags, text).height() / kUnit;
        };
        // The tallest cell sets the row's height; the 4 mm floor keeps a row for an item whose
        // texts are all empty.
        const double rowH = std::max({height(numberW, item.number), height(kindW, item.kind),
                                      height(textW, item.description), 4.0});
        // A row is never split. With the bottom at 280, a 4 mm row at y 278 would end at 282, so
        // the ellipsis takes its place and the remaining items are left out, even shorter ones.
        if (y + rowH > bottomMm) {
            p.setPen(kGrey);
            p.drawText(Units(QRectF(numberX, y, 180.0, 6.0)), Qt::AlignLeft | Qt::AlignTop,
                       QStringLiteral("…"));
            return;
        }
        // The rule lies 1 mm above the row's text. As rows are 2.5 mm apart, it falls 1.5 mm below
        // the row before.
        p.setPen(QPen(QColor(0xE3, 0xD0, 0xA6), 1));
        p.drawLine(Units(QRectF(numberX, y - 1.0, 180.0, 0)).topLeft(),
                   Units(QRectF(numberX, y - 1.0, 180.0, 0)).topRight());
        p.setPen(kInk);
        p.drawText(Units(QRectF(numberX, y, numberW, rowH)), flags, item.number);
        p.drawText(Units(QRectF(kindX, y, kindW, rowH)), flags, item.kind);
        p.drawText(Units(QRectF(textX, y, textW, rowH)), flags, item.description);
        y += rowH + 2.5;
    }
}

// A look's items in a column of its own: kind and number on one line, the description's lines
// below; stops with an ellipsis where the box ends.
void DrawLookItems(QPainter& p, const QList<SheetItem>& items, const QRectF& boxMm) {
    const QFont font = SheetFont(3.0);
    const QFont bold = SheetFont(3.0, true);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    if (items.isEmpty()) {
        p.setFont(font);
        p.setPen(kGrey);
        p.drawText(Units(QRectF(boxMm.x(), boxMm.y(), boxMm.width(), 6.0)),
                   Qt::AlignLeft | Qt::AlignTop,
                   QCoreApplication::translate("Sheet", "（未选饰品）"));
        return;
    }
    double y = boxMm.y();
    for (const SheetItem& item : items) {
        const QString head =
            item.number.isEmpty() ? item.kind : item.kind + QStringLiteral("  ") + item.number;
        // The bold font must be current while the heading is measured and the regular one while
        // the description is, because the two wrap at different widths.
        p.setFont(bold);
        const double headH =
            p.boundingRect(Units(QRectF(0, 0, boxMm.width(), 1e5)), flags, head).height() / kUnit;
        p.setFont(font);
        const double textH =
            item.description.isEmpty()
                ? 0.0
                : p.boundingRect(Units(QRectF(0, 0, boxMm.width(), 1e5)), flags, item.description)
                          .height() /
                      kUnit;
        // Heading and description are kept together: if both don't fit, neither is drawn and the
        // list ends here.
        if (y + headH + textH > boxMm.bottom()) {
            p.setPen(kGrey);
            p.drawText(Units(QRectF(boxMm.x(), y, boxMm.width(), 5.0)),
                       Qt::AlignLeft | Qt::AlignTop, QStringLiteral("…"));
            return;
        }
        p.setFont(bold);
        p.setPen(kTeal);
        p.drawText(Units(QRectF(boxMm.x(), y, boxMm.width(), headH)), flags, head);
        p.setFont(font);
        p.setPen(kInk);
        p.drawText(Units(QRectF(boxMm.x(), y + headH, boxMm.width(), textH)), flags,
                   item.description);
        y += headH + textH + 1.5;
    }
}

} // namespace

// Even indexes go in the left column, 15 to 103 mm, and odd ones in the right, 107 to 195 mm. One
// or two looks get tall boxes from 62 to 180 mm. With three or four, the boxes are 62 mm high in
// two rows, so index 2 lies at the left, from 173 to 235 mm.
QRectF sheet::LookPictureBox(int index, int count) {
    const double x = index % 2 == 0 ? 15.0 : 107.0;
    if (count <= 2)
        return {x, 62.0, 88.0, 118.0};
    return {x, index < 2 ? 62.0 : 173.0, 88.0, 62.0};
}

QRectF sheet::LookItemsBox(int index, int count) {
    const QRectF picture = LookPictureBox(index, count);
    // The 8 mm clear the caption that DrawPicture puts under the box. For four looks the first
    // row's list runs from 132 to 170 mm, ending 3 mm above the second row's pictures, and the
    // second row's from 243 to 280 mm.
    const double top = picture.bottom() + 8.0;
    const double bottom = count <= 2 ? 280.0 : (index < 2 ? 170.0 : 280.0);
    return {picture.x(), top, picture.width(), bottom - top};
}

QRectF FitInBox(QSizeF size, const QRectF& box) {
    // An empty size has no proportions to keep, so the result is a zero-sized rectangle at the
    // box's centre.
    if (size.isEmpty() || box.isEmpty())
        return {box.center(), QSizeF(0, 0)};
    // A 100 by 200 picture in an 88 by 118 box becomes 59 by 118 and is moved 14.5 to the right,
    // half of the 29 left over.
    const QSizeF fitted = size.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.x() + (box.width() - fitted.width()) / 2.0,
            box.y() + (box.height() - fitted.height()) / 2.0, fitted.width(), fitted.height()};
}

void PaintSheet(QPagedPaintDevice& device, const SheetContent& c) {
    QPainter p(&device);
    // Millimetres from the page's corner, whatever margins the device keeps.
    const QRectF paintMm = device.pageLayout().paintRect(QPageLayout::Millimeter);
    // At 300 dpi one unit becomes 300 / 25.4 / 10, about 1.18 device pixels. The scale comes
    // before the shift, so the shift is counted in units too: a 5 mm margin moves the origin back
    // by 50.
    p.scale(device.logicalDpiX() / 25.4 / kUnit, device.logicalDpiY() / 25.4 / kUnit);
    p.translate(-paintMm.x() * kUnit, -paintMm.y() * kUnit);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Header: the shop's logo on the left, its contact text on the right.
    if (!c.logo.isNull())
        p.drawImage(Units(FitInBox(c.logo.size(), QRectF(15.0, 12.0, 70.0, 22.0))), c.logo);
    p.setFont(SheetFont(3.2));
    p.setPen(kInk);
    p.drawText(Units(QRectF(90.0, 12.0, 105.0, 24.0)), Qt::AlignRight | Qt::AlignTop, c.contact);
    p.setPen(QPen(kGold, 4));
    p.drawLine(QPointF(15.0 * kUnit, 38.0 * kUnit), QPointF(195.0 * kUnit, 38.0 * kUnit));

    p.setFont(SheetFont(7.0, true));
    p.setPen(kTeal);
    p.drawText(Units(QRectF(15.0, 41.0, 180.0, 10.0)), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("Sheet", "形象试戴单"));
    p.setFont(SheetFont(4.5));
    p.setPen(kInk);
    p.drawText(Units(QRectF(15.0, 52.0, 120.0, 8.0)), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("Sheet", "会员：%1").arg(c.member));
    p.drawText(Units(QRectF(135.0, 52.0, 60.0, 8.0)), Qt::AlignRight | Qt::AlignVCenter,
               QCoreApplication::translate("Sheet", "日期：%1")
                   .arg(c.date.toString(QStringLiteral("yyyy-MM-dd"))));

    // Two or more looks use the grid, and looks after the fourth are not drawn. With none or one,
    // the sheet is built from the content's own composition, photo and items, and the looks list
    // is not read.
    if (c.looks.size() >= 2) {
        const int count = static_cast<int>(std::min<qsizetype>(c.looks.size(), 4));
        for (int i = 0; i < count; ++i) {
            DrawPicture(p, c.looks[i].composition, sheet::LookPictureBox(i, count),
                        QCoreApplication::translate("Sheet", "造型 %1").arg(i + 1));
            DrawLookItems(p, c.looks[i].items, sheet::LookItemsBox(i, count));
        }
    } else {
        DrawPicture(p, c.composition, sheet::kCompositionBox,
                    QCoreApplication::translate("Sheet", "试戴效果"));
        DrawPicture(p, c.photo, sheet::kPhotoBox, QCoreApplication::translate("Sheet", "原始相片"));

        p.setPen(QPen(kGold, 2));
        p.drawLine(QPointF(15.0 * kUnit, 190.0 * kUnit), QPointF(195.0 * kUnit, 190.0 * kUnit));
        p.setFont(SheetFont(4.5, true));
        p.setPen(kTeal);
        p.drawText(Units(QRectF(15.0, 192.0, 180.0, 8.0)), Qt::AlignLeft | Qt::AlignVCenter,
                   QCoreApplication::translate("Sheet", "所选饰品"));
        // The table must end at 280 mm to stay clear of the footer, which starts at 284.
        DrawItems(p, c.items, 202.0, 280.0);
    }

    p.setFont(SheetFont(2.8));
    p.setPen(kGrey);
    p.drawText(Units(QRectF(15.0, 284.0, 180.0, 6.0)), Qt::AlignHCenter | Qt::AlignVCenter,
               settings::ProductSlogan());
}

QByteArray SheetToPdf(const SheetContent& content) {
    QByteArray bytes;
    {
        // The inner block destroys the writer first, while its buffer still exists, and then the
        // buffer, so both are finished with the bytes before they are returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Set before painting, since PaintSheet derives its scale from the device's resolution.
        // The zero margins below leave it no offset to correct.
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        writer.setTitle(QCoreApplication::translate("Sheet", "形象试戴单"));
        writer.setCreator(QStringLiteral("Tavix"));
        PaintSheet(writer, content);
    }
    return bytes;
}

} // namespace tavix
